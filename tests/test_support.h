#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/time/engine.h"

#define LUMO_SOURCE_DIR (::lumo::test::SourceDir())
#define LUMO_FIXTURES (::lumo::test::FixturesDir())

namespace lumo::test {

void RegisterAllComponents();

// The source tree and the test fixtures. They are compiled into one file only, so the other test
// files stay the same wherever the tree is checked out.
const char* SourceDir();
const char* FixturesDir();

// A fresh headless engine per test on a virtual clock.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine_ = std::make_unique<engine::Engine>(); }
    void TearDown() override { engine_.reset(); }
    engine::Engine& eng() { return *engine_; }
    // Frames of exactly one fixed step each, so fixed and frame counts line up.
    void Step(int frames = 1) { engine_->RunFrames(frames, engine::Time::kFixedStep); }

    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace lumo::test
