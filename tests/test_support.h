#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "engine/scene/services.h"

#define LUMO_SOURCE_DIR (::lumo::test::SourceDir())
#define LUMO_FIXTURES (::lumo::test::FixturesDir())

namespace lumo::test {

// Every component type, the game's with the engine's. For the game's tests: it is defined by their
// program, and the engine's test program, which links no game code, has only the engine's types.
void RegisterAllComponents();

// Every test runs inside an owner of the services of its own (engine::Services), from before its
// fixture is made until after it is gone: whatever it makes on first use ends with it, so the
// next test starts as a fresh process would. Each test program's main calls this once.
void GiveEveryTestItsOwnServices();

// The source tree and the test fixtures. They are compiled into one file only, so the other test
// files stay the same wherever the tree is checked out.
const char* SourceDir();
const char* FixturesDir();

// A fresh headless engine per test on a virtual clock, with an owner of the services of its own:
// whatever the test makes on first use (managers, the event center, the event system, the
// mixer...) ends in TearDown, so every SetUp starts as a fresh process would (a test may call
// TearDown and SetUp again for a fresh start). TearDown stops the engine first, so that the scenes
// go while the services their hooks reach still stand, then ends the services, then the engine.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.emplace();
        engine_ = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        if (engine_) engine_->Stop();
        services_.reset();
        engine_.reset();
    }
    // The test's owner of the services: End<T>() drops one service, as a new process would not
    // have it yet.
    engine::Services& services() { return *services_; }
    engine::Engine& eng() { return *engine_; }
    // Frames of exactly one fixed step each, so fixed and frame counts line up.
    void Step(int frames = 1) { engine_->RunFrames(frames, engine::Time::kFixedStep); }
    // Steps frames until `done`, letting real time pass between them for work off the main thread
    // (the network, file writes); false when `limit` of real time runs out first.
    template <class Pred>
    bool StepUntil(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::unique_ptr<engine::Engine> engine_;

private:
    std::optional<engine::Services> services_;
};

}  // namespace lumo::test
