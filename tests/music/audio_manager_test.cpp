/*
 * Checks how AudioManager plays, pauses, seeks and stops one music source, using silent clips and,
 * for clip release, a song loaded through DownloadManager. Time advances only through Step, at
 * 0.02 s a step, so positions can be compared with exact numbers. The managers are reached through
 * Instance().
 */
#include "music/audio_manager.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "music/download_manager.h"
#include "music/music_fixture.h"

namespace {

using lumo::AudioManager;
using lumo::DownloadManager;

std::shared_ptr<engine::AudioClip> Silence(const char* name, double seconds) {
    // Two samples per frame; the frame count is truncated before doubling, so the sample count
    // stays even.
    return std::make_shared<engine::AudioClip>(name, std::vector<float>(2 * std::size_t(seconds * engine::kAudioSampleRate)));
}

using AudioManagerTest = lumo::test::MusicTest;

TEST_F(AudioManagerTest, CallbackRunsOnceOnTheFirstPlayingFrameAndOnlyTheLatest) {
    auto& am = AudioManager::Instance();
    ASSERT_TRUE(am.MusicAudioSource);
    EXPECT_EQ(am.MusicAudioSource->node()->name(), "musicAudioManager");
    int first = 0, second = 0;
    am.PlayMusic(Silence("x", 5), false, 1.5f, [&] { ++first; }, false);
    // Replaces the first clip before any frame has run, so the first callback has had no chance to
    // fire.
    am.PlayMusic(Silence("y", 5), false, 1.5f, [&] { ++second; }, false);
    EXPECT_EQ(second, 0) << "not inside PlayMusic";
    EXPECT_FLOAT_EQ(am.GetCurrentTime(), 1.5f);
    Step();
    EXPECT_EQ(second, 1);
    Step(5);
    EXPECT_EQ(first, 0) << "a replaced callback never runs";
    EXPECT_EQ(second, 1);
    EXPECT_FLOAT_EQ(am.GetMusicDurationTime(), 5.0f);
    EXPECT_TRUE(am.GetMusicPlayFlag());
}

TEST_F(AudioManagerTest, PauseAndResumeKeepThePlace) {
    auto& am = AudioManager::Instance();
    am.PlayMusic(Silence("x", 5), false, 0.0f, {}, false);
    Step(50);
    EXPECT_FLOAT_EQ(am.GetCurrentTime(), 1.0f);
    am.PauseMusic();
    Step(25);
    EXPECT_FALSE(am.GetMusicPlayFlag());
    EXPECT_FLOAT_EQ(am.GetCurrentTime(), 1.0f);
    am.ResumeMusic();
    // Another 25 steps add 0.5 s to the 1.0 s held during the pause, giving 1.5.
    Step(25);
    am.ResumeMusic();  // already playing: must not restart
    EXPECT_FLOAT_EQ(am.GetCurrentTime(), 1.5f);
    am.SetMusicTime(4.0f);
    EXPECT_FLOAT_EQ(am.GetCurrentTime(), 4.0f);
}

TEST_F(AudioManagerTest, StopFreesThePreviewClipOnlyWithAutoClear) {
    PlaceLocalCopy("1001");
    for (bool autoClear : {true, false}) {
        auto load = DownloadManager::Instance().DownloadAudioClip("unused:", "1001");
        auto clip = Await(load);
        auto& am = AudioManager::Instance();
        am.PlayMusic(clip, true, 0.0f, {}, autoClear);
        Step(3);
        am.StopMusic();
        EXPECT_FALSE(am.GetMusicPlayFlag());
        EXPECT_EQ(am.MusicAudioSource->clip(), clip) << "the clip stays assigned";
        auto again = DownloadManager::Instance().DownloadAudioClip("unused:", "1001");
        // Asking for the song again shows whether the manager let go of it: a different clip means
        // it was freed. The test still holds the old clip, so a new one cannot reuse its address.
        EXPECT_EQ(Await(again) == clip, !autoClear) << "autoClear " << autoClear;
    }
    AudioManager::Instance().PlayMusic(nullptr, false, 0.0f, {}, true);
    AudioManager::Instance().StopMusic();  // no clip: only stops
}

}  // namespace
