/*
 * Checks where the data folder is placed and how it is created. Resolve only computes a path from
 * the override, XDG_DATA_HOME and HOME, so its cases use paths that need not exist, while the Get
 * tests work under a TempFolder because Get creates what it returns. The override and the
 * environment are shared by the whole process, so the fixture restores them after each test.
 */
#include "engine/storage/data_folder.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::DataFolder;
using storage_test::TempFolder;

// Puts the environment and the override back as they were.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An unset variable is stored as nullopt, apart from one set to an empty string, so that
        // TearDown can unset it again instead of leaving it empty.
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) Put(name, value);
        DataFolder::ClearOverride();
    }
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // The names are bare pointers, which is fine for the string literals in SetUp: they live as
    // long as the program.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DataFolderTest, ResolvesOverrideThenXdgThenHome) {
    struct Case {
        std::optional<std::string> xdg, home, override;
        fs::path expected;
    };
    // XDG_DATA_HOME gains "/lumo" and HOME gains "/.local/share/lumo", but an override is the
    // folder itself with nothing appended. The last case shows that an override is also
    // normalised: "." goes, and "sub/.." cancels out.
    const Case cases[] = {
        {"/x/data", "/h", std::nullopt, "/x/data/lumo"},
        {std::nullopt, "/h", std::nullopt, "/h/.local/share/lumo"},
        {"", "/h", std::nullopt, "/h/.local/share/lumo"},
        {"relative/data", "/h", std::nullopt, "/h/.local/share/lumo"},  // relative XDG values are invalid
        {"/x/data", "/h", "/chosen/dir", "/chosen/dir"},
        {"/x/data", "/h", "/chosen/./sub/../dir", "/chosen/dir"},
    };
    for (const Case& c : cases) {
        Put("XDG_DATA_HOME", c.xdg);
        Put("HOME", c.home);
        if (c.override)
            DataFolder::SetOverride(*c.override);
        else
            DataFolder::ClearOverride();
        EXPECT_EQ(c.expected, DataFolder::Resolve()) << c.xdg.value_or("<unset>") << " " << c.override.value_or("");
    }
}

TEST_F(DataFolderTest, RelativeOverrideIsPinnedToTheCurrentFolder) {
    DataFolder::SetOverride("some/dir");
    EXPECT_EQ(fs::current_path() / "some/dir", DataFolder::Resolve());
    EXPECT_THROW(DataFolder::SetOverride(""), std::invalid_argument);
}

TEST_F(DataFolderTest, GetMakesTheFolderPrivateWithItsParents) {
    TempFolder tmp;
    // Neither "deep" nor "share" exists yet, so Get has to create three levels, and the mode
    // checks cover a parent as well as the last one.
    Put("XDG_DATA_HOME", tmp.path().string() + "/deep/share");
    const fs::path folder = DataFolder::Get();
    EXPECT_EQ(tmp.path() / "deep/share/lumo", folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(0700u, storage_test::Mode(folder));
    EXPECT_EQ(0700u, storage_test::Mode(tmp.path() / "deep"));
    // A second call finds the folder in place and must give the same answer.
    EXPECT_EQ(folder, DataFolder::Get());
}

TEST_F(DataFolderTest, GetNamesTheFolderWhenAFileIsInTheWay) {
    TempFolder tmp;
    storage_test::WriteRaw(tmp / "blocker", "not a folder");
    DataFolder::SetOverride(tmp / "blocker" / "lumo");
    try {
        DataFolder::Get();
        ADD_FAILURE() << "made a folder under a file";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find((tmp / "blocker" / "lumo").string())) << e.what();
        // The comparison goes through std::errc, so it holds for whichever error category carries
        // the code.
        EXPECT_TRUE(e.code() == std::errc::not_a_directory) << e.code();
    }
}

}  // namespace
