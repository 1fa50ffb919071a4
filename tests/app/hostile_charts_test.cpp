// Charts made to cost memory or time, run by the game's own command line in a child process with
// its address space capped: each is refused (exit 2, naming the file and the track) or played
// (exit 0), and quickly, whatever it asks for.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/temp_folder.h"
#include "test_support.h"

namespace lumo::app {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // its shadow memory cannot live under an address-space cap
#else
constexpr bool kSanitized = false;
#endif
constexpr rlim_t kMemoryCap = 1500ull * 1024 * 1024;  // address space, bytes
// Bounds that only a hang or a superlinear read passes, even on a loaded machine.
constexpr auto kTimeBound = std::chrono::seconds(kSanitized ? 300 : 60);

struct ChildRun {
    int code = -1;  // exit code, or -1 when killed or cut off
    std::string err;
    double seconds = 0.0;
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `lumo ARGS...` in a child of this very test binary (see main.cpp), capped and timed.
ChildRun RunCapped(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    const auto out = scratch / "out.txt", err = scratch / "err.txt";
    std::vector<std::string> all{"lumo_tests", "--lumo"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!kSanitized) {
            const rlimit cap{kMemoryCap, kMemoryCap};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    ChildRun run;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > kTimeBound) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.err = "cut off after " + std::to_string(kTimeBound.count()) + " s\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.err.empty() && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    if (run.err.empty() && WIFSIGNALED(status)) run.err = "killed by signal " + std::to_string(WTERMSIG(status)) + "\n";
    run.err += ReadAll(err);
    return run;
}

struct Hostile {
    std::string file;     // under fixtures/charts/hostile, or made by the test in the scratch folder
    int code;             // what both inspect and simulate answer
    std::string mention;  // in the message of a refusal
};

class HostileCharts : public ::testing::Test {
protected:
    void Expect(const Hostile& c, const std::filesystem::path& chart, bool simulateToo = true) {
        SCOPED_TRACE(c.file);
        std::vector<std::vector<std::string>> commands = {{"inspect", chart.string()}};
        if (simulateToo)
            commands.push_back({"simulate", "--chart", chart.string(), "--bot", "none", "--revive", "never", "--json",
                                "--timeout", "20", "--data-dir", (scratch.path() / "data").string()});
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0]);
            const ChildRun run = RunCapped(command, scratch.path());
            EXPECT_EQ(run.code, c.code) << run.err;
            if (c.code == 2) {
                EXPECT_NE(run.err.find(chart.string()), std::string::npos) << run.err;
                EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
            }
            EXPECT_EQ(run.err.find("std::"), std::string::npos) << "a bare exception type: " << run.err;
        }
    }
    storage_test::TempFolder scratch;
};

TEST_F(HostileCharts, EveryReproductionIsRefusedOrPlayedWithinItsBounds) {
    const std::vector<Hostile> cases = {
        {"percent_blowup_3GB.json", 2, "track \"Road\" (PointData[0]), event 2, field \"startTime\""},
        {"percent_blowup_badalloc.json", 2, "track \"Road\" (PointData[0]), event 2, field \"startTime\""},
        {"fuzz_percent_badalloc.json", 2, "track \"Road\" (PointData[0]), event 4"},
        {"fuzz_percent_slow.json", 2, "track \"Road\" (PointData[0]), event 1"},
        {"road_doubling_16.json", 2, "track \"Road\" (PointData[0]), event 2"},
        {"road_doubling_120_nonfinite.json", 2, "track \"Road\" (PointData[0]), event 2"},
        {"silence_86400.json", 0, ""},
        {"zero_length_run_hang.json", 2, "track \"Road\" (PointData[0]), event 2"},
    };
    const std::filesystem::path dir = std::filesystem::path(LUMO_FIXTURES) / "charts" / "hostile";
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) seen += entry.path().extension() == ".json";
    EXPECT_EQ(seen, cases.size()) << "every chart of the folder has its expected answer here";
    for (const Hostile& c : cases) Expect(c, dir / c.file);
}

// A valid chart just under the size limit (a million tiles, 62 MB; in the slower sanitized build
// just past the tile limit) is refused for its tiles as it is read, rather than read for minutes; one of
// 100,000 tiles is inspected.
TEST_F(HostileCharts, BigChartsAreReadInTimeLinearInTheirLength) {
    auto make = [&](std::size_t tiles, const std::string& name) {
        const auto path = scratch.path() / name;
        std::ofstream out(path, std::ios::binary);
        out << R"({"PointData": [{"title": "Road", "data": [{"tag": "Road_Reset", "startTime": 0, "endTime": 0}, )"
               R"({"tag": "Road_Reset", "startTime": 10, "endTime": 10}]}, {"title": "Tempo", "data": [)";
        std::string text;
        for (std::size_t k = 0; k < tiles; ++k) {
            // k / 20 seconds, written out as the tool that makes big charts writes it.
            const std::string t = std::to_string(k / 20) + "." + std::to_string(k % 20 * 5 / 10) + std::to_string(k % 20 * 5 % 10);
            text += (k ? ", " : "");
            text += R"({"tag": "Tempo_n", "startTime": )" + t + R"(, "endTime": )" + t + "}";
        }
        out << text;
        out << "]}]}";
        return path;
    };
    Expect({"a million tiles", 2, "track \"Tempo\" (PointData[1]), event 200000: more than 200000 events"},
           make(kSanitized ? 210'000 : 1'000'000, "million.json"), false);
    Expect({"a hundred thousand tiles", 0, ""}, make(100'000, "hundred_thousand.json"), false);
}

}  // namespace
}  // namespace lumo::app
