/*
 * Tests the preference store through its static interface, using an SQLite file in a temporary
 * folder. Values are set in memory, reach the file at Save and are read back after a Close and an
 * Open, so most tests follow that path and reopen to prove what is really on disk. Others put
 * damaged, foreign, unreadable or unwritable files in place and check whether the store moves them
 * aside, refuses them or leaves them alone. The last ones make saves fail or end the writing
 * process, and expect the previous whole save to remain.
 */
#include "engine/storage/player_prefs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "engine/storage/data_folder.h"
#include "engine/storage/disk_limits.h"
#include "engine/storage/temp_folder.h"
#include "test_helpers.h"

namespace {
using lumo::test::LogCapture;

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using storage_test::ReadAll;
using storage_test::TempFolder;

// Opens a new store for each test. The store is one per process, so each test has to leave it
// closed with no data folder override. Member order matters: file_ is built from tmp_, so tmp_
// must be declared first.
class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Open(file_); }
    // Several tests have already closed the store when this runs, so Close must accept a store
    // that is not open.
    void TearDown() override {
        PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }
    // Close does not save, so whatever is readable afterwards came from the file.
    void Reopen() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(file_);
    }
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        // Matches by prefix, since the rest of the name differs between copies. The order of the
        // result is whatever the directory gives, so callers with more than one copy sort.
        for (const auto& e : fs::directory_iterator(tmp_.path()))
            if (e.path().filename().string().starts_with("prefs.sqlite.corrupt-")) found.push_back(e.path());
        return found;
    }

    TempFolder tmp_;
    fs::path file_ = tmp_ / "prefs.sqlite";
};

TEST_F(PlayerPrefsTest, SavedValuesSurviveAReopen) {
    // The explicit length keeps the bytes after the embedded NUL. Quotes, a newline and non-ASCII
    // text are there to catch a store that escapes or cuts strings.
    const std::string tricky("{\"name\":\"O'Brien\"}\n\0tail 数据", 30);
    // As a key this would end an SQL literal early if it were pasted into a statement. Reading it
    // back shows that keys are handled as plain data.
    const std::string injection = "x'); DROP TABLE prefs; --";
    PlayerPrefs::SetInt("CORVANE_LANGUAGE_TYPE", std::numeric_limits<std::int32_t>::min());
    PlayerPrefs::SetInt("max", std::numeric_limits<std::int32_t>::max());
    PlayerPrefs::SetFloat("sensitivity", 0.1f);
    PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    // A float without a fraction must still come back as a float and not turn into an integer in
    // the file.
    PlayerPrefs::SetFloat("whole", 3.0f);
    PlayerPrefs::SetString("userData", tricky);
    PlayerPrefs::SetString(injection, "kept");
    PlayerPrefs::SetString("", "empty key");
    PlayerPrefs::Save();
    Reopen();

    EXPECT_EQ(std::numeric_limits<std::int32_t>::min(), PlayerPrefs::GetInt("CORVANE_LANGUAGE_TYPE"));
    EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), PlayerPrefs::GetInt("max"));
    EXPECT_EQ(0.1f, PlayerPrefs::GetFloat("sensitivity"));
    // NaN compares unequal to itself, so isnan is needed. The default of 1.0f makes a missing key
    // fail the check.
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan", 1.0f)));
    EXPECT_EQ(3.0f, PlayerPrefs::GetFloat("whole"));
    EXPECT_EQ(tricky, PlayerPrefs::GetString("userData"));
    EXPECT_EQ("kept", PlayerPrefs::GetString(injection));
    EXPECT_EQ("empty key", PlayerPrefs::GetString(""));
    EXPECT_FALSE(PlayerPrefs::HasKey("musicData"));
    EXPECT_EQ("fallback", PlayerPrefs::GetString("musicData", "fallback"));
    EXPECT_EQ(file_, PlayerPrefs::Path());
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PlayerPrefsTest, ChangesWithoutSaveAreSeenInMemoryButNotOnDisk) {
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::Save();

    // One overwrite, one new key and one deletion, so each kind of pending change is checked both
    // in memory and, after Reopen, as dropped.
    PlayerPrefs::SetInt("kept", 2);
    PlayerPrefs::SetString("new", "n");
    PlayerPrefs::DeleteKey("gone");
    EXPECT_EQ(2, PlayerPrefs::GetInt("kept"));
    EXPECT_TRUE(PlayerPrefs::HasKey("new"));
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    Reopen();

    EXPECT_EQ(1, PlayerPrefs::GetInt("kept"));
    EXPECT_FALSE(PlayerPrefs::HasKey("new"));
    EXPECT_TRUE(PlayerPrefs::HasKey("gone"));
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllReachTheDiskAtSave) {
    for (const char* key : {"userData", "musicData", "CORVANE_LANGUAGE_TYPE", "PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM"})
        PlayerPrefs::SetString(key, "v");
    PlayerPrefs::Save();
    PlayerPrefs::DeleteKey("userData");
    PlayerPrefs::Save();
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("userData"));
    EXPECT_TRUE(PlayerPrefs::HasKey("musicData"));

    // The two calls are order-sensitive: DeleteAll clears what was stored before it, and the save
    // must not apply it over the later set.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("after", 7);  // a set after DeleteAll in the same save survives it
    EXPECT_FALSE(PlayerPrefs::HasKey("musicData"));
    PlayerPrefs::Save();
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("musicData"));
    EXPECT_FALSE(PlayerPrefs::HasKey("PLAYER_PREF_LANGUAGE_FOLLOW_SYSTEM"));
    EXPECT_EQ(7, PlayerPrefs::GetInt("after"));
}

