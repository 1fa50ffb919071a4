/*
 * Exercises atomic file replacement and folder creation against a real temporary folder. Each test
 * writes through the engine calls, then reads the bytes back and lists the folder, because a
 * leftover temporary shows up only as an extra name in that listing. The failure cases also check
 * that the thrown std::system_error carries the path the caller asked for.
 */
#include "engine/storage/atomic_file.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/storage/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using storage_test::ReadAll;
using storage_test::TempFolder;
using storage_test::WriteRaw;

// Sorted because directory_iterator gives entries in no fixed order, so callers must list the
// expected names alphabetically.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomic, ReplacesTheContentAndLeavesNoTemporary) {
    TempFolder tmp;
    const fs::path song = tmp / "song.mp3";
    // The mode checks below depend on the umask, so it is pinned: 0666 without the bits of 022 is
    // 0644. The umask belongs to the whole process, hence the restore after the writes.
    const mode_t mask = ::umask(022);
    engine::WriteFileAtomic(song, std::string("first version, rather long"));
    // The length is passed because the first byte is NUL; without it the string would be empty.
    // Three escaped bytes and the five of " tail" make 8.
    std::string binary("\0\x01\xff tail", 8);
    engine::WriteFileAtomic(song, binary);
    engine::WriteFileAtomic(tmp / "empty", std::string_view());
    engine::WriteFileAtomic(tmp / "secret", std::string("x"), engine::FileAccess::Private);
    ::umask(mask);

    EXPECT_EQ(binary, ReadAll(song));
    EXPECT_EQ("", ReadAll(tmp / "empty"));
    EXPECT_EQ(0644u, storage_test::Mode(song));
    EXPECT_EQ(0600u, storage_test::Mode(tmp / "secret"));
    EXPECT_EQ((std::vector<std::string>{"empty", "secret", "song.mp3"}), Names(tmp.path()));
}

TEST(WriteFileAtomic, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder tmp;
    struct Case {
        const char* what;
        fs::path target;
        bool skip;
    };
    // The child lets the check at the end see that the blocking folder kept its content.
    fs::create_directories(tmp / "in_the_way" / "child");
    fs::create_directories(tmp / "locked");
    WriteRaw(tmp / "locked" / "cover.jpg", "old cover");
    fs::permissions(tmp / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const Case cases[] = {
        {"a folder in the way", tmp / "in_the_way", false},
        {"a missing folder", tmp / "missing" / "cover.jpg", false},
        // Root writes anywhere, so a read-only folder only fails for other users.
        {"a read-only folder", tmp / "locked" / "cover.jpg", ::geteuid() == 0},
    };
    for (const Case& c : cases) {
        if (c.skip) continue;
        try {
            engine::WriteFileAtomic(c.target, std::string("new bytes"));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::system_error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("'" + c.target.string() + "'")) << e.what();
        }
    }
    // TempFolder gives back rights on its top folder only, so this one must become writable again
    // here or its file could not be removed.
    fs::permissions(tmp / "locked", fs::perms::owner_all);
    EXPECT_EQ((std::vector<std::string>{"in_the_way", "locked"}), Names(tmp.path()));
    EXPECT_EQ((std::vector<std::string>{"child"}), Names(tmp / "in_the_way"));
    EXPECT_EQ((std::vector<std::string>{"cover.jpg"}), Names(tmp / "locked"));
    EXPECT_EQ("old cover", ReadAll(tmp / "locked" / "cover.jpg"));
}

TEST(WriteFileAtomic, ConcurrentWritersEachLandWhole) {
    TempFolder tmp;
    const fs::path target = tmp / "shared.bin";
    std::vector<std::string> contents;
    // Each writer has its own letter and its own size, 65536 to 65541 bytes, so a mixed or
    // shortened file equals none of the six.
    for (int t = 0; t < 6; ++t) contents.push_back(std::string(64 * 1024 + t, static_cast<char>('a' + t)));
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) engine::WriteFileAtomic(target, contents[t]);
        });
    for (auto& w : writers) w.join();

    const std::string result = ReadAll(target);
    EXPECT_NE(contents.end(), std::find(contents.begin(), contents.end(), result)) << "torn file of " << result.size();
    EXPECT_EQ((std::vector<std::string>{"shared.bin"}), Names(tmp.path()));
}

TEST(CreateFolders, MakesMissingParentsAndNamesWhatBlocksIt) {
    TempFolder tmp;
    engine::CreateFolders(tmp / "a/b/c");
    // Repeated on purpose: a folder that is already there is not an error.
    engine::CreateFolders(tmp / "a/b/c");
    EXPECT_TRUE(fs::is_directory(tmp / "a/b/c"));
    WriteRaw(tmp / "file", "x");
    try {
        engine::CreateFolders(tmp / "file/sub");
        ADD_FAILURE() << "made a folder under a file";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find((tmp / "file/sub").string())) << e.what();
    }
}

}  // namespace
