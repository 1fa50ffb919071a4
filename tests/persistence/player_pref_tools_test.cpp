/*
 * Checks which preference getters write their default back and when set values become durable.
 * Both tests also look at the underlying store through HasKey, because a getter's return value
 * can't tell a stored value from a default.
 */
#include "persistence/player_pref_tools.h"

#include <gtest/gtest.h>

#include "persistence/store_fixture.h"

namespace lumo {
namespace {

class PlayerPrefToolsTest : public test::StoreTest {};

TEST_F(PlayerPrefToolsTest, GetBoolStoresItsDefaultOtherGettersStoreNothing) {
    EXPECT_TRUE(PlayerPrefTools::GetBool("follow", true));
    // The default passed here is 7, so reading 1 proves the GetBool above stored its true as the
    // integer 1. The "off" key shows the same for false, stored as 0.
    EXPECT_EQ(PlayerPrefTools::GetInt("follow", 7), 1);
    EXPECT_TRUE(PlayerPrefTools::GetBool("follow", false));  // the stored value wins from now on
    EXPECT_FALSE(PlayerPrefTools::GetBool("off", false));
    EXPECT_EQ(PlayerPrefTools::GetInt("off", 7), 0);
    PlayerPrefTools::SetInt("two", 2);
    EXPECT_FALSE(PlayerPrefTools::GetBool("two", true));  // only 1 is true

    EXPECT_EQ(PlayerPrefTools::GetInt("i", 7), 7);
    EXPECT_EQ(PlayerPrefTools::GetFloat("f", 0.5f), 0.5f);
    EXPECT_EQ(PlayerPrefTools::GetString("s", "dflt"), "dflt");
    for (const char* key : {"i", "f", "s"}) EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key;
}

TEST_F(PlayerPrefToolsTest, SetsReachTheDiskOnlyAtSave) {
    auto setAll = [] {
        PlayerPrefTools::SetInt("i", -3);
        PlayerPrefTools::SetFloat("f", 0.25f);
        PlayerPrefTools::SetString("s", "text");
        PlayerPrefTools::SetBool("b", true);
    };
    // No Save before Reopen, so all four keys must be gone; the second round differs only by the
    // Save.
    setAll();
    Reopen();
    for (const char* key : {"i", "f", "s", "b"}) EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key;

    setAll();
    PlayerPrefTools::Save();
    Reopen();
    EXPECT_EQ(PlayerPrefTools::GetInt("i"), -3);
    EXPECT_EQ(PlayerPrefTools::GetFloat("f"), 0.25f);
    EXPECT_EQ(PlayerPrefTools::GetString("s"), "text");
    EXPECT_TRUE(PlayerPrefTools::GetBool("b", false));
}

}  // namespace
}  // namespace lumo
