/*
 * Plays through the real SDL output without a sound card, by pointing SDL at its dummy driver or
 * at a driver that does not exist. One test gives an opened device to the mixer and watches a
 * channel's time advance while the test thread only sleeps; the other checks what the opener falls
 * back to and logs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/sdl_audio_device.h"
#include "test_helpers.h"
#include "test_support.h"

namespace {

using engine::AudioMixer;

// The test's mixer, with its device, ends with the test.
class SdlAudioDeviceTest : public lumo::test::EngineTest {};

TEST_F(SdlAudioDeviceTest, ChannelTimeRunsOnTheDeviceThread) {
    lumo::test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");  // SDL's silent driver: no sound card needed
    std::unique_ptr<engine::SdlAudioDevice> device;
    try {
        device = engine::SdlAudioDevice::Open();
    } catch (const std::exception& e) {
        // A machine where the device cannot open says nothing about channel time, so the test is
        // skipped with the reason.
        GTEST_SKIP() << e.what();
    }
    AudioMixer::Instance().SetDevice(std::move(device));
    auto* c = engine::Node::Create("Music")->AddComponent<engine::AudioChannel>();
    // Five seconds as 44.1 kHz stereo, well beyond the half second slept, so the clip cannot end
    // first.
    c->SetClip(std::make_shared<engine::AudioClip>("dc", std::vector<float>(2 * 44100 * 5, 0.1f)));
    c->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(c->hasStartedPlaying());
    const float a = c->time();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const float b = c->time();
    EXPECT_GT(a, 0.1f);
    EXPECT_LT(a, 0.5f);
    EXPECT_GT(b, a);
}

TEST_F(SdlAudioDeviceTest, NoUsableOutputFallsBackToRealTimeWithOneLogLine) {
    lumo::test::ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    lumo::test::LogCapture log;
    auto device = engine::OpenAudioOutput();
    EXPECT_EQ(device->name(), "null (real time)");
    const std::string text = log.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("sound is off"), std::string::npos) << text;
}

}  // namespace
