#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/encoded_audio.h"
#include "engine/audio/test_wav.h"
#include "test_support.h"

namespace {

using engine::AudioChannel;
using engine::AudioClip;
using engine::AudioMixer;
using engine::kAudioSampleRate;

std::shared_ptr<AudioClip> Constant(double seconds, float value, const char* name = "dc") {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * kAudioSampleRate));
    return std::make_shared<AudioClip>(name, std::vector<float>(2 * frames, value));
}

std::shared_ptr<AudioClip> Sine(double hz, double seconds, float amplitude) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * kAudioSampleRate));
    std::vector<float> pcm(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        pcm[2 * i] = pcm[2 * i + 1] =
            amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * double(i) / kAudioSampleRate));
    return std::make_shared<AudioClip>("sine", std::move(pcm));
}

// Each test starts from a fresh null device on the engine's virtual clock.
class AudioChannelTest : public lumo::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
    }
    AudioChannel* NewChannel(std::shared_ptr<AudioClip> clip) {
        auto* c = engine::Node::Create("Audio")->AddComponent<AudioChannel>();
        c->SetClip(std::move(clip));
        return c;
    }
};

TEST_F(AudioChannelTest, TimeFollowsTheVirtualClockExactly) {
    auto* c = NewChannel(Constant(3.0, 0.1f));
    c->Play();
    EXPECT_TRUE(c->isPlaying());
    EXPECT_FALSE(c->hasStartedPlaying()) << "nothing has been heard yet";
    EXPECT_EQ(c->time(), 0.0f);
    Step(50);
    EXPECT_TRUE(c->hasStartedPlaying());
    EXPECT_FLOAT_EQ(c->time(), 1.0f);
    EXPECT_FLOAT_EQ(c->clipLength(), 3.0f);
}

TEST_F(AudioChannelTest, PauseResumeAndStop) {
    auto* c = NewChannel(Constant(3.0, 0.1f));
    c->Play();
    Step(25);
    c->Pause();
    EXPECT_FALSE(c->isPlaying());
    Step(25);
    EXPECT_FLOAT_EQ(c->time(), 0.5f) << "paused time stands still";
    c->UnPause();
    Step(25);
    EXPECT_FLOAT_EQ(c->time(), 1.0f);
    c->Pause();
    c->Play();  // play on a paused channel carries on
    Step(25);
    EXPECT_FLOAT_EQ(c->time(), 1.5f);
    c->Stop();
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(c->time(), 0.0f);
    Step(10);
    EXPECT_EQ(c->time(), 0.0f);
}

TEST_F(AudioChannelTest, PlayRestartsAPlayingChannelAndStartsAStoppedOneAtItsTime) {
    auto* c = NewChannel(Constant(3.0, 0.1f));
    c->SetTime(2.0f);
    EXPECT_FLOAT_EQ(c->time(), 2.0f) << "a time just set reads back";
    c->Play();
    Step(25);
    EXPECT_FLOAT_EQ(c->time(), 2.5f);
    c->Play();  // a second press cuts the sound off and starts over
    EXPECT_EQ(c->time(), 0.0f);
    Step(25);
    EXPECT_FLOAT_EQ(c->time(), 0.5f);
    c->SetTime(9.0f);
    EXPECT_FLOAT_EQ(c->time(), 3.0f) << "kept within the clip";
}

TEST_F(AudioChannelTest, LoopWrapsAndAClipWithoutLoopEnds) {
    auto* looped = NewChannel(Constant(0.5, 0.1f));
    looped->SetLoop(true);
    auto* once = NewChannel(Constant(0.5, 0.1f));
    looped->Play();
    once->Play();
    Step(40);
    EXPECT_NEAR(looped->time(), 0.3f, 1e-5);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->time(), 0.0f);
}

