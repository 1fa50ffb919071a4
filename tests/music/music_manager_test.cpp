#include "music/music_manager.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <mutex>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include "engine/image/texture.h"
#include "engine/storage/player_prefs.h"
#include "engine/time/time.h"
#include "framework/core/event_center.h"
#include "framework/core/event_listener.h"
#include "music/music_fixture.h"
#include "persistence/storage_util.h"
#include "shared/game_config.h"
#include "shared/global_manager.h"
#include "test_helpers.h"

namespace {

using lumo::GlobalManager;
using lumo::MusicData;
using lumo::MusicManager;
using lumo::MusicTableName;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The trailing slash matters because relative addresses are resolved against this: "cover.jpg"
// becomes the header followed by "cover.jpg".
const std::string kFixtureHeader = std::string("file://") + LUMO_FIXTURES + "/music/";

std::vector<std::string> Ids(const lumo::MusicList& list) {
    std::vector<std::string> ids;
    for (const auto& item : list) ids.push_back(item->musicId);
    return ids;
}

// The progress records as stored, read the way a new process would.
std::vector<MusicData> StoredRecords() {
    engine::PlayerPrefs::Close();
    std::vector<MusicData> stored;
    // A bad status is recorded without ending the test, and the caller still receives whatever was
    // parsed.
    EXPECT_EQ(lumo::StorageUtil::ParseRecord(lumo::StorageUtil::GetlocalStorage("musicData"), stored),
              lumo::RecordStatus::Loaded);
    return stored;
}

class MusicManagerTest : public lumo::test::MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        // Closed after the base class has redirected the data folder, so a store left open earlier
        // is not carried into this test.
        engine::PlayerPrefs::Close();
        lumo::GameConfig::SetHeader(kFixtureHeader);
    }
    void TearDown() override {
        lumo::GameConfig::SetHeader(std::nullopt);
        // Closed while the folder override still stands, since the base TearDown() removes it.
        engine::PlayerPrefs::Close();
        MusicTest::TearDown();
    }

    // Start-up as the game does it: design-table lists first, then the catalogue.
    MusicManager& Load(std::vector<std::string> unlocked = {}, std::vector<std::string> top = {}) {
        // The order swaps here: Load() takes the unlocked ids first, FillMusicLists() the top list
        // first.
        GlobalManager::Instance().FillMusicLists(top, unlocked);
        lumo::test::LogCapture quiet;  // the fixture's hostile row is logged
        // Await() takes the task by reference, so it needs a named variable.
        auto init = MusicManager::Instance().Initialize();
        Await(init);
        return MusicManager::Instance();
    }
    // A fresh process reading what the last one stored.
    MusicManager& Restart(std::vector<std::string> unlocked = {}) {
        // Both managers are ended so that nothing held in memory can stand in for stored data.
        // Tests go on with the returned reference, not the one they had before.
        services().End<MusicManager>();
        services().End<GlobalManager>();
        engine::PlayerPrefs::Close();
        return Load(std::move(unlocked));
    }
};

