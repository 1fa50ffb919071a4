#pragma once

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "engine/scene/engine.h"
#include "engine/time/time.h"
#include "music/sound_manager.h"

namespace lumo::test {

// The sound effects as start-up loads them (the clips labelled "Sound" in the game's catalogue),
// for tests that drive screens and the HUD without start-up: their buttons and counters play
// them. Steps the engine a few frames; the game's catalogue stays open.
inline void LoadSoundEffects(engine::Engine& engine) {
    engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
    auto load = SoundManager::Instance().Initialize();
    for (int i = 0; i < 60 && !load.done(); ++i) engine.RunFrames(1, engine::Time::kFixedStep);
    ASSERT_TRUE(load.done()) << "the sound effects did not load";
    load.Get();
}

}  // namespace lumo::test
