/*
 * Checks that the instances set for RunMusic, SongCatalog and RunState last only as long as what
 * owns them. One test sets all three while a nested Services is alive and looks again after it is
 * destroyed; the other destroys the controller's node and expects the run state to go with it.
 */
#include <gtest/gtest.h>

#include "engine/scene/services.h"
#include "music/song_catalog.h"
#include "run/game_controller.h"
#include "shared/run_music.h"
#include "shared/run_state.h"
#include "test_support.h"

namespace lumo {
namespace {

// The seams a run is reached through: whatever was set on them is forgotten with the owner of the
// services that was current then, so a later game (or test) finds none of it.
class RunSeamsTest : public test::EngineTest {};

TEST_F(RunSeamsTest, WhatWasSetIsForgottenWithItsOwner) {
    SilentRunMusic music;
    struct Catalog final : SongCatalog {
        SongInfo GetMusicItemById(std::string_view) override { return {}; }
        SongProgress GetMusicData(std::string_view) override { return {}; }
        void SetMusicData(const SongProgress&) override {}
        std::vector<std::string> GetSettlementMusic(bool) override { return {}; }
        void UnlockMusic(std::string_view) override {}
        void SetLikeMusic(std::string_view, bool) override {}
        std::vector<std::string> GetMusicTableByName(MusicTableName) override { return {}; }
        void PlayMusic(std::string_view, std::function<void()>) override {}
        void StopMusic() override {}
        bool CheckMusicExist(std::string_view) override { return true; }
        void GetCdCover(std::string_view, int, std::function<bool()>, std::function<void(std::shared_ptr<const engine::Texture>)>) override {}
    } catalog;
    // Taken before the nested Services exists, so it refers to the outer catalogue. After the
    // scope ends that one must be current again, whereas RunMusic and RunState go back to having
    // none and throw on access.
    SongCatalog& game = SongCatalog::Instance();
    {
        engine::Services run;
        RunMusic::SetInstance(&music);
        SongCatalog::SetInstance(&catalog);
        RunState::SetInstance(&GameController::Instance());
        EXPECT_EQ(&RunMusic::Instance(), &music);
        EXPECT_EQ(&SongCatalog::Instance(), &catalog);
        EXPECT_TRUE(RunState::HasInstance());
    }
    EXPECT_FALSE(RunMusic::HasInstance());
    EXPECT_THROW(RunMusic::Instance(), std::logic_error);
    EXPECT_EQ(&SongCatalog::Instance(), &game) << "the game's catalogue is back";
    EXPECT_FALSE(RunState::HasInstance());
    EXPECT_THROW(RunState::Instance(), std::logic_error);
}

TEST_F(RunSeamsTest, TheRunOnScreenGoesWithItsController) {
    GameController& gc = GameController::Instance();
    RunState::SetInstance(&gc);
    ASSERT_TRUE(RunState::HasInstance());
    // The cast matters because a base class part may lie at another address than the whole object;
    // both sides must be RunState pointers to be compared.
    EXPECT_EQ(&RunState::Instance(), static_cast<RunState*>(&gc));
    engine::Destroy(gc.node());
    // The result is looked at only after a step of the engine has followed the Destroy call.
    Step();
    EXPECT_FALSE(RunState::HasInstance());
}

}  // namespace
}  // namespace lumo