TEST_F(MusicManagerTest, CatalogueJoinsTheTableWithStoredProgress) {
    // Each record sets up one case: "a" is stored as locked although it is free, "d" appears twice
    // and carries an old recommendation, and "gone" has no row in the table.
    lumo::StorageUtil::SetlocalStorage("musicData", lumo::Json::parse(R"([
        {"musicId": "a", "isUnlock": false, "bestScore": 10},
        {"musicId": "d", "bestScore": 70, "isRecommend": true},
        {"musicId": "d", "bestScore": 1},
        {"musicId": "gone", "isUnlock": true}
    ])"));
    lumo::test::LogCapture log;
    MusicManager::Instance().SetLikeMusic("a", true);  // too early: must not overwrite what is stored
    GlobalManager::Instance().FillMusicLists({}, {"e"});
    auto init = MusicManager::Instance().Initialize();
    Await(init);
    auto& mm = MusicManager::Instance();
    EXPECT_TRUE(mm.AutoPlayMusic);

    // The hostile row is refused and named; every other song stays, in table order.
    EXPECT_THAT(log.text(), HasSubstr("\"../evil\""));
    EXPECT_THAT(Ids(*mm.DownloadMusicTable()), ElementsAre("a", "b", "c", "d", "e", "f"));
    EXPECT_THAT(Ids(mm.GetMusicTableByName(MusicTableName::myMusicTable)), ElementsAre("a", "b", "c", "e"))
        << "free songs and listed songs are unlocked, a stored lock notwithstanding";
    // The hot songs are a, d and f. The locked d and f come first, then a, which is free.
    EXPECT_THAT(Ids(mm.GetMusicTableByName(MusicTableName::hotMusicTable)), ElementsAre("d", "f", "a"));

    const auto& d = *mm.GetMusicItemById("d").musicData;
    EXPECT_EQ(d.bestScore, 70) << "the first stored record of a song wins";
    EXPECT_FALSE(d.isRecommend) << "recommendations start afresh";
    EXPECT_EQ(mm.GetMusicItemById("a").musicData->bestScore, 10);
    EXPECT_FALSE(mm.GetMusicItemById("a").musicData->isLike);
    // This compares pointers, not contents. If a row held its own copy, a change made through one
    // view would not show in the other.
    for (std::size_t i = 0; i < mm.AllMusicData().size(); ++i)
        EXPECT_EQ(mm.AllMusicData()[i], (*mm.DownloadMusicTable())[i]->musicData) << "one record, two views";

    // Addresses: relative ones resolved against the content server, full ones kept.
    const auto& a = mm.GetMusicItemById("a");
    EXPECT_EQ(a.coverFile, kFixtureHeader + "cover.jpg");
    // The address lies beside the music folder rather than under it, so the row's reference climbs
    // one level from the header.
    EXPECT_EQ(a.musicFile, std::string("file://") + LUMO_FIXTURES + "/audio/sine_440hz_1s.mp3");
    EXPECT_EQ(a.json_LUMO, kFixtureHeader + "Charts/a.json");
    EXPECT_FLOAT_EQ(a.ex_listen, 0.25f);
    EXPECT_EQ(mm.GetMusicItemById("d").musicFile, "https://cdn.example/songs/d.mp3");

    // The next save keeps exactly the table's songs: nothing for the hostile row or the lost song.
    mm.SetLikeMusic("b", true);
    // Liking one song writes the whole record list, which is what makes the dropped "gone" record
    // visible here.
    std::vector<std::string> stored;
    for (const auto& r : StoredRecords()) stored.push_back(r.musicId);
    EXPECT_THAT(stored, ElementsAre("a", "b", "c", "d", "e", "f"));
    // Building the catalogue downloads no songs.
    EXPECT_THAT(MusicFiles(), ::testing::IsEmpty());
}

TEST_F(MusicManagerTest, ListsSortLockedOrLikedSongsFirst) {
    // Only "e" is added to the free songs a, b and c, leaving d and f locked. In the top list f is
    // at 0, b at 2 and d at 3, so the locked part is f, d and the unlocked part b, then a, c, e.
    // The "x" has no row and is passed over.
    auto& mm = Load({"e"}, {"f", "x", "b", "d"});
    // Locked by their place in the top list, then unlocked the same way; the rest keep table order.
    EXPECT_THAT(Ids(mm.GetMusicTableByName(MusicTableName::allMusicTable)), ElementsAre("f", "d", "b", "a", "c", "e"));
    mm.SetLikeMusic("c", true);
    mm.SetLikeMusic("e", true);
    // The liked c and e come first in table order, whichever was liked first; a and b follow.
    EXPECT_THAT(Ids(mm.GetMusicTableByName(MusicTableName::myMusicTable)), ElementsAre("c", "e", "a", "b"));
    // Once unlocked, f moves behind the locked d in the hot list and joins the player's own songs
    // at the end.
    mm.UnlockMusic("f");
    EXPECT_THAT(Ids(mm.GetMusicTableByName(MusicTableName::hotMusicTable)), ElementsAre("d", "a", "f"));
    EXPECT_THAT(Ids(mm.GetMusicTableByName(MusicTableName::myMusicTable)), ElementsAre("c", "e", "a", "b", "f"));

    try {
        // The cast makes a value that names no list, so the lookup must throw rather than return
        // some default.
        mm.GetMusicTableByName(static_cast<MusicTableName>(3));
        ADD_FAILURE() << "an unknown list was handed out";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "没有找到音乐列表");
    }
}

