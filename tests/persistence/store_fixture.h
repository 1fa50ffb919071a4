#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"

namespace lumo::test {

// Each test gets its own empty data folder, so the store opens fresh inside it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DataFolder::SetOverride(tmp_.path());
        engine::PlayerPrefs::Close();
    }
    void TearDown() override {
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    // Drops whatever was not flushed, as a killed process would; the next use reads the disk.
    static void Reopen() { engine::PlayerPrefs::Close(); }

    storage_test::TempFolder tmp_;
};

// Sends the default logger's lines to a string while alive.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::string text() const { return text_.str(); }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::ostringstream text_;
};

}  // namespace lumo::test