TEST_F(PlayerPrefsTest, ReadingWithAnotherTypeAnswersTheDefault) {
    PlayerPrefs::SetInt("i", 5);
    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetString("s", "12");
    PlayerPrefs::Save();
    Reopen();
    // No conversion takes place, not even from the text "12" to 12. The defaults differ from 0 and
    // from the stored values, so neither a converted value nor a zero can pass for one.
    EXPECT_EQ(-1.0f, PlayerPrefs::GetFloat("i", -1.0f));
    EXPECT_EQ("d", PlayerPrefs::GetString("i", "d"));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("f", -1));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("s", -1));
    EXPECT_EQ(-1.0f, PlayerPrefs::GetFloat("s", -1.0f));
    EXPECT_TRUE(PlayerPrefs::HasKey("i"));

    PlayerPrefs::SetString("i", "now text");  // a set replaces the type as well
    // With no default given, a key of another type reads as 0.
    EXPECT_EQ(0, PlayerPrefs::GetInt("i"));
    EXPECT_EQ("now text", PlayerPrefs::GetString("i"));
}

// Makes an SQLite file with the given statements.
void MakeDatabase(const fs::path& file, const char* sql) {
    // sqlite3_open creates a missing file but opens an existing one as it is, so this serves both
    // to build a new database and to alter a copy of our own.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(PlayerPrefsTest, AnUnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
    // A store of ours with enough rows to span several pages, to be damaged below.
    for (int i = 0; i < 200; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, 'v'));
    PlayerPrefs::Save();
    // Closed before the raw bytes are copied, so the copy is a finished file with no open
    // connection behind it.
    PlayerPrefs::Close();
    const std::string good = ReadAll(file_);
    // The damage below covers bytes 4096 to 8191, so the file must be well beyond that. 200 values
    // of 100 bytes are already 20000 bytes.
    ASSERT_GT(good.size(), 3 * 4096u);

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a few garbage bytes", [&] { storage_test::WriteRaw(file_, "hello"); }},
        {"garbage pages", [&] { storage_test::WriteRaw(file_, std::string(8192, '\x5a')); }},
        {"a damaged page", [&] {
             std::string damaged = good;
             // Leaves the first 4096 bytes alone, so the SQLite header still looks valid and the
             // damage lies further in.
             std::fill(damaged.begin() + 4096, damaged.begin() + 8192, '\xa5');
             storage_test::WriteRaw(file_, damaged);
         }},
        {"another program's database", [&] { MakeDatabase(file_, "CREATE TABLE scores(name TEXT, points INT)"); }},
        {"our table among others", [&] {
             // Starts from the good store and adds a table, so our own rows are intact and only
             // the extra table gives it away.
             storage_test::WriteRaw(file_, good);
             MakeDatabase(file_, "CREATE TABLE extra(x)");
         }},
        {"a value of the wrong type", [&] {
             // The value of key7 stays text while its kind is changed, so the file is sound SQLite
             // and only the content of one row is inconsistent.
             storage_test::WriteRaw(file_, good);
             MakeDatabase(file_, "UPDATE prefs SET kind = 0 WHERE key = 'key7'");
         }},
        {"a folder in the way", [&] { fs::create_directory(file_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the copies of the previous case, so the count of one below belongs to this case.
        // remove_all is needed because a copy can be a folder.
        for (const fs::path& p : AsideFiles()) fs::remove_all(p);
        c.make();
        const bool isFolder = fs::is_directory(file_);
        // A folder has no bytes to compare, so for that case only the move itself is checked.
        const std::string before = isFolder ? "" : ReadAll(file_);

        LogCapture log;
        PlayerPrefs::Open(file_);
        // Several cases still hold readable rows from the good store. None may show through: the
        // new store starts empty, not partly recovered.
        EXPECT_FALSE(PlayerPrefs::HasKey("key0"));

        const std::vector<fs::path> aside = AsideFiles();
        ASSERT_EQ(1u, aside.size());
        EXPECT_EQ(before, isFolder ? "" : ReadAll(aside[0]));
        const std::string line = log.text();
        EXPECT_NE(std::string::npos, line.find("[warning]"));
        // One newline means the whole event takes a single log line, which must name both the
        // original place and the new one.
        EXPECT_EQ(1, std::count(line.begin(), line.end(), '\n')) << line;
        EXPECT_NE(std::string::npos, line.find("'" + file_.string() + "'")) << line;
        EXPECT_NE(std::string::npos, line.find("'" + aside[0].string() + "'")) << line;

        PlayerPrefs::SetInt("fresh", 1);
        PlayerPrefs::Save();
        Reopen();
        EXPECT_EQ(1, PlayerPrefs::GetInt("fresh"));
        PlayerPrefs::Close();
        // The next case must start without a file, or MakeDatabase would add its table to this
        // store and create_directory would find the name taken.
        fs::remove(file_);
    }
}

// Both files are damaged under the same name, so the second copy must get a name of its own
// instead of replacing the first. Their contents differ to show that both survived.
TEST_F(PlayerPrefsTest, ASecondDamagedFileKeepsTheFirstAsideCopy) {
    PlayerPrefs::Close();
    LogCapture log;
    storage_test::WriteRaw(file_, std::string(600, '1'));
    PlayerPrefs::Open(file_);
    PlayerPrefs::Close();
    storage_test::WriteRaw(file_, std::string(600, '2'));
    PlayerPrefs::Open(file_);

    std::vector<std::string> contents;
    for (const fs::path& p : AsideFiles()) contents.push_back(ReadAll(p));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ((std::vector<std::string>{std::string(600, '1'), std::string(600, '2')}), contents);
}

TEST_F(PlayerPrefsTest, OpensInTheDataFolderByDefault) {
    PlayerPrefs::Close();
    engine::DataFolder::SetOverride(tmp_ / "data");
    // There is no Open call from here on: the store has to work out its path and open itself on
    // first use, in a data folder that does not exist yet.
    EXPECT_EQ(tmp_ / "data" / "prefs.sqlite", PlayerPrefs::Path());
    PlayerPrefs::SetInt("x", 1);
    PlayerPrefs::Save();
    EXPECT_TRUE(fs::exists(tmp_ / "data" / "prefs.sqlite"));
}

// A store this process may read but not write is the player's progress all the same: it is read,
// saving fails without touching it, and it is never moved aside. A store it cannot read at all
// fails to open, and stays where it is too. Run in a process of its own as an ordinary user,
// where permissions count (as root they would not).
TEST_F(PlayerPrefsTest, AStoreThatMayNotBeWrittenIsReadAndNeverMovedAside) {
    // In this style the test program is started again for each EXPECT_EXIT and runs this test from
    // its beginning. The child therefore has its own TempFolder and store, and dropping its
    // privileges does not affect the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PlayerPrefs::SetString("userData", R"({"diamondNum":450})");
    PlayerPrefs::SetInt("CORVANE_LANGUAGE_TYPE", 3);
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    const std::string stored = ReadAll(file_);
    struct Case {
        const char* what;
        mode_t fileMode, folderMode;
        bool readable;
    };
    // In the death test's own process; says on stderr what went wrong, exits 0 when nothing did.
    auto check = [&](const Case& c) {
        LogCapture quiet;
        // Must come before the chmod calls: it changes the owner of the tree, and afterwards this
        // process is the owner and may still change the modes.
        storage_test::BecomeUnprivileged(tmp_.path());
        ::chmod(file_.c_str(), c.fileMode);
        ::chmod(tmp_.path().c_str(), c.folderMode);
        std::string failure;
        // Notes an error whose text lacks the store's path, since a player could not tell from it
        // which file to look at.
        auto names = [&](const std::exception& e) {
            if (std::string(e.what()).find(file_.string()) == std::string::npos) failure += "unnamed; ";
        };
        try {
            PlayerPrefs::Open(file_);
            if (!c.readable) failure += "opened; ";
            if (PlayerPrefs::GetString("userData") != R"({"diamondNum":450})" || PlayerPrefs::GetInt("CORVANE_LANGUAGE_TYPE") != 3)
                failure += "values not read; ";
            PlayerPrefs::SetInt("CORVANE_LANGUAGE_TYPE", 4);
            // Save must throw here. Arriving at the line after it is itself the failure.
            try {
                PlayerPrefs::Save();
                failure += "saved; ";
            } catch (const std::runtime_error& e) {
                names(e);
            }
            // A failed save must not roll back memory: the value stays 4, although the file still
            // says 3.
            if (PlayerPrefs::GetInt("CORVANE_LANGUAGE_TYPE") != 4) failure += "change lost in memory; ";
        } catch (const std::runtime_error& e) {
            // For the unreadable file this is the expected way out, so only the missing path
            // counts as a failure there.
            if (c.readable) failure += std::string("not opened: ") + e.what() + "; ";
            names(e);
        }
        // The store is closed and the modes are given back before the comparison, because a file
        // with mode 0000 could not be read for it.
        PlayerPrefs::Close();
        ::chmod(tmp_.path().c_str(), 0700);
        ::chmod(file_.c_str(), 0600);
        if (ReadAll(file_) != stored) failure += "file changed; ";
        if (!AsideFiles().empty()) failure += "moved aside; ";
        std::fputs(failure.c_str(), stderr);
        std::exit(failure.empty() ? 0 : 1);
    };
    // The second case leaves the file itself writable, but SQLite cannot create its journal beside
    // it in a folder with mode 0500, so a save has to fail there too.
    for (const Case& c : {Case{"a read-only file", 0444, 0700, true}, Case{"a read-only folder", 0644, 0500, true},
                          Case{"a file nobody may read", 0000, 0700, false}}) {
        SCOPED_TRACE(c.what);
        // The pattern accepts only empty output, so any text collected in failure appears in the
        // report along with the exit code.
        EXPECT_EXIT(check(c), ::testing::ExitedWithCode(0), "^$");
    }
}

// A command that only reads opens the store so that nothing on disk changes, whatever is there.
TEST_F(PlayerPrefsTest, AReadOnlyOpenMakesNothingAndMovesNothing) {
    PlayerPrefs::SetString("musicData", "[]");
    PlayerPrefs::Save();
    PlayerPrefs::Close();

    PlayerPrefs::OpenReadOnly(file_);
    EXPECT_EQ("[]", PlayerPrefs::GetString("musicData"));
    EXPECT_TRUE(PlayerPrefs::FileExists());
    PlayerPrefs::Save();  // nothing changed: nothing to write
    PlayerPrefs::SetString("musicData", "[1]");
    // The change is accepted in memory and refused only at Save. The type is logic_error because
    // saving a store opened for reading is a mistake of the caller, unlike the runtime_error of a
    // failing disk.
    EXPECT_THROW(PlayerPrefs::Save(), std::logic_error);
    PlayerPrefs::Close();
    PlayerPrefs::Open(file_);
    EXPECT_EQ("[]", PlayerPrefs::GetString("musicData"));
    PlayerPrefs::Close();

    // A missing store is not an error for a reader: it acts as an empty one, and not even its
    // parent folders are made.
    const fs::path missing = tmp_ / "no" / "such" / "folder" / "prefs.sqlite";
    PlayerPrefs::OpenReadOnly(missing);
    EXPECT_FALSE(PlayerPrefs::HasKey("musicData"));
    EXPECT_FALSE(PlayerPrefs::FileExists());
    EXPECT_EQ(missing, PlayerPrefs::Path());
    PlayerPrefs::Close();
    EXPECT_FALSE(fs::exists(tmp_ / "no"));

    // A normal Open would move this file aside and start empty. The read-only one has to throw and
    // leave the bytes where they are.
    storage_test::WriteRaw(file_, std::string(8192, '\x5a'));
    try {
        PlayerPrefs::OpenReadOnly(file_);
        ADD_FAILURE() << "a damaged store opened";
    } catch (const engine::StoreUnusable& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find(file_.string())) << e.what();
    }
    EXPECT_EQ(std::string(8192, '\x5a'), ReadAll(file_));
    EXPECT_TRUE(AsideFiles().empty());
}

