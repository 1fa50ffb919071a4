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
#include "test_helpers.h"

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

}  // namespace lumo::test