TEST_F(AudioChannelTest, PitchSetsRateAndDirection) {
    auto* fast = NewChannel(Constant(3.0, 0.1f));
    fast->SetPitch(2.0f);
    auto* back = NewChannel(Constant(3.0, 0.1f));
    back->SetPitch(-1.0f);
    back->SetTime(1.0f);
    fast->Play();
    back->Play();
    Step(25);
    EXPECT_FLOAT_EQ(fast->time(), 1.0f);
    EXPECT_FLOAT_EQ(back->time(), 0.5f);
    fast->SetPitch(10.0f);
    EXPECT_EQ(fast->pitch(), 3.0f);
}

TEST_F(AudioChannelTest, PlayDelayedStartsAfterTheDelay) {
    auto* c = NewChannel(Constant(3.0, 0.1f));
    c->PlayDelayed(0.2f);
    Step(5);
    EXPECT_TRUE(c->isPlaying()) << "a pending start counts as playing";
    EXPECT_FALSE(c->hasStartedPlaying());
    EXPECT_EQ(c->time(), 0.0f);
    Step(10);
    EXPECT_TRUE(c->hasStartedPlaying());
    EXPECT_NEAR(c->time(), 0.1f, 1e-5);
}

// Output is rendered by the test itself.
class ManualDevice final : public engine::AudioDevice {
public:
    std::string name() const override { return "manual"; }
    void Start(AudioMixer&) override {}
};

class AudioMixTest : public AudioChannelTest {
protected:
    void SetUp() override {
        AudioChannelTest::SetUp();
        AudioMixer::Instance().SetDevice(std::make_unique<ManualDevice>());
    }
    std::vector<float> Render(int frames) {
        std::vector<float> out(2 * static_cast<std::size_t>(frames));
        AudioMixer::Instance().Render(out.data(), frames);
        return out;
    }
};

// Pulls buffers on a thread of its own, as SDL does: the test calls back in its place.
class ThreadedManualDevice final : public engine::AudioDevice {
public:
    std::string name() const override { return "threaded manual"; }
    void Start(AudioMixer&) override {}
    bool threaded() const override { return true; }
};

// Output handed to a device thread is heard a buffer later. A pause there carries on, later, from
// what the listener had heard, on a whole frame, rather than from what was already handed over.
TEST_F(AudioMixTest, APauseOnAThreadedDeviceCarriesOnFromTheHeardFrame) {
    AudioMixer::Instance().SetDevice(std::make_unique<ThreadedManualDevice>());
    const int frames = 5 * kAudioSampleRate;
    std::vector<float> ramp(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) ramp[2 * i] = ramp[2 * i + 1] = static_cast<float>(i) * 1e-6f;
    auto* c = NewChannel(std::make_shared<AudioClip>("ramp", std::move(ramp)));
    c->Play();
    constexpr int kBuffer = 1024;
    constexpr double kLatency = double(kBuffer) / kAudioSampleRate;
    std::vector<float> out(2 * kBuffer);
    auto callback = [&] { AudioMixer::Instance().RenderFromDevice(out.data(), kBuffer, kLatency); };
    // 4096 frames handed over in no time: the heard estimate is well behind them.
    for (int i = 0; i < 4; ++i) callback();
    c->Pause();
    const double pausedAt = double(c->time()) * kAudioSampleRate;
    EXPECT_LT(pausedAt, 4 * kBuffer - kBuffer / 2) << "not where the rendering had got to";
    EXPECT_GT(pausedAt, 0.0);
    EXPECT_NEAR(pausedAt, std::round(pausedAt), 1e-3) << "a whole frame";
    for (int i = 0; i < 3; ++i) callback();  // the device goes on pulling silence
    EXPECT_DOUBLE_EQ(double(c->time()) * kAudioSampleRate, pausedAt) << "the time stays where the pause found it";
    c->Play();
    callback();
    const auto resumedFrom = static_cast<std::int64_t>(std::llround(pausedAt));
    EXPECT_EQ(out[0], static_cast<float>(resumedFrom) * 1e-6f) << "on from a whole frame, not between two";
    EXPECT_EQ(out[2 * 100], static_cast<float>(resumedFrom + 100) * 1e-6f);
}

