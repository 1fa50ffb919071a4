/*
 * Runs tools/native_side.py under python3 as a child process and talks to it through
 * NativeSideProcess. NativeSide builds the argument vector, and its --fail options make the script
 * misbehave on purpose. Send passes a message on without returning a reply, AskFlag and AskInt
 * return one, and messages coming back are collected by polling TakeReceived in Receive. A side
 * that ends or misses its answer deadline counts as dead from then on, with the cause in
 * deathReason.
 */
#include "platform/native_side_process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/storage/temp_folder.h"
#include "test_helpers.h"
#include "test_support.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> NativeSide(std::vector<std::string> options) {
    std::vector<std::string> argv = {"python3", std::string(LUMO_SOURCE_DIR) + "/tools/native_side.py"};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

// Waits for messages (taken on the reader's thread) to be handed over.
std::vector<std::string> Receive(NativeSideProcess& side, std::size_t count) {
    // Returns once count messages are in, or after 5 s with fewer, so callers check the size. A
    // batch is appended whole, so the result can also hold more than count.
    std::vector<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (auto& m : side.TakeReceived()) got.push_back(std::move(m));
        std::this_thread::sleep_for(2ms);
    }
    return got;
}

std::vector<nlohmann::json> ReadLog(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(NativeSideProcess, EveryMessageCodeAndQuestionMakesTheRoundTrip) {
    storage_test::TempFolder dir;
    const fs::path log = dir.path() / "sent.log";
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    {
        auto side = NativeSideProcess::Start(NativeSide({"--log", log.string(), "--channel", "1012", "--video", "no"}));
        // The body carries a quote, a non-ASCII letter, a backslash and a newline. Each message
        // travels as a line, so a newline sent unescaped would split it in two; the log check at
        // the end compares the decoded text.
        for (int code : codes) side->Send(static_cast<SendAndroid>(code), "body " + std::to_string(code) + " \"é\\\n");
        EXPECT_FALSE(side->AskFlag("getVideoFlag"));
        EXPECT_TRUE(side->AskFlag("getIntersFlag"));
        EXPECT_FALSE(side->AskFlag("getBigNativeFlag"));
        EXPECT_FALSE(side->AskFlag("isSupportExit"));
        EXPECT_EQ(side->AskInt("requestChannelValue"), 1012);
        EXPECT_TRUE(side->Alive());
        // Login (1) and the rewarded video (5) are answered with messages.
        const auto got = Receive(*side, 3);
        EXPECT_EQ(got, (std::vector<std::string>{R"({"type": 0, "msg": ""})", R"({"type": 2, "msg": "desktop"})",
                                                 R"({"type": 7, "msg": "1"})"}));
    }  // closing its input ends it
    const auto lines = ReadLog(log);
    // 25 codes plus the five questions, four flags and one integer, make 30 entries. Asserted,
    // because the loop and the lookup at index 25 would read past the end of a shorter log.
    ASSERT_EQ(lines.size(), std::size(codes) + 5);
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(lines[i]["send"], codes[i]);
        EXPECT_EQ(lines[i]["msg"], "body " + std::to_string(codes[i]) + " \"é\\\n") << "the body arrives as sent";
    }
    EXPECT_EQ(lines[std::size(codes)]["ask"], "getVideoFlag");
}

TEST(NativeSideProcess, MalformedLinesAreDroppedAndTheBridgeGoesOn) {
    // Created before the side starts, so that complaints about its first lines are captured too;
    // being declared first, it also outlives the side.
    test::LogCapture capture;
    auto side = NativeSideProcess::Start(NativeSide({"--fail", "garbage"}));
    EXPECT_TRUE(side->AskFlag("getIntersFlag")) << "answered after the garbage";
    side->Send(SendAndroid::ShowRewardedVideo, "");
    // The bad lines that are no answers are handed on (DalvoReceive drops them, naming why); the
    // one over the line limit is dropped here.
    const auto got = Receive(*side, 7);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got.front(), "not json");
    EXPECT_EQ(got.back(), R"({"type": 7, "msg": "1"})");
    for (const auto& m : got) EXPECT_LT(m.size(), 1000u);
    EXPECT_TRUE(side->Alive());
    EXPECT_NE(capture.text().find("a line over 65536 bytes was dropped"), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("an answer without"), std::string::npos) << capture.text();
}

TEST(NativeSideProcess, ASideThatEndsOrHangsIsDeadAndAnswersNoMore) {
    {
        // With exit-after:2 the question and the first HideBanner are the two lines it takes; the
        // second HideBanner ends it.
        auto side = NativeSideProcess::Start(NativeSide({"--fail", "exit-after:2"}));
        EXPECT_TRUE(side->AskFlag("getIntersFlag"));
        side->Send(SendAndroid::HideBanner, "");
        side->Send(SendAndroid::HideBanner, "");  // the third line: it ends
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (side->Alive() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
        EXPECT_FALSE(side->Alive());
        EXPECT_NE(side->deathReason().find("closed its output"), std::string::npos) << side->deathReason();
        // A dead side gives fixed replies, false for a flag and -1 for an integer.
        EXPECT_FALSE(side->AskFlag("getIntersFlag"));
        EXPECT_EQ(side->AskInt("requestChannelValue"), -1);
        side->Send(SendAndroid::HideBanner, "");  // no SIGPIPE, no failure
    }
    NativeSideProcess::Options quick;
    quick.answerTimeout = 300ms;
    auto side = NativeSideProcess::Start(NativeSide({"--fail", "hang-after:1"}), quick);
    // Its first line is answered (the interpreter may take longer than the deadline to start).
    side->Send(SendAndroid::InitSDK, "");
    ASSERT_EQ(Receive(*side, 1).size(), 1u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(side->AskFlag("getIntersFlag"));
    // 3 s is ten times the 300 ms timeout: slack for a busy machine, while a wait far beyond the
    // option still fails.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(side->Alive());
    EXPECT_NE(side->deathReason().find("did not answer \"getIntersFlag\" within 300 ms"), std::string::npos)
        << side->deathReason();
}

TEST(NativeSideProcess, TheCommandIsAnArgumentVectorNeverAShellLine) {
    // Spaces and the tab both separate words, and blanks at either end give no empty arguments:
    // five words come out.
    EXPECT_EQ(NativeSideProcess::SplitCommand("  tools/native_side.py  --delay 0.5\t--log /tmp/x "),
              (std::vector<std::string>{"tools/native_side.py", "--delay", "0.5", "--log", "/tmp/x"}));
    storage_test::TempFolder dir;
    const fs::path marker = dir.path() / "made-by-a-shell";
    // Shell syntax is no syntax here: the whole word is a program name that does not exist.
    try {
        // Splitting gives two words, true;touch and the marker path. A shell would run touch on
        // that path, which is why the marker must not exist afterwards.
        NativeSideProcess::Start(NativeSideProcess::SplitCommand("true;touch " + marker.string()));
        ADD_FAILURE() << "started";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"true;touch\" cannot be started"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_THROW(NativeSideProcess::Start({}), std::invalid_argument);
}

}  // namespace
}  // namespace lumo