// A full disk refuses the save: the store on disk keeps its last whole save, the changes wait in
// memory, and the next save that the disk takes writes them all.
TEST_F(PlayerPrefsTest, AFullDiskKeepsTheLastWholeSave) {
    PlayerPrefs::SetString("userData", "before");
    PlayerPrefs::Save();
    const std::string before = ReadAll(file_);
    {
        // With a limit of 0 bytes a write to a file fails at any offset, so the save cannot get
        // through by reusing space it already has. The limit ends with this block, before the
        // later save.
        storage_test::FileSizeLimit full(0);
        PlayerPrefs::SetString("userData", "after");
        PlayerPrefs::SetString("musicData", std::string(20000, 'm'));  // needs new pages
        try {
            PlayerPrefs::Save();
            ADD_FAILURE() << "saved on a full disk";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("cannot save preferences to '" + file_.string()))
                << e.what();
        }
        EXPECT_EQ("after", PlayerPrefs::GetString("userData"));
    }
    EXPECT_EQ(before, ReadAll(file_));
    // A journal left behind would be rolled back by the next process to open the store, so the
    // failed save has to clean up after itself.
    EXPECT_FALSE(fs::exists(file_.string() + "-journal"));
    {
        // Reads with SQLite directly, because PlayerPrefs would answer from memory, where the
        // value is already "after".
        sqlite3* db = nullptr;  // what another process would read now
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key='userData'", -1, &s, nullptr));
        ASSERT_EQ(SQLITE_ROW, sqlite3_step(s));
        EXPECT_STREQ("before", reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }

    // Adds a third change after the failed save. The next Save must write it together with the two
    // that were waiting.
    PlayerPrefs::SetInt("later", 1);
    PlayerPrefs::Save();
    Reopen();
    EXPECT_EQ("after", PlayerPrefs::GetString("userData"));
    EXPECT_EQ(std::string(20000, 'm'), PlayerPrefs::GetString("musicData"));
    EXPECT_EQ(1, PlayerPrefs::GetInt("later"));
    EXPECT_TRUE(AsideFiles().empty());
}

