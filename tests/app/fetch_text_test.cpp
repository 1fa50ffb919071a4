/*
 * Tests reading charts from addresses, by running the whole command line in process against local
 * servers and a fixture file. Each run's exit code, output and error text are gathered into one
 * value and compared with a table. A separate test covers the rule that tells an address from a
 * path.
 */
#include "app/fetch_text.h"

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/cli.h"
#include "app/content_server.h"
#include "engine/net/local_server.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;

struct Outcome {
    int code;
    std::string out, err;
};

Outcome RunLumo(std::vector<std::string> args) {
    args.insert(args.begin(), "lumo");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so the program name is inserted before this loop
    // and args must not grow after it.
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int code = Main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

TEST(InspectAddress, FetchesChartsAndNamesTheAddressWhenItCannot) {
    ContentServer charts(std::string(LUMO_FIXTURES) + "/charts", [](const std::string&) {});
    charts.Start();
    test::LocalServer slow;
    const std::string base = charts.BaseUrl();
    const std::string file = std::string("file://") + LUMO_FIXTURES + "/charts/valid.json";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;
    } cases[] = {
        {{base + "valid.json"}, 0, "chart: " + base + "valid.json\n", ""},
        {{file, "--json"}, 0, "\"musicDurationTime\":12.25", ""},
        {{base + "truncated.json"}, 2, "", base + "truncated.json"},
        {{base + "absent.json"}, 1, "", "GET " + base + "absent.json answered HTTP 404"},
        {{"http://127.0.0.1:1/valid.json"}, 1, "", "GET http://127.0.0.1:1/valid.json failed"},
        {{slow.Url("/slow"), "--timeout", "0.2"}, 1, "", "gave up on " + slow.Url("/slow") + " after 0.2 s"},
        {{"ftp://127.0.0.1/valid.json"}, 2, "", "\"ftp://127.0.0.1/valid.json\" is not an http, https or file address"},
        {{base + "valid.json", "--timeout", "0"}, 2, "", "--timeout"},
    };
    // Each row is one command: the second runs as lumo inspect, the file address, then --json. The
    // expected texts are looked for as substrings, so lines around them do not matter, and a
    // failing row does not stop the later ones.
    for (const Case& c : cases) {
        std::vector<std::string> args{"inspect"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = RunLumo(args);
        EXPECT_EQ(run.code, c.code) << c.args[0] << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.out)) << c.args[0];
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.args[0];
    }
}

TEST(InspectAddress, OnlySchemesMakeAddresses) {
    for (const char* a : {"http://x/c.json", "https://x/c.json", "file:///c.json", "svn+ssh://x"}) EXPECT_TRUE(IsAddress(a)) << a;
    // A scheme needs a name without spaces before "://", and a drive letter has no "://" at all.
    // Passing here does not mean inspect can fetch it: an ftp address is refused in the table
    // above.
    for (const char* a : {"charts/c.json", "/abs/c.json", "://x", "a b://x", "C:\\charts\\c.json"}) EXPECT_FALSE(IsAddress(a)) << a;
}

}  // namespace
}  // namespace lumo::app