TEST_F(AudioMixTest, VolumeMuteAndOneShotsShapeTheMix) {
    auto* a = NewChannel(Constant(1.0, 0.5f));
    a->SetVolume(0.5f);
    auto* muted = NewChannel(Constant(1.0, 0.3f));
    muted->SetMute(true);
    a->Play();
    muted->Play();
    auto out = Render(64);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[127], 0.25f);

    a->PlayOneShot(Constant(100.0 / kAudioSampleRate, 0.4f, "blip"), 0.5f);  // 100 frames at 0.2
    a->PlayOneShot(Constant(100.0 / kAudioSampleRate, 0.4f, "blip"), 0.5f);  // overlapping copy
    out = Render(200);
    EXPECT_FLOAT_EQ(out[0], 0.25f + 2 * 0.1f);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.25f + 2 * 0.1f);
    EXPECT_FLOAT_EQ(out[2 * 100], 0.25f);

    muted->SetMute(false);
    a->SetVolume(0.0f);
    out = Render(1);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(muted->time() * kAudioSampleRate, 265.0f) << "a muted channel keeps moving";
}

// A clip streamed from its bytes plays as the same clip held whole: every operation a run and the
// menus use gives the same output, times and spectrum, including a seek into a chunk not decoded
// yet, a loop over the end back to the first chunk, a replay from 0 and the end of the clip.
TEST_F(AudioMixTest, AStreamedClipPlaysAsTheSameClipHeldWhole) {
    const int frames = kAudioSampleRate * 3 / 2;  // four and a bit decoder chunks
    std::vector<float> pcm;
    for (int i = 0; i < frames; ++i) {
        pcm.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 689.0625 * i / kAudioSampleRate)));
        pcm.push_back(static_cast<float>(i) / static_cast<float>(frames));
    }
    const auto wav = engine::test::MakeWav(pcm, 2, kAudioSampleRate, true);
    struct Trace {
        std::vector<float> out, times, spectrum;
    };
    auto play = [&](std::shared_ptr<AudioClip> clip) {
        Trace t;
        auto* c = NewChannel(std::move(clip));
        auto take = [&](int n) {
            auto block = Render(n);
            t.out.insert(t.out.end(), block.begin(), block.end());
            t.times.push_back(c->time());
        };
        c->Play();
        take(3000);
        c->SetTime(1.1f);  // a seek ahead
        take(2000);
        c->Pause();
        take(500);
        c->UnPause();
        take(2000);
        c->SetLoop(true);
        c->SetTime(1.45f);
        take(6000);  // over the end and round again
        c->Play();   // a replay while playing starts over
        take(1500);
        c->SetTime(0.2f);
        c->Pause();
        c->Play();
        take(8192);
        t.spectrum.resize(1024);
        c->GetSpectrumData(t.spectrum, 0);
        c->Stop();
        take(100);
        c->SetLoop(false);
        c->SetTime(1.45f);
        c->Play();
        take(6000);  // to the end, where it stops and rewinds
        t.times.push_back(c->isPlaying() ? 1.0f : 0.0f);
        eng().DestroyImmediate(c->node());
        return t;
    };
    const Trace whole = play(AudioClip::FromBytes(wav, "whole"));
    auto streamedClip = AudioClip::Stream(engine::EncodedAudio::FromMemory(wav, "streamed"), "streamed");
    ASSERT_TRUE(streamedClip->streamed());
    const Trace streamed = play(std::move(streamedClip));
    EXPECT_EQ(streamed.times, whole.times);
    ASSERT_EQ(streamed.out.size(), whole.out.size());
    for (std::size_t i = 0; i < whole.out.size(); ++i) ASSERT_EQ(streamed.out[i], whole.out[i]) << "sample " << i;
    EXPECT_EQ(streamed.spectrum, whole.spectrum);
    EXPECT_GT(*std::max_element(whole.spectrum.begin(), whole.spectrum.end()), 0.4f) << "the sine was heard";
    EXPECT_EQ(whole.times.back(), 0.0f) << "the clip ended";
}