// Depends on the counter alone, so the parent can recompute what the child must have stored with
// it. The unsigned product may wrap, which is well defined, and the shift keeps its upper 47 bits.
std::string Checksum(std::int32_t counter) {
    return std::to_string((static_cast<std::uint64_t>(counter) * 0x9E3779B97F4A7C15ull) >> 17);
}

// A writer killed at random moments: every reopen must find one whole save, never part of one.
TEST_F(PlayerPrefsTest, AKillAtAnyMomentLeavesOneWholeSave) {
    // The fixed seed gives the same series of delays, 0 to 6000 microseconds, in each run, though
    // the timing of the processes still varies.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 6000);
    std::int32_t last = 0;
    for (int round = 0; round < 60; ++round) {
        // Closed before the fork, because an SQLite connection must not be carried into a child
        // process. In the first round this closes the store that SetUp opened.
        PlayerPrefs::Close();
        int ready[2];
        ASSERT_EQ(0, ::pipe(ready));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::alarm(20);  // never outlive a test run that lost track of us
            try {
                PlayerPrefs::Open(file_);
                // Continues from the stored counter, so the numbers go on rising from round to
                // round.
                std::int32_t n = PlayerPrefs::GetInt("counter");
                // Tell the parent about every save without ever waiting on it, so the kill can
                // land inside a save.
                ::fcntl(ready[1], F_SETFL, O_NONBLOCK);
                const char byte = 1;
                for (;;) {
                    ++n;
                    // Counter, checksum and payload all change in one save. A file holding part of
                    // a save would therefore have values that do not match each other.
                    PlayerPrefs::SetInt("counter", n);
                    PlayerPrefs::SetString("checksum", Checksum(n));
                    // Enough bytes that a save spans several pages.
                    PlayerPrefs::SetString("payload", std::string(9000, static_cast<char>('a' + n % 26)));
                    PlayerPrefs::Save();
                    [[maybe_unused]] auto ignored = ::write(ready[1], &byte, 1);
                }
            } catch (...) {
                ::_exit(4);
            }
        }
        ::close(ready[1]);
        // The parent has closed its own write end, so if the child ends before its first save the
        // read returns 0 and the assertion fails, instead of waiting for ever.
        char byte = 0;
        // Wait for one whole save each round, however slow the machine, then kill at a random moment.
        ASSERT_EQ(1, ::read(ready[0], &byte, 1)) << "writer failed to save";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayMicros(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);

        // Opened only after waitpid, when the child and its file locks are gone.
        PlayerPrefs::Open(file_);
        const std::int32_t counter = PlayerPrefs::GetInt("counter");
        // The checksum and the payload must both belong to the stored counter. A counter of 27,
        // for example, needs 9000 times 'b', since 27 % 26 is 1. A counter of 0 would mean no save
        // yet, hence the empty text.
        ASSERT_EQ(counter == 0 ? "" : Checksum(counter), PlayerPrefs::GetString("checksum")) << "round " << round;
        if (counter > 0) {
            ASSERT_EQ(std::string(9000, static_cast<char>('a' + counter % 26)), PlayerPrefs::GetString("payload"));
        }
        // A smaller counter would mean that a save found in an earlier round has been lost.
        ASSERT_GE(counter, last) << "round " << round;
        last = counter;
    }
    // Each of the 60 rounds waits for at least one save, and each save adds 1 to the counter.
    EXPECT_GE(last, 60) << "every round saves at least once";
    EXPECT_TRUE(AsideFiles().empty());
}

}  // namespace
