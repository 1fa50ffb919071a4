#include <sstream>

#include <gtest/gtest.h>

#include "app/cli.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "progress/data_manager.h"

namespace {

TEST(HeadlessDemo, PlaysTheBundledChartToTheEndOfTheRoad) {
    storage_test::TempFolder data;
    std::ostringstream out, err;
    std::string dataDir = "--data-dir=" + data.path().string();
    char name[] = "lumo";
    char seed[] = "--seed=7";
    char* argv[] = {name, seed, dataDir.data()};
    EXPECT_EQ(lumo::app::Main(3, argv, out, err), 0) << err.str();
    lumo::DataManager::ResetInstance();
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
    EXPECT_NE(out.str().find("30.0 s / 30.0 s"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("reached the end of the road"), std::string::npos) << out.str();
}

}  // namespace
