/*
 * Checks that progress saved through SongCatalog lands in the library row that MusicManager holds.
 * The fixture loads the library from a fixtures folder, and the test sets two flags straight on
 * row "b". It then sends a changed SongProgress through the catalogue and reads the same row
 * again.
 */
#include "music/song_catalog.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/storage/player_prefs.h"
#include "framework/core/event_center.h"
#include "music/music_fixture.h"
#include "music/music_manager.h"
#include "shared/game_config.h"
#include "shared/global_manager.h"
#include "test_helpers.h"

namespace lumo {
namespace {

// The screens' view of the music library, over the library's fixture table.
class SongCatalogTest : public test::MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        engine::PlayerPrefs::Close();
        GameConfig::SetHeader(std::string("file://") + LUMO_FIXTURES + "/music/");
        test::LogCapture quiet;
        auto init = MusicManager::Instance().Initialize();
        // A timeout ends SetUp here and the test body is skipped, so Get, which rethrows a failed
        // load, is called on a finished task.
        ASSERT_TRUE(StepUntil([&] { return init.done(); }));
        init.Get();
    }
    void TearDown() override {
        GameConfig::SetHeader(std::nullopt);
        engine::PlayerPrefs::Close();
        MusicTest::TearDown();
    }
};

TEST_F(SongCatalogTest, ResultsProgressKeepsTheLibrarysOwnFlags) {
    SongCatalog& catalog = SongCatalog::Instance();
    MusicItem& row = MusicManager::Instance().GetMusicItemById("b");
    row.musicData->isPlayed = true;
    row.musicData->isLike = true;

    const SongInfo info = catalog.GetMusicItemById("b");
    EXPECT_EQ(info.musicName, row.musicName);
    EXPECT_EQ(info.unlockCost, row.unlockCost);
    // Fetched after the two flags were set on the row; the three fields changed below are the ones
    // expected to arrive there.
    SongProgress p = catalog.GetMusicData("b");
    p.starNum = 3;
    p.bestScore = 500;
    p.isFinish = true;
    catalog.SetMusicData(p);
    EXPECT_EQ(row.musicData->starNum, 3);
    EXPECT_EQ(row.musicData->bestScore, 500);
    EXPECT_TRUE(row.musicData->isFinish);
    EXPECT_TRUE(row.musicData->isPlayed) << "flags the results screen does not set stay";
    EXPECT_TRUE(row.musicData->isLike);

    EXPECT_THROW(catalog.GetMusicItemById("nope"), std::out_of_range);
}

}  // namespace
}  // namespace lumo
