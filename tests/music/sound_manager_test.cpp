/*
 * Drives SoundManager through loading, playing, muting and ping-pong playback on real clips. Each
 * test steps the engine frame by frame and reads the state of the channels, which it looks up by
 * SoundNames. Initialize has to finish before a sound can be played, and Ready does that for the
 * tests that do not examine loading itself. The asset catalogue and PingPongSounds are static
 * state shared between tests, so the fixture puts both back.
 */
#include "music/sound_manager.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "music/music_fixture.h"

namespace {

using lumo::SoundManager;
using lumo::SoundNames;
using ::testing::HasSubstr;

constexpr SoundNames kAll[] = {SoundNames::AddScore, SoundNames::GetDiamond, SoundNames::Button, SoundNames::ShowStar,
                               SoundNames::TimeCunt};

class SoundManagerTest : public lumo::test::MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    }
    // PingPongSounds would otherwise carry one test's entries into the next. The catalogue is
    // reopened on the default root because the duplicate-name test points it at a folder of its
    // own.
    void TearDown() override {
        SoundManager::PingPongSounds.clear();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        MusicTest::TearDown();
    }
    // Starts Initialize and waits for it, so the caller gets a manager whose channels exist.
    // Anything Initialize should see, such as PingPongSounds, is set before this call.
    SoundManager& Ready() {
        auto& sm = SoundManager::Instance();
        auto init = sm.Initialize();
        Await(init);
        return sm;
    }
};

TEST_F(SoundManagerTest, LoadsTheFiveEffectsByLabelAndPlaysThemByName) {
    auto& sm = SoundManager::Instance();
    EXPECT_THROW(sm.Play(SoundNames::Button), std::out_of_range) << "nothing plays before Initialize";
    Ready();
    for (SoundNames name : kAll) {
        auto& channel = sm.channel(name);
        ASSERT_TRUE(channel.clip());
        EXPECT_EQ(channel.clip()->name(), lumo::SoundNameText(name));
        EXPECT_GT(channel.clip()->length(), 0.02f);
        EXPECT_LT(channel.clip()->length(), 1.0f);
        EXPECT_FALSE(channel.isPlaying()) << "no effect plays by itself";
        sm.Play(name);
        EXPECT_TRUE(channel.isPlaying());
    }
    EXPECT_EQ(sm.node()->name(), "SoundManager");
    EXPECT_EQ(sm.node()->scene(), &eng().persistentScene());

    // A second Initialize keeps the channels it has.
    auto* button = &sm.channel(SoundNames::Button);
    auto again = sm.Initialize();
    // Done without a single engine step, since there is nothing left to load.
    EXPECT_TRUE(again.done());
    EXPECT_EQ(&sm.channel(SoundNames::Button), button);
}

TEST_F(SoundManagerTest, PlayRestartsAndDelaysAndMuteSparesTheMusic) {
    auto& sm = Ready();
    auto& click = sm.channel(SoundNames::Button);
    sm.Play(SoundNames::Button);
    Step(1);
    // Time has to have moved off zero first, or the check after the second Play would prove
    // nothing.
    EXPECT_GT(click.time(), 0.0f);
    sm.Play(SoundNames::Button);
    EXPECT_FLOAT_EQ(click.time(), 0.0f) << "a second press restarts the click";

    auto& star = sm.channel(SoundNames::ShowStar);
    sm.Play(SoundNames::ShowStar, 0.1f);
    // A frame is roughly 0.02 s, so 3 frames (0.06 s) fall short of the 0.1 s delay and the 5
    // after them (0.16 s in all) pass it.
    Step(3);
    EXPECT_FALSE(star.hasStartedPlaying()) << "still waiting out its delay";
    Step(5);
    EXPECT_TRUE(star.hasStartedPlaying());
    sm.Stop(SoundNames::ShowStar);
    EXPECT_FALSE(star.isPlaying());

    sm.PlayLoop(SoundNames::TimeCunt);
    Step(10);  // longer than the tick
    EXPECT_TRUE(sm.channel(SoundNames::TimeCunt).isPlaying());

    auto& music = *lumo::AudioManager::Instance().MusicAudioSource;
    sm.SetSoundState(false);
    for (SoundNames name : kAll) EXPECT_TRUE(sm.channel(name).mute());
    EXPECT_FALSE(music.mute());
    sm.SetSoundState(true);
    for (SoundNames name : kAll) EXPECT_FALSE(sm.channel(name).mute());
}

TEST_F(SoundManagerTest, TwoEffectsOfOneNameFailInitialize) {
    auto dir = data_.path() / "assets";
    std::filesystem::create_directories(dir);
    const auto sounds = engine::AssetCatalog::DefaultRoot() / "sounds";
    std::filesystem::copy_file(sounds / "Button.wav", dir / "a.wav");
    std::filesystem::copy_file(sounds / "TimeCunt.wav", dir / "b.wav");
    std::ofstream(dir / "catalog.json") << R"({"assets": [
        {"address": "a", "file": "a.wav", "kind": "audio", "labels": ["Sound"], "name": "Button"},
        {"address": "b", "file": "b.wav", "kind": "audio", "labels": ["Sound"], "name": "Button"}]})";
    // Opened before Initialize, so the label "Sound" finds these two clips, which differ in
    // address and file but share a name.
    engine::AssetCatalog::Open(dir);
    auto init = SoundManager::Instance().Initialize();
    ASSERT_TRUE(StepUntil([&] { return init.done(); }));
    try {
        // The error is stored in the task and comes out of Get, not out of the Initialize call or
        // the stepping.
        init.Get();
        ADD_FAILURE() << "a duplicate name was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"Button\""));
    }
}

TEST_F(SoundManagerTest, PingPongPlaysAStretchBackAndForthForItsDuration) {
    // The bounds are fractions of the clip, not seconds: for a clip of 0.5 s, 0.2 and 0.5 mean 0.1
    // s and 0.25 s.
    SoundManager::PingPongSounds = {{SoundNames::ShowStar, 0.2f, 0.5f, 1.0f}};
    auto& sm = Ready();
    auto& player = sm.GetPingPongSound(SoundNames::ShowStar);
    auto& channel = sm.channel(SoundNames::ShowStar);
    EXPECT_EQ(player.channel(), &channel);
    EXPECT_THROW(sm.GetPingPongSound(SoundNames::Button), std::out_of_range);

    const float length = channel.clipLength();
    sm.PlayPingPongSound(SoundNames::ShowStar, 1.0f);
    EXPECT_FLOAT_EQ(channel.time(), 0.2f * length) << "starts at the left bound";
    bool reversed = false, forwardAgain = false;
    float lowest = length, highest = 0.0f;
    // 40 frames are about 0.8 s, inside the one second asked for, so the player must still be
    // running after the loop. The 15 further frames bring it to about 1.1 s.
    for (int i = 0; i < 40; ++i) {
        Step();
        const float f = channel.time() / length;
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        if (channel.pitch() < 0) reversed = true;
        // A positive pitch counts only once a negative one was seen, because playback also starts
        // out forwards.
        if (reversed && channel.pitch() > 0) forwardAgain = true;
    }
    EXPECT_TRUE(reversed);
    EXPECT_TRUE(forwardAgain);
    // One frame of travel past a bound at most.
    const float slack = 0.02f / length + 0.01f;
    EXPECT_GT(lowest, 0.2f - slack);
    EXPECT_LT(highest, 0.5f + slack);
    EXPECT_TRUE(player.isPlaying());
    Step(15);  // past the one second
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(channel.isPlaying());
}

}  // namespace