TEST_F(MusicManagerTest, UnknownSongIsNamedInTheFailure) {
    auto& mm = Load();
    try {
        mm.GetMusicItemById("zz");
        ADD_FAILURE() << "an unknown song was found";
    } catch (const std::exception& e) {
        // The message is compared exactly, including the four spaces before the id.
        EXPECT_STREQ(e.what(), "没有找到音乐    zz");
    }
    EXPECT_THROW(mm.GetMusicItemById("../evil"), std::exception) << "the refused row is not in the catalogue";
    auto play = mm.PlayMusic("zz");
    // No engine step runs in between, so the task must already have failed inside the call. The
    // exception stays in it until Get().
    ASSERT_TRUE(play.done());
    EXPECT_THROW(play.Get(), std::exception);
}

TEST_F(MusicManagerTest, RecommendationsTakeTurnsAndStartOverWhenAllHadOne) {
    auto& mm = Load();
    // Calling GetSettlementMusic() changes state: it marks the first song of the list it returns,
    // so each call moves the cycle on.
    auto firstOf = [&](bool unlocked) {
        const auto list = mm.GetSettlementMusic(unlocked);
        return list.empty() ? std::string("(none)") : list.front();
    };
    std::vector<std::string> firsts;
    for (int i = 0; i < 4; ++i) firsts.push_back(firstOf(true));
    // With no extra unlocks the pool is a, b, c. Three calls mark all three; the fourth finds none
    // left, clears the marks and begins again with a.
    EXPECT_THAT(firsts, ElementsAre("a", "b", "c", "a"));
    EXPECT_THAT(mm.GetSettlementMusic(true), ElementsAre("b", "c")) << "a has had its turn this cycle";

    firsts.clear();
    for (int i = 0; i < 4; ++i) firsts.push_back(firstOf(false));
    // Locked songs run through a cycle of their own, unaffected by the calls above.
    EXPECT_THAT(firsts, ElementsAre("d", "e", "f", "d"));
    // Records are stored in table order, so index 3 is d, the song marked by the last call.
    EXPECT_TRUE(StoredRecords()[3].isRecommend) << "the mark is stored";
}

TEST_F(MusicManagerTest, RecommendationsPreferUnplayedThenUnfinishedThenFewerStars) {
    auto& mm = Load({"e"});
    mm.UnlockMusic("d");  // unlocked, never played
    auto set = [&](const char* id, bool played, bool finished, int stars) {
        // Works on a copy, so the change reaches the catalogue through SetMusicData() and not
        // through the shared record.
        MusicData data = *mm.GetMusicItemById(id).musicData;
        data.isPlayed = played;
        data.isFinish = finished;
        data.starNum = stars;
        mm.SetMusicData(data);
    };
    set("a", true, true, 3);
    set("b", true, true, 2);
    set("c", true, false, 0);
    set("e", true, true, 0);  // completed without a star: no group takes it
    // d has not been played, c is unfinished, and then b with 2 stars precedes a with 3. f is
    // missing because it is still locked.
    EXPECT_THAT(mm.GetSettlementMusic(true), ElementsAre("d", "c", "b", "a"));
    // The mark goes to d, the head of the list.
    EXPECT_TRUE(mm.GetMusicItemById("d").musicData->isRecommend);
}