TEST_F(AudioMixTest, OneShotKeepsTheChannelPlayingUntilItEnds) {
    auto* c = NewChannel(nullptr);
    c->PlayOneShot(Constant(100.0 / kAudioSampleRate, 0.4f), 1.0f);
    EXPECT_TRUE(c->isPlaying());
    auto out = Render(150);
    EXPECT_FLOAT_EQ(out[2 * 50], 0.4f);
    EXPECT_FALSE(c->isPlaying());
    c->PlayOneShot(Constant(1.0, 0.4f), 1.0f);
    c->Stop();
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(Render(1)[0], 0.0f);
}

// The spectrum reads the channel's own last output: rendered in blocks that do not divide the
// ring, the sine stays whole across the ring's end, and once the channel is stopped or muted
// long enough, only silence is left.
TEST_F(AudioMixTest, TheSpectrumReadsTheLastOutputAcrossTheRingsEndAndAfterSilence) {
    constexpr int bins = 1024, k = 129;
    const double hz = k * double(kAudioSampleRate) / (2.0 * bins);
    auto* c = NewChannel(Sine(hz, 3.0, 0.5f));
    std::vector<float> spectrum(static_cast<std::size_t>(bins));
    auto renderFrames = [&](int frames) {
        for (; frames > 0; frames -= 1000) Render(std::min(frames, 1000));
    };
    auto loudest = [&] {
        c->GetSpectrumData(spectrum, 0);
        return *std::max_element(spectrum.begin(), spectrum.end());
    };
    c->Play();
    renderFrames(2 * engine::AudioVoice::kRingFrames + 1000);  // the ring wrapped twice, mid-block, 1000 frames ago
    c->GetSpectrumData(spectrum, 1);
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), k);
    EXPECT_NEAR(spectrum[k], 0.5f, 0.05f);
    EXPECT_LT(spectrum[k + 4], 0.01f) << "no seam where the ring wraps";

    c->Stop();
    renderFrames(20000);
    EXPECT_EQ(loudest(), 0.0f) << "stopped";
    c->Play();
    renderFrames(20000);
    EXPECT_GT(loudest(), 0.4f);
    c->SetMute(true);
    renderFrames(20000);
    EXPECT_EQ(loudest(), 0.0f) << "muted";
}

TEST_F(AudioChannelTest, SpectrumOfASinePeaksAtItsBinForEverySize) {
    for (int bins = 64; bins <= 8192; bins *= 2) {
        const int k = bins / 8 + 1;  // a frequency centred on bin k
        const double hz = k * double(kAudioSampleRate) / (2.0 * bins);
        auto* c = NewChannel(Sine(hz, 1.0, 0.5f));
        c->Play();
        Step(20);  // 0.4 s: more than the 16384 frames the largest spectrum reads
        std::vector<float> spectrum(static_cast<std::size_t>(bins));
        c->GetSpectrumData(spectrum, 0);
        const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
        EXPECT_EQ(peak, k) << bins << " bins";
        EXPECT_NEAR(spectrum[static_cast<std::size_t>(k)], 0.5f, 0.05f) << bins << " bins";
        EXPECT_LT(spectrum[static_cast<std::size_t>(k + 4)], 0.01f) << "window leakage stays near the peak";
        eng().DestroyImmediate(c->node());
    }
    auto* c = NewChannel(Sine(440, 1.0, 0.5f));
    for (std::size_t bad : {32u, 100u, 16384u}) {
        std::vector<float> spectrum(bad);
        EXPECT_THROW(c->GetSpectrumData(spectrum, 0), std::invalid_argument) << bad;
    }
    std::vector<float> spectrum(64);
    EXPECT_THROW(c->GetSpectrumData(spectrum, 2), std::invalid_argument);
}

}  // namespace
