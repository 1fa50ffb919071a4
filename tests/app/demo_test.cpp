/*
 * Runs the program's entry point inside the test process, with a fixed seed and a temporary data
 * folder, and checks the exit code and the printed text. The display variables are taken out of
 * the environment for the length of the test and put back when it ends. Because Main shares the
 * process with the tests, the data manager, preferences and folder override are reset by hand
 * after it returns.
 */
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "progress/data_manager.h"

namespace {

// Without a subcommand lumo opens a window where there is a display; these runs must not.
class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            // The value is copied because the pointer from getenv need not outlive unsetenv. A
            // variable that was not set is kept as nullopt, and the destructor leaves it unset.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~NoDisplay() {
        for (const auto& [name, value] : saved_)
            if (value) setenv(name.c_str(), value->c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HeadlessDemo, PlaysTheBundledChartToTheEndOfTheRoad) {
    NoDisplay noDisplay;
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