TEST_F(MusicManagerTest, UnlocksLikesAndProgressAreStoredAtOnce) {
    auto& mm = Load();
    mm.UnlockMusic("f");
    mm.SetLikeMusic("a", true);
    // A copy again, so the catalogue keeps the old values until SetMusicData() is called.
    MusicData best = *mm.GetMusicItemById("b").musicData;
    best.starNum = 4;
    best.bestScore = 900;
    best.isPlayed = best.isFinish = true;
    mm.SetMusicData(best);
    EXPECT_EQ(*mm.GetMusicItemById("b").musicData, best) << "the row sees the new progress";

    const auto stored = StoredRecords();
    // Fatal on purpose: the lines below index up to 5.
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_TRUE(stored[0].isLike);
    EXPECT_EQ(stored[1], best);
    EXPECT_TRUE(stored[5].isUnlock);

    auto& next = Restart();
    // Restart() is given no unlocked ids, so f can be here only because its unlock was stored.
    EXPECT_THAT(Ids(next.GetMusicTableByName(MusicTableName::myMusicTable)), ElementsAre("a", "b", "c", "f"));
    EXPECT_EQ(*next.GetMusicItemById("b").musicData, best);
    EXPECT_TRUE(next.GetMusicItemById("a").musicData->isLike);
    next.SetLikeMusic("a", false);
    EXPECT_FALSE(StoredRecords()[0].isLike);
}

// Records when each retry is announced, on the engine's clock.
class RetrySink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<double> times;

protected:
    // The base class holds its mutex while calling this, so times needs no lock of its own. The
    // payload is not zero-terminated, so the view is built with its size, and other messages are
    // ignored.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (std::string_view(msg.payload.data(), msg.payload.size()) == "重新加载歌单!")
            times.push_back(engine::Time::realtimeSinceStartup());
    }
    void flush_() override {}
};

TEST_F(MusicManagerTest, TableFetchRetriesWithAGrowingDelayUntilATableArrives) {
    lumo::GameConfig::SetHeader("file:///nonexistent/lumo/");
    auto sink = std::make_shared<RetrySink>();
    // The default logger is global, so the old one is kept and put back for later tests.
    const auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("retries", sink));
    auto init = MusicManager::Instance().Initialize();
    // Runs 100 engine seconds in steps of 10 ms, enough for nine failed tries.
    eng().RunFor(100.0, 0.01);
    EXPECT_FALSE(init.done());
    EXPECT_TRUE(MusicManager::Instance().AllMusicData().empty());
    EXPECT_TRUE(MusicManager::Instance().offline());

    lumo::GameConfig::SetHeader(kFixtureHeader);  // the server is back
    // The last failure was at about 91.5 s and the wait is 30 s, so the next try comes at about
    // 121.5 s. Running on to 131 s covers it.
    eng().RunFor(31.0, 0.01);
    // Restored before the ASSERT below, which would leave the function on failure.
    spdlog::set_default_logger(previous);
    ASSERT_TRUE(init.done());
    init.Get();
    EXPECT_FALSE(MusicManager::Instance().offline());
    EXPECT_THAT(Ids(*MusicManager::Instance().DownloadMusicTable()), ElementsAre("a", "b", "c", "d", "e", "f"));

    // Failures at about 0, 0.5, 1.5, 3.5, 7.5, 15.5, 31.5, 61.5, 91.5; the next try succeeds.
    const std::array<double, 8> expected = {0.5, 1, 2, 4, 8, 16, 30, 30};
    // Nine announcements make eight gaps.
    ASSERT_EQ(sink->times.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(sink->times[i + 1] - sink->times[i], expected[i], 0.05) << "wait " << i;
}

