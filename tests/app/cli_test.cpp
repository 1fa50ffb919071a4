/*
 * Runs the whole command line on option values that must be refused and checks two things for
 * each: exit code 2 and an error that names the source and the value. A table drives it, and a row
 * can also set the environment variable for the content address. `Main` runs inside the test
 * process, so settings that outlive it are cleared at the end.
 */
#include "app/cli.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "shared/game_config.h"
#include "test_helpers.h"
#include "test_support.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;

// Values no command can use are refused before anything runs, with exit 2 and a message that
// names the option (or variable) and the value: a wait of "nan" seconds never ends, a seed past
// 2^64 or below 0 is silently another seed, a content address of another scheme or without its
// "/" only fails after the whole start-up timeout.
TEST(CommandLine, NumbersAndAddressesThatCannotBeUsedAreRefusedNamingTheValue) {
    storage_test::TempFolder data;
    const std::string chart = std::string(LUMO_SOURCE_DIR) + "/content/Game/Dovrelin/Chart/demo01.json";
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;  // LUMO_CONTENT_URL
        // A part of the expected message; some rows hold the longer wording, others only the
        // option and the value.
        std::string named;
    };
    // Several values sit just past a limit: 18446744073709551616 is 2^64, one more than the
    // largest seed. 1e-400 is positive but smaller than any double can hold, so it cannot pass as
    // a time above zero.
    const std::vector<Case> cases = {
        {{"simulate", "--song", "demo01", "--timeout", "nan"}, {}, "--timeout: \"nan\" is not a number of seconds from 0.001 to 86400"},
        {{"simulate", "--song", "demo01", "--timeout", "inf"}, {}, "--timeout: \"inf\""},
        {{"simulate", "--song", "demo01", "--timeout", "0"}, {}, "--timeout: \"0\""},
        {{"simulate", "--song", "demo01", "--timeout", "1e-400"}, {}, "--timeout: \"1e-400\""},
        {{"inspect", chart, "--timeout", "nan"}, {}, "--timeout: \"nan\""},
        {{"inspect", chart, "--timeout", "-5"}, {}, "--timeout: \"-5\""},
        {{"simulate", "--song", "demo01", "--seed", "18446744073709551616"}, {},
         "--seed: \"18446744073709551616\" is not a whole number from 0 to 18446744073709551615"},
        {{"simulate", "--song", "demo01", "--seed", "-1"}, {}, "--seed: \"-1\""},
        {{"simulate", "--song", "demo01", "--seed", "0x10"}, {}, "--seed: \"0x10\""},
        {{"play", "--frames", "0"}, {}, "--frames: \"0\" is not a whole number of frames from 1 to 2147483647"},
        {{"play", "--frames", "99999999999"}, {}, "--frames: \"99999999999\""},
        {{"play", "--screenshot", "x.png", "--screenshot-at", "nan"}, {}, "--screenshot-at: \"nan\""},
        {{"simulate", "--song", "demo01", "--content-url", "ftp://x/"}, {},
         "--content-url: content URL must be an http://, https:// or file:// address: ftp://x/"},
        {{"simulate", "--song", "demo01", "--content-url", "not a url/"}, {}, "--content-url: content URL must be an"},
        {{"simulate", "--song", "demo01", "--content-url", "http:///"}, {}, "content URL has no host: http:///"},
        {{"simulate", "--song", "demo01"}, "http://127.0.0.1:9",
         "LUMO_CONTENT_URL: content URL must end in \"/\": http://127.0.0.1:9"},
        {{"simulate", "--song", "demo01"}, "ftp://x/", "LUMO_CONTENT_URL: content URL must be an"},
        {{"play", "--frames", "1"}, "http://127.0.0.1:9", "LUMO_CONTENT_URL: content URL must end in \"/\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"lumo"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The data folder goes last, behind the command and its options, and is the same temporary
        // folder for each row.
        args.insert(args.end(), {"--data-dir", data.path().string()});
        SCOPED_TRACE(::testing::PrintToString(args) + (c.env ? " with LUMO_CONTENT_URL=" + *c.env : ""));
        // Has to be in place before `Main` runs, and lives for one pass of the loop so that no
        // row's address reaches the next.
        test::ScopedEnv env(GameConfig::kContentUrlEnv, c.env);
        std::vector<char*> argv;
        // `args` is complete by now; the pointers could dangle if it grew afterwards.
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        EXPECT_EQ(Main(static_cast<int>(argv.size()), argv.data(), out, err), 2);
        EXPECT_THAT(err.str(), HasSubstr(c.named));
    }
    // Both settings belong to the process, not to one call of `Main`. Left in place, they would
    // reach later tests, and the data folder would still be the one of a finished test.
    GameConfig::SetHeader(std::nullopt);
    engine::DataFolder::ClearOverride();
}

}  // namespace
}  // namespace lumo::app
