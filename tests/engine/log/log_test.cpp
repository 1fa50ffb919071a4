/*
 * Checks the engine's logging set-up: how level names are read, where lines go, how the log file
 * rolls and what happens when it can't be opened. The LogLevel tests call the parser alone. The
 * LogTest ones call Init, which replaces spdlog's process-wide default logger, then log through
 * spdlog's free functions and look at captured stderr or the files on disk. They flush the logger
 * before reading, so that no line is still in a buffer.
 */
#include "engine/log/log.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace {

namespace fs = std::filesystem;

// Tests replace the default logger; put the previous one back afterwards.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = spdlog::default_logger();
        // The process id keeps test programs that run at the same time out of each other's folder.
        // The folder is only named here, not made, so a test can tell whether Init makes it.
        dir_ = fs::temp_directory_path() / ("lumo_log_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override {
        // A name left in spdlog's registry would outlive the test, so it goes before the earlier
        // default returns.
        spdlog::drop("lumo");
        spdlog::set_default_logger(previous_);
        fs::remove_all(dir_);
    }
    std::shared_ptr<spdlog::logger> previous_;
    fs::path dir_;
};

TEST(LogLevel, ParsesTheKnownNames) {
    const std::pair<const char*, spdlog::level::level_enum> cases[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"off", spdlog::level::off},
        {"WARN", spdlog::level::warn}};
    for (auto [text, level] : cases) EXPECT_EQ(level, engine::log::ParseLevel(text)) << text;
}

TEST(LogLevel, RefusesOtherTextsByName) {
    // An empty text, a cut-off name and "critical", which spdlog itself has as a level, are
    // refused too.
    for (const char* text : {"verbose", "", "inf", "critical"}) {
        try {
            engine::log::ParseLevel(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("'" + std::string(text) + "'")) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find("trace, debug, info, warn, error or off"));
        }
    }
}

TEST_F(LogTest, ConsoleGoesToStderrOnlyAndHonoursTheLevel) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    engine::log::Init({.level = spdlog::level::warn});
    spdlog::info("quiet line");
    spdlog::warn("loud line");
    spdlog::default_logger()->flush();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, err.find("loud line"));
    EXPECT_EQ(std::string::npos, err.find("quiet line"));
}

TEST_F(LogTest, WritesTheRollingFileAndMakesItsFolder) {
    const fs::path file = dir_ / "logs" / "lumo.log";
    testing::internal::CaptureStderr();
    engine::log::Init({.level = spdlog::level::debug, .filePath = file, .maxFileBytes = 2048, .maxFiles = 2});
    for (int i = 0; i < 200; ++i) spdlog::debug("line number {}", i);
    spdlog::default_logger()->flush();
    // Ends the capture, as gtest allows only one of stderr at a time; the text itself isn't
    // needed.
    testing::internal::GetCapturedStderr();

    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("line number 199"));
    EXPECT_LE(fs::file_size(file), 2048u);
    // With maxFiles at 2, the current file is joined by at most two older ones, numbered from the
    // newest.
    EXPECT_TRUE(fs::exists(dir_ / "logs" / "lumo.1.log"));
    EXPECT_TRUE(fs::exists(dir_ / "logs" / "lumo.2.log"));
    EXPECT_FALSE(fs::exists(dir_ / "logs" / "lumo.3.log"));
}

TEST_F(LogTest, UnwritableFileFallsBackToTheConsoleWithAWarning) {
    fs::create_directories(dir_);
    // A plain file can't contain anything, so opening a path below it fails whatever rights the
    // test runs with.
    std::ofstream(dir_ / "blocker") << "a file where a folder should be";
    testing::internal::CaptureStderr();
    engine::log::Init({.filePath = dir_ / "blocker" / "lumo.log"});
    spdlog::info("still logging");
    spdlog::default_logger()->flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("cannot write the log file"));
    EXPECT_NE(std::string::npos, err.find("still logging"));
}

}  // namespace