// Serves the fixture table over http on one loopback port, which it keeps across a stop and a
// start, as a content server that goes away and comes back.
class TableServer {
public:
    // The table is read once into memory, so it survives each server object that Stop() discards.
    TableServer() : table_(storage_test::ReadAll(std::string(LUMO_FIXTURES) + "/music/Game/Dovrelin/MusicTable/musicTable_1.json")) {
        Start();
    }
    ~TableServer() { Stop(); }
    void Start() {
        server_ = std::make_unique<httplib::Server>();
        server_->set_keep_alive_max_count(1);
        server_->Get("/Game/Dovrelin/MusicTable/musicTable_1.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(table_, "application/json");
        });
        // The first start takes any free port. Later ones ask for the same port, because addresses
        // already handed out, and the saved table copy, refer to it.
        if (port_ == 0)
            port_ = server_->bind_to_any_port("127.0.0.1");
        else if (!server_->bind_to_port("127.0.0.1", port_))
            throw std::runtime_error("the table server cannot listen again");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Waits until stop() would take effect, as SongServer does.
        for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        // Makes a second call harmless: the destructor runs after a test has stopped the server
        // itself, and joining a thread twice would throw.
        if (!server_) return;
        server_->stop();
        thread_.join();
        server_.reset();
    }
    std::string Header() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    std::string table_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// The last table that arrived is kept; with the server gone the next start builds the catalogue
// from it at once (with the stored progress) and says it is offline, keeps asking in the
// background, and says so again when the server is back. A copy of another address is not used.
TEST_F(MusicManagerTest, WithTheServerGoneTheCatalogueStartsFromTheLastTableAndTheFetchGoesOn) {
    TableServer server;
    lumo::GameConfig::SetHeader(server.Header());
    MusicManager& online = Load();
    EXPECT_FALSE(online.offline());
    online.SetLikeMusic("c", true);
    // The table copy is written in the background, so the test waits for it before looking for the
    // file and stopping the server.
    lumo::DownloadManager::Instance().WaitForLocalCopies();
    ASSERT_TRUE(std::filesystem::exists(lumo::DownloadManager::TableCopyPath(MusicManager::kTableCopyName)));

    server.Stop();
    engine::Services::Instance().End<MusicManager>();
    // Forces the next start to read the like for "c" from storage.
    engine::PlayerPrefs::Close();
    std::vector<bool> told;
    // Set on the new instance before Load(), so the announcement made during start-up is heard
    // too. The callback refers to the local told; this instance is ended further down, while told
    // still exists.
    MusicManager::Instance().OnOfflineChanged = [&](bool offline) { told.push_back(offline); };
    // Load() awaits Initialize(), so its return already shows that start-up did not wait for the
    // server.
    MusicManager& offline = Load();
    EXPECT_TRUE(offline.offline());
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_THAT(Ids(*offline.DownloadMusicTable()), ElementsAre("a", "b", "c", "d", "e", "f"));
    EXPECT_TRUE(offline.GetMusicItemById("c").musicData->isLike) << "with the stored progress";
    EXPECT_EQ(offline.GetMusicItemById("b").musicFile, server.Header() + "audio/sine_440hz_1s.mp3");

    server.Start();
    // The fetch pauses between tries, so the server's return is noticed only at the next one.
    EXPECT_TRUE(StepUntil([&] { return !offline.offline(); }, std::chrono::seconds(10)));
    // One call per change: the failed tries in between announce nothing further.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // Another content server: the copy is not its table, and start-up waits for it as before.
    server.Stop();
    engine::Services::Instance().End<MusicManager>();
    // Nothing is expected to listen on this port, so connections are refused.
    lumo::GameConfig::SetHeader("http://127.0.0.1:1/");
    lumo::test::LogCapture quiet;
    auto init = MusicManager::Instance().Initialize();
    eng().RunFor(2.0, 0.01);
    EXPECT_FALSE(init.done());
    EXPECT_TRUE(MusicManager::Instance().offline());
}

