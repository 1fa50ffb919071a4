#include "app/stop_signals.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include <SDL.h>

#include <gtest/gtest.h>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/scene/services.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "run/game_controller.h"

namespace {

using lumo::app::StopSignals;

void (*HandlerOf(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// SDL's dummy driver: its own audio thread, no sound card.
class DummyAudio : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        engine::DataFolder::SetOverride(data_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    storage_test::TempFolder data_;
};

// SDL's audio starts its event loop, which would take the stop signals for a quit event that no
// window reads: a run with sound but without a window could not be stopped.
TEST_F(DummyAudio, SdlAudioLeavesTheStopSignalsAlone) {
    const auto term = HandlerOf(SIGTERM), interrupt = HandlerOf(SIGINT);
    auto device = engine::SdlAudioDevice::Open();
    EXPECT_EQ(HandlerOf(SIGTERM), term);
    EXPECT_EQ(HandlerOf(SIGINT), interrupt);
}

// SIGTERM in the middle of a run with SDL audio playing ends it at the next frame, the way a
// closed window does; the process lives on and the handler before is back afterwards.
TEST_F(DummyAudio, SigtermEndsARunWithSoundAtTheNextFrame) {
    const auto before = HandlerOf(SIGTERM);
    if (before == SIG_IGN) GTEST_SKIP() << "started with SIGTERM ignored";
    engine::Services services;
    engine::AudioMixer::Instance().SetDevice(engine::SdlAudioDevice::Open());
    {
        const StopSignals stop;
        EXPECT_EQ(StopSignals::Received(), 0);
        lumo::app::Simulation sim({});
        int frames = 0, signalledAt = -1;
        // Frames at the pace of the wall clock, which the device's thread keeps.
        sim.SetFrameDriver([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(lumo::app::Simulation::kFrameSeconds));
            sim.engine().Tick(lumo::app::Simulation::kFrameSeconds);
            ++frames;
            if (signalledAt < 0 && lumo::GameController::HasInstance() &&
                lumo::GameController::Instance().GameStartFlag &&
                lumo::GameController::Instance().MusicCurrentTime > 0.3f) {
                signalledAt = frames;
                ::raise(SIGTERM);
            }
            return true;
        });
        sim.StartUp();
        sim.LoadSong(sim.FirstUnlockedSong());
        auto bot = lumo::app::MakeBot("perfect");
        const lumo::app::RunResult result = sim.Play(*bot, lumo::app::ReviveChoice::Diamonds);
        EXPECT_EQ(StopSignals::Received(), SIGTERM);
        EXPECT_TRUE(sim.stopped());
        EXPECT_FALSE(result.finished);
        ASSERT_GT(signalledAt, 0);
        EXPECT_EQ(frames, signalledAt) << "no frame after the signal";
    }
    EXPECT_EQ(StopSignals::Received(), 0);
    EXPECT_EQ(HandlerOf(SIGTERM), before) << "the handler before is back";
    engine::AudioMixer::Instance().SetDevice(nullptr);
}

TEST(StopSignalsTest, EitherSignalIsTakenWhileOneStandsAndOnlyThen) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto before = HandlerOf(signal);
        if (before == SIG_IGN) continue;  // started ignored: stays so (a background job's SIGINT)
        {
            const StopSignals outer;
            {
                const StopSignals inner;  // a command inside a command: one set of handlers
                ::raise(signal);
            }
            EXPECT_EQ(StopSignals::Received(), signal) << "still standing: the outer one keeps it";
            EXPECT_STREQ(StopSignals::ReceivedName(), signal == SIGINT ? "SIGINT" : "SIGTERM");
        }
        EXPECT_EQ(StopSignals::Received(), 0);
        EXPECT_EQ(HandlerOf(signal), before);
    }
}

// A process started with a stop signal ignored (a shell's background job gets SIGINT so) keeps
// ignoring it.
TEST(StopSignalsTest, ASignalIgnoredFromTheStartStaysIgnored) {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
    {
        const StopSignals stop;
        EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
        ::raise(SIGINT);
        EXPECT_EQ(StopSignals::Received(), 0);
    }
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
    ::sigaction(SIGINT, &before, nullptr);
}

}  // namespace