TEST_F(MusicManagerTest, TableThatIsNotATableFailsStartUp) {
    // The second case is well-formed JSON whose number exceeds a double, which the parser reports
    // as a range error rather than a syntax error. In the last one the only row is bad, so the
    // whole table fails; further down, bad rows beside a good one are merely left out.
    struct Case {
        std::string text, message;
    } cases[] = {
        {"[{\"musicId\": \"a\"", "is not JSON"},
        {"[{\"musicId\": \"a\", \"ex_listen\": 1e400}]", "is not JSON: [json.exception.out_of_range.406] number overflow"},
        {"{\"musicId\": \"a\"}", "an object, not an array"},
        {"[{\"musicId\": \"a\", \"unlockCost\": \"free\"}]", "row 0"},
    };
    for (const auto& c : cases) {
        try {
            // The third argument is the name that failures and log lines give the table.
            MusicManager::ParseMusicTable(c.text, kFixtureHeader, "the table");
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("music table the table")) << c.text;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
        }
    }
    // At start-up such a table fails the catalogue at once instead of being fetched again.
    storage_test::TempFolder server;
    std::filesystem::create_directories(server.path() / "Game/Dovrelin/MusicTable");
    // Written at the path Initialize() appends to the header, so it is fetched like any real
    // table.
    storage_test::WriteRaw(server.path() / "Game/Dovrelin/MusicTable/musicTable_1.json", cases[1].text);
    lumo::GameConfig::SetHeader("file://" + server.path().string() + "/");
    auto init = MusicManager::Instance().Initialize();
    // The task finishing with an error is the point: a retry would keep it unfinished, as in the
    // test of the growing delay.
    ASSERT_TRUE(StepUntil([&] { return init.done(); }));
    EXPECT_THROW(init.Get(), std::runtime_error);
    EXPECT_FALSE(MusicManager::Instance().DownloadMusicTable());

    // A null result, unlike an exception, means that nothing usable has arrived yet.
    EXPECT_FALSE(MusicManager::ParseMusicTable("null", kFixtureHeader, "t")) << "no table yet: fetched again";
    EXPECT_FALSE(MusicManager::ParseMusicTable(" \n", kFixtureHeader, "t"));

    // A row of the wrong shape costs only that song, with its index and reason in the log.
    {
        lumo::test::LogCapture log;
        // Rows count from 0 and refused ones keep their place: "ok" is row 1, so the bare 5 is row
        // 2 and the null row 3. The last cost, 9999999999, exceeds the 32-bit maximum of
        // 2147483647.
        const auto table = MusicManager::ParseMusicTable(
            R"([{"musicId": "a", "unlockCost": "abc"}, {"musicId": "ok"}, 5, null, {"musicId": "b", "ex_listen": "x"},
                {"musicId": 7}, {"musicId": "c", "unlockCost": 9999999999}])",
            kFixtureHeader, "the table");
        ASSERT_TRUE(table);
        EXPECT_THAT(Ids(*table), ElementsAre("ok"));
        const std::string lines = log.text();
        for (const char* reason : {"row 0: \"unlockCost\" holds a string, not an integer", "row 2: a music table row holds an integer",
                                   "row 3: a music table row holds null", "row 4: \"ex_listen\" holds a string",
                                   "row 5: \"musicId\" holds an integer", "row 6: \"unlockCost\" is out of the 32-bit"})
            EXPECT_THAT(lines, HasSubstr(std::string("music table the table, ") + reason)) << lines;
    }
    // Song ids become file names, such as "a.mp3" in the Music folder, so separators, dot names
    // and control characters are refused. The explicit length 3 keeps the zero byte inside the
    // string.
    const std::string hostile[] = {"", ".", "..", "a/b", "..\\up", std::string("a\0b", 3), "tab\there", "del\x7f"};
    for (const auto& id : hostile) {
        lumo::test::LogCapture log;
        // Building the text with dump() escapes the zero byte, the tab and the backslash, so the
        // JSON parses and the refusal comes from the id check.
        const auto table = MusicManager::ParseMusicTable(
            lumo::Json::array({{{"musicId", id}}, {{"musicId", "ok"}}}).dump(), kFixtureHeader, "t");
        ASSERT_TRUE(table);
        EXPECT_THAT(Ids(*table), ElementsAre("ok")) << id;
        EXPECT_THAT(log.text(), HasSubstr("left out")) << id;
    }
    // The player's own songs have identifiers of their own: a server row using one (in any
    // case) could stand in for a song of the library, so it is left out.
    for (const std::string id : {"own_0123456789abcdef", "OWN_x", "own_"}) {
        lumo::test::LogCapture log;
        const auto table = MusicManager::ParseMusicTable(
            lumo::Json::array({{{"musicId", id}}, {{"musicId", "ok"}}, {{"musicId", "owner"}}}).dump(), kFixtureHeader, "t");
        ASSERT_TRUE(table);
        // "owner" stays because it lacks the underscore: the reserved prefix is "own_", matched
        // without regard to case.
        EXPECT_THAT(Ids(*table), ElementsAre("ok", "owner")) << id;
        EXPECT_THAT(log.text(), HasSubstr("which only the player's own songs use; the song is left out")) << id;
    }
}

TEST_F(MusicManagerTest, RelativeAddressesResolveAgainstTheContentServer) {
    // From /lumo/ the reference "../../../a.mp3" can climb one level; the extra steps are dropped,
    // giving /a.mp3. Dots after the "?" are left alone, "//mirror.example" takes the scheme from
    // the base, and an empty reference stays empty instead of becoming the folder's address.
    struct Case {
        const char* base;
        const char* reference;
        const char* address;
    } cases[] = {
        {"https://cdn.example/lumo/", "Songs/a.mp3", "https://cdn.example/lumo/Songs/a.mp3"},
        {"https://cdn.example/lumo/", "./Songs/../Covers/a.jpg", "https://cdn.example/lumo/Covers/a.jpg"},
        {"https://cdn.example/lumo/", "../shared/a.mp3", "https://cdn.example/shared/a.mp3"},
        {"https://cdn.example/lumo/", "../../../a.mp3", "https://cdn.example/a.mp3"},
        {"https://cdn.example/lumo/", "/root/a.json?v=2", "https://cdn.example/root/a.json?v=2"},
        {"https://cdn.example/lumo/", "//mirror.example/a.mp3", "https://mirror.example/a.mp3"},
        {"https://cdn.example/lumo/", "http://other.example/a.mp3", "http://other.example/a.mp3"},
        {"https://cdn.example:8443/lumo/", "a.mp3?x=../y", "https://cdn.example:8443/lumo/a.mp3?x=../y"},
        {"file:///srv/content/", "Songs/a.mp3", "file:///srv/content/Songs/a.mp3"},
        {"https://cdn.example/lumo/", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicManager::ResolveAddress(c.base, c.reference), c.address) << c.base << " + " << c.reference;
}

// A table from a server may not send the game to local files: a row whose audio, chart or cover
// is a file:// address (or of any scheme the web client does not fetch) is left out with a reason
// naming the song and the address. A local table may name local files and servers alike.
TEST_F(MusicManagerTest, ATableFromAServerNamesOnlyServerAddresses) {
    struct Case {
        const char* base;
        const char* column;
        const char* address;
        bool kept;
    } cases[] = {
        {"http://cdn.example/lumo/", "musicFile", "file:///home/me/Music/song.mp3", false},
        {"https://cdn.example/lumo/", "json_LUMO", "FILE:///etc/passwd", false},
        {"http://cdn.example/lumo/", "coverFile", "file://localhost/home/me/a.jpg", false},
        {"http://cdn.example/lumo/", "musicFile", "ftp://cdn.example/a.mp3", false},
        {"file:///srv/content/", "json_LUMO", "data:application/json,{}", false},
        {"http://cdn.example/lumo/", "musicFile", "https://mirror.example/a.mp3", true},
        {"https://cdn.example/lumo/", "coverFile", "HTTP://mirror.example/a.jpg", true},
        {"http://cdn.example/lumo/", "json_LUMO", "../Chart/a.json", true},
        {"file:///srv/content/", "musicFile", "file:///home/me/Music/song.mp3", true},
        {"file:///srv/content/", "coverFile", "https://cdn.example/a.jpg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " names " + c.column + " " + c.address);
        // All three columns start out acceptable and one is replaced, so a refusal can come only
        // from the column under test.
        lumo::Json row = {{"musicId", "s1"}, {"musicFile", "a.mp3"}, {"json_LUMO", "a.json"}, {"coverFile", "a.jpg"}};
        row[c.column] = c.address;
        lumo::test::LogCapture log;
        const auto table =
            MusicManager::ParseMusicTable(lumo::Json::array({row, {{"musicId", "s2"}}}).dump(), c.base, "T");
        ASSERT_TRUE(table);
        if (c.kept) {
            EXPECT_THAT(Ids(*table), ElementsAre("s1", "s2"));
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_THAT(Ids(*table), ElementsAre("s2")) << "only the row with the refused address goes";
            // The log quotes the address as the row spells it, so "FILE:" is not lowered to
            // "file:".
            EXPECT_THAT(log.text(), HasSubstr("music table T, row 0 (song \"s1\"): " + std::string(c.column) + " \"" +
                                              c.address + "\" is refused"));
            EXPECT_THAT(log.text(), HasSubstr("left out"));
        }
    }
}

class InformListener final : public framework::IHandleEvent {
public:
    std::vector<std::string> informed;
    std::span<const framework::EventID> EventList() const override { return events_; }
    void HandleEvent(framework::EventID, const framework::EventData& data) override {
        // An event without a string is recorded as "(none)", so it still shows up in the
        // comparison.
        informed.emplace_back(data.AsString().value_or("(none)"));
    }

private:
    // EventList() returns a span, which owns nothing, so the array must outlive the call; static
    // storage ensures that.
    static constexpr std::array<framework::EventID, 1> events_ = {framework::EventID::SetMusicInform};
};

TEST_F(MusicManagerTest, PreviewPlaysFromItsListenTimeUnlessARunIsLoading) {
    auto& mm = Load();
    InformListener listener;
    // Declared after the listener, so it is destroyed before the object it points to.
    framework::EventListener registration(&listener, true);
    auto& global = GlobalManager::Instance();

    global.IsGaming = true;
    auto held = mm.PlayMusic("b");
    // The call still succeeds and records the song as current; only playback is held back.
    EXPECT_TRUE(Await(held));
    EXPECT_FALSE(global.MusicIsPlaying);
    EXPECT_FALSE(lumo::AudioManager::Instance().GetMusicPlayFlag());
    EXPECT_EQ(global.PlayingMusicId, "b");

    global.IsGaming = false;
    // Turned off first, so the check below proves that PlayMusic() switches it on again.
    mm.AutoPlayMusic = false;
    auto play = mm.PlayMusic("a");
    EXPECT_TRUE(Await(play));
    EXPECT_TRUE(mm.AutoPlayMusic);
    EXPECT_TRUE(global.MusicIsPlaying);
    EXPECT_EQ(global.PlayingMusicId, "a");
    // Only "a" is announced, so the held call for "b" sent no event.
    EXPECT_THAT(listener.informed, ElementsAre("a"));
    Step(2);
    EXPECT_TRUE(lumo::AudioManager::Instance().GetMusicPlayFlag());
    // 0.25 is the listen time in the row of "a", so playback began there and not at the start of
    // the song.
    EXPECT_GE(lumo::AudioManager::Instance().GetCurrentTime(), 0.25f);

    mm.StopMusic();
    EXPECT_FALSE(global.MusicIsPlaying);
    EXPECT_EQ(global.PlayingMusicId, "");
    EXPECT_FALSE(lumo::AudioManager::Instance().GetMusicPlayFlag());
}

TEST_F(MusicManagerTest, CoverIsTheDecodedPicture) {
    auto& mm = Load();
    auto cover = mm.GetCdCover("a");
    const auto texture = Await(cover);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name(), "a");
    // The size of the fixture JPEG, which shows that the picture was really decoded.
    EXPECT_EQ(texture->width(), 8);
    EXPECT_EQ(texture->height(), 4);
    auto again = mm.GetCdCover("a");
    // Compares handles, so the second call must return the same texture rather than a newly
    // decoded one.
    EXPECT_EQ(Await(again), texture);
}

}  // namespace
