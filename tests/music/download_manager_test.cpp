#include "music/download_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/image/texture.h"
#include "music/music_fixture.h"
#include "test_helpers.h"

namespace {

using lumo::DownloadManager;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

class DownloadManagerTest : public lumo::test::MusicTest {
protected:
    std::shared_ptr<engine::AudioClip> Audio(const std::string& url, const std::string& id) {
        auto task = DownloadManager::Instance().DownloadAudioClip(url, id);
        return Await(task);
    }
    lumo::test::SongServer server_;
};

TEST_F(DownloadManagerTest, MemoryThenLocalCopyThenServer) {
    auto& dm = DownloadManager::Instance();
    EXPECT_FALSE(dm.CheckMusicExist("1001"));
    auto served = Audio(server_.Url("/1001.mp3"), "1001");
    EXPECT_EQ(served->name(), "1001");
    EXPECT_GT(served->length(), 0.9f);
    EXPECT_TRUE(served->streamed()) << "a download is decoded as it plays, never held whole";
    dm.WaitForLocalCopies();
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.mp3", "1001.mp3.size")) << "one complete copy and its length, no temporary left";
    EXPECT_EQ(storage_test::ReadAll(data_.path() / "Music" / "1001.mp3.size"), std::to_string(server_.song().size()) + "\n");
    EXPECT_EQ(storage_test::ReadAll(DownloadManager::AudioPath("1001")), server_.song());
    EXPECT_TRUE(dm.CheckMusicExist("1001"));

    EXPECT_EQ(Audio(server_.Url("/1001.mp3"), "1001"), served) << "the same clip, from memory";

    dm.ClearAudioClips("1001");
    auto fromDisk = Audio(server_.Url("/1001.mp3"), "1001");
    EXPECT_NE(fromDisk, served);
    EXPECT_TRUE(fromDisk->streamed());
    EXPECT_EQ(fromDisk->name(), "1001");

    // A later launch finds the copy too, even when the server no longer has the song.
    services().End<DownloadManager>();
    EXPECT_TRUE(Audio(server_.Url("/missing.mp3"), "1001"));
    EXPECT_EQ(server_.totalHits(), 1);
}

TEST_F(DownloadManagerTest, FailedDownloadsLeaveNoFile) {
    lumo::test::ResettingServer resetting;
    struct Case {
        std::string url, message;
    } cases[] = {
        {server_.Url("/missing.mp3"), "/missing.mp3"},     // 404 with a perfectly good song as its body
        {server_.Url("/short.mp3"), "/short.mp3"},         // body cut short of its Content-Length
        {server_.Url("/fragment.mp3"), "only part of the file"},  // a 200 holding a range of it
        {server_.Url("/partial.mp3"), "HTTP 206"},                // an answer we never asked for
        {resetting.Url("/reset.mp3"), "/reset.mp3"},       // connection reset mid-body
        {"http://127.0.0.1:1/refused.mp3", "refused.mp3"},  // nobody listening
        {server_.Url("/notaudio.mp3"), "audio clip \"song\""},  // a 200 that is not audio
    };
    for (auto& c : cases) {
        lumo::test::LogCapture quiet;
        auto task = DownloadManager::Instance().DownloadAudioClip(c.url, "song");
        ASSERT_TRUE(StepUntil([&] { return task.done(); })) << c.url;
        try {
            task.Get();
            ADD_FAILURE() << c.url << " did not fail";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        DownloadManager::Instance().WaitForLocalCopies();
        EXPECT_THAT(MusicFiles(), IsEmpty()) << c.url;
        EXPECT_FALSE(DownloadManager::Instance().CheckMusicExist("song")) << c.url;
    }
    // Nothing was kept in memory either: the next request asks again and succeeds.
    EXPECT_EQ(server_.hits("/missing.mp3"), 1);
    EXPECT_TRUE(Audio(server_.Url("/song.mp3"), "song"));
    EXPECT_EQ(server_.hits("/song.mp3"), 1);
}

TEST_F(DownloadManagerTest, IdentifiersThatLeaveTheMusicFolderAreRefused) {
    const std::string bad[] = {"", ".", "..", "../escape", "a/b", "/etc/passwd", "..\\up", std::string("a\0b", 3)};
    auto& dm = DownloadManager::Instance();
    for (auto& id : bad) {
        EXPECT_THROW(dm.CheckMusicExist(id), std::invalid_argument) << id;
        auto audio = dm.DownloadAudioClip(server_.Url("/x.mp3"), id);
        auto cover = dm.DownloadCoverTexture(server_.Url("/cover.jpg"), id, "jpg");
        ASSERT_TRUE(audio.done() && cover.done()) << "refused before any request";
        EXPECT_THROW(audio.Get(), std::invalid_argument) << id;
        EXPECT_THROW(cover.Get(), std::invalid_argument) << id;
    }
    for (const char* type : {"", "../jpg", "j/pg"}) EXPECT_THROW(DownloadManager::CoverPath("1", type), std::invalid_argument);
    EXPECT_EQ(server_.totalHits(), 0);
    EXPECT_THAT(MusicFiles(), IsEmpty());
    try {
        dm.CheckMusicExist("../escape");
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"../escape\""));
    }
}

TEST_F(DownloadManagerTest, CoversAreDecodedAndCopiedAsIdDotTypeAndChartsAreFetchedEveryTime) {
    auto& dm = DownloadManager::Instance();
    auto cover = [&] {
        auto t = dm.DownloadCoverTexture(server_.Url("/cover.jpg"), "1001", "jpg");
        return Await(t);
    };
    auto first = cover();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "1001");
    EXPECT_EQ(first->width(), 8);
    EXPECT_EQ(first->height(), 4);
    EXPECT_EQ(first->rgba().size(), 8u * 4u * 4u);
    EXPECT_EQ(cover(), first);
    dm.WaitForLocalCopies();
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.jpg", "1001.jpg.size"));
    EXPECT_EQ(storage_test::ReadAll(DownloadManager::CoverPath("1001", "jpg")), server_.cover());
    dm.ClearCoverTexture();
    auto again = cover();
    EXPECT_NE(again, first);
    EXPECT_EQ(again->rgba(), first->rgba()) << "the same picture, from the local copy";
    EXPECT_EQ(server_.hits("/cover.jpg"), 1);

    for (int i = 0; i < 2; ++i) {
        auto chart = dm.DownloadJSON(server_.Url("/chart.json"));
        EXPECT_EQ(Await(chart), R"({"chart": 1})");
    }
    EXPECT_EQ(server_.hits("/chart.json"), 2);
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.jpg", "1001.jpg.size")) << "charts are not copied unless asked";

    lumo::test::LogCapture quiet;
    auto missing = dm.DownloadJSON(server_.Url("/nochart.json"));
    ASSERT_TRUE(StepUntil([&] { return missing.done(); }));
    EXPECT_THROW(missing.Get(), std::runtime_error);
}

TEST_F(DownloadManagerTest, CoversAreDecodedOffTheMainThreadShrunkAndKeptWithinTheirBound) {
    auto& dm = DownloadManager::Instance();
    const std::size_t whole = 8u * 4u * 4u;  // the test cover: 8 x 4 pixels
    dm.SetCoverCacheLimit(2 * whole);
    auto cover = [&](const char* id, int side = 0) {
        auto t = dm.DownloadCoverTexture(server_.Url("/cover.jpg"), id, "jpg", side);
        return Await(t);
    };
    auto a = cover("a");
    auto small = cover("a", 4);  // as a song bar draws it
    EXPECT_EQ(small->width(), 4);
    EXPECT_EQ(small->height(), 2);
    EXPECT_EQ(cover("a", 4), small) << "kept by song and size";
    EXPECT_EQ(dm.coverCacheBytes(), whole + whole / 4);
    dm.WaitForLocalCopies();

    // From the local copy the picture is still decoded on a worker: not within the call.
    dm.ClearCoverTexture();
    auto fromCopy = dm.DownloadCoverTexture(server_.Url("/cover.jpg"), "a", "jpg");
    EXPECT_FALSE(fromCopy.done()) << "the main thread went on while the picture decoded";
    EXPECT_EQ(Await(fromCopy)->width(), 8);

    // Past the bound the least recently asked for goes first; the newest always stays.
    cover("b");
    cover("a");  // a again: b is now the oldest
    cover("c");
    EXPECT_EQ(dm.coverCacheCount(), 2u);
    EXPECT_EQ(dm.coverCacheBytes(), 2 * whole);
    const int hits = server_.hits("/cover.jpg");
    auto a2 = dm.DownloadCoverTexture(server_.Url("/cover.jpg"), "a", "jpg");
    EXPECT_TRUE(a2.done()) << "still held";
    dm.WaitForLocalCopies();
    EXPECT_EQ(Await(a2)->width(), 8);
    EXPECT_EQ(cover("b")->width(), 8) << "evicted, so read again from its copy";
    EXPECT_EQ(server_.hits("/cover.jpg"), hits) << "copies, not the server";
    dm.SetCoverCacheLimit(1);
    cover("d");
    EXPECT_EQ(dm.coverCacheCount(), 1u) << "one cover over the bound still stays";
}

// A flick through a long list asks for many covers in a few frames, and most of their bars have
// moved on before their turn: those are never fetched, and only a couple are fetched at a time,
// so downloaded bytes do not pile up while they wait.
TEST_F(DownloadManagerTest, CoversWaitTheirTurnAndTheOnesNoLongerWantedAreNotFetched) {
    auto& dm = DownloadManager::Instance();
    constexpr int kAsked = 10;
    std::vector<char> wanted(kAsked, 1);
    std::vector<engine::Task<std::shared_ptr<engine::Texture>>> tasks;
    for (int i = 0; i < kAsked; ++i)
        tasks.push_back(dm.DownloadCoverTexture(server_.Url("/cover.jpg"), "s" + std::to_string(i), "jpg", 4,
                                                [&wanted, i] { return wanted[i] != 0; }));
    for (int i = 0; i < kAsked; i += 2) wanted[i] = 0;  // those bars now show other songs
    ASSERT_TRUE(StepUntil([&] { return std::all_of(tasks.begin(), tasks.end(), [](auto& t) { return t.done(); }); }));
    int shown = 0;
    for (int i = 0; i < kAsked; ++i) {
        auto cover = tasks[i].Get();
        if (cover) ++shown;
        // The first two had their turn at once, before anyone changed their mind.
        EXPECT_EQ(cover != nullptr, wanted[i] != 0 || i < 2) << "cover " << i;
    }
    EXPECT_EQ(server_.hits("/cover.jpg"), shown) << "a cover nobody wants any more is not fetched";
    EXPECT_EQ(dm.coverCacheCount(), static_cast<std::size_t>(shown));
    dm.WaitForLocalCopies();
}

TEST_F(DownloadManagerTest, CoversThatAreNoPictureFailAndLeaveNoCopy) {
    auto& dm = DownloadManager::Instance();
    for (const char* path : {"/notcover.jpg", "/missing.jpg"}) {
        lumo::test::LogCapture quiet;
        auto task = dm.DownloadCoverTexture(server_.Url(path), "song", "jpg");
        ASSERT_TRUE(StepUntil([&] { return task.done(); })) << path;
        try {
            task.Get();
            ADD_FAILURE() << path << " did not fail";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("\"song\"")) << path;
            EXPECT_THAT(e.what(), HasSubstr(server_.Url(path)));
        }
        dm.WaitForLocalCopies();
        EXPECT_THAT(MusicFiles(), IsEmpty()) << path;
    }

    // A damaged local copy is dropped and the cover fetched again.
    std::filesystem::create_directories(data_.path() / "Music");
    storage_test::WriteRaw(DownloadManager::CoverPath("song", "jpg"), "truncated");
    lumo::test::LogCapture log;
    auto task = dm.DownloadCoverTexture(server_.Url("/cover.jpg"), "song", "jpg");
    EXPECT_EQ(Await(task)->width(), 8);
    EXPECT_THAT(log.text(), HasSubstr("fetching it again"));
    dm.WaitForLocalCopies();
    EXPECT_EQ(storage_test::ReadAll(DownloadManager::CoverPath("song", "jpg")), server_.cover());
}

// A local copy is checked before it stands in for the song: one that is no longer the length its
// download had, or no longer decodes, is downloaded again and replaced; until then (and when the
// server does not answer either) it is left as it is, and the failure names both.
TEST_F(DownloadManagerTest, ALocalCopyThatIsEmptyGarbageOrCutShortIsDownloadedAgain) {
    const fs::path copy = DownloadManager::AudioPath("1001");
    struct Case {
        const char* what;
        std::string bytes;
        bool keepRecord;  // false: a copy from before records were kept, checked by decoding only
    } cases[] = {
        {"empty", "", false},
        {"garbage", "<html>gone fishing</html>", false},
        {"garbage with its record", "<html>gone fishing</html>", true},
        {"cut short, still decodes", server_.song().substr(0, server_.song().size() / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Services::Instance().End<DownloadManager>();
        fs::remove_all(data_.path() / "Music");
        Audio(server_.Url("/1001.mp3"), "1001");
        DownloadManager::Instance().WaitForLocalCopies();
        engine::Services::Instance().End<DownloadManager>();  // a later launch
        storage_test::WriteRaw(copy, c.bytes);
        if (!c.keepRecord) fs::remove(copy.string() + ".size");

        const int hits = server_.hits("/1001.mp3");
        lumo::test::LogCapture log;
        auto clip = Audio(server_.Url("/1001.mp3"), "1001");
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->length(), 0.9f);
        EXPECT_EQ(server_.hits("/1001.mp3"), hits + 1);
        EXPECT_THAT(log.text(), HasSubstr("local copy " + copy.string() + " of song \"1001\" is not usable"));
        DownloadManager::Instance().WaitForLocalCopies();
        EXPECT_EQ(storage_test::ReadAll(copy), server_.song());
        EXPECT_EQ(storage_test::ReadAll(copy.string() + ".size"), std::to_string(server_.song().size()) + "\n");
    }

    engine::Services::Instance().End<DownloadManager>();
    storage_test::WriteRaw(copy, server_.song().substr(0, 1000));
    lumo::test::LogCapture quiet;
    auto task = DownloadManager::Instance().DownloadAudioClip("http://127.0.0.1:1/1001.mp3", "1001");
    ASSERT_TRUE(StepUntil([&] { return task.done(); }));
    try {
        task.Get();
        ADD_FAILURE() << "a cut-short copy played";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("127.0.0.1:1/1001.mp3"));
        EXPECT_THAT(e.what(), HasSubstr("the local copy " + copy.string() + " is not usable either"));
        EXPECT_THAT(e.what(), HasSubstr("holds 1000 bytes where the download had"));
    }
    EXPECT_EQ(storage_test::ReadAll(copy), server_.song().substr(0, 1000)) << "left until something better arrives";

    // A copy from before records were kept still plays with no network.
    PlaceLocalCopy("older");
    EXPECT_GT(Audio("http://127.0.0.1:1/older.mp3", "older")->length(), 0.9f);
}

// Temporary files of a download that was killed are removed when the Music folder is first used;
// those of a writer that still runs, and anything else, are not.
TEST_F(DownloadManagerTest, TemporariesLeftByAKilledDownloadAreRemoved) {
    const fs::path music = data_.path() / "Music";
    fs::create_directories(music);
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::string gone = std::to_string(dead), mine = std::to_string(::getpid());
    const std::vector<std::string> stale = {".1001.mp3.tmp-" + gone + "-0-123456-0", ".1002.jpg.tmp-" + gone + "-7-9-1",
                                            ".1003.mp3.tmp-1-0-5-0"};  // a live writer's, but two days old
    const std::vector<std::string> kept = {".1004.mp3.tmp-" + mine + "-0-1-0", ".1005.mp3.tmp-1-2-3-0", ".1006.tmp-x",
                                           "1007.mp3", ".1008.mp3.tmp-" + gone + "-1-2"};
    for (const auto& name : stale) storage_test::WriteRaw(music / name, "part");
    for (const auto& name : kept) storage_test::WriteRaw(music / name, "part");
    fs::last_write_time(music / stale[2], fs::file_time_type::clock::now() - std::chrono::hours(48));

    lumo::test::LogCapture log;
    EXPECT_FALSE(DownloadManager::Instance().CheckMusicExist("1001"));
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(MusicFiles(), expected);
    EXPECT_THAT(log.text(), HasSubstr(stale[0]));
}

// A chart kept once it was accepted stands in for it when the server does not answer, for the
// same address only; nothing is kept without being asked, nor for a file:// address.
TEST_F(DownloadManagerTest, AKeptTextStandsInWhenTheServerDoesNotAnswer) {
    auto& dm = DownloadManager::Instance();
    const fs::path copy = DownloadManager::ChartCopyPath("1001");
    std::string address, other;
    {
        lumo::test::SongServer soon;
        address = soon.Url("/chart.json");
        other = soon.Url("/other.json");
        auto fetched = dm.DownloadJSON(address, "chart", copy);
        const std::string text = Await(fetched);
        dm.WaitForLocalCopies();
        EXPECT_FALSE(fs::exists(copy)) << "kept only once the caller accepts it";
        dm.KeepTextCopy(copy, address, text);
        dm.WaitForLocalCopies();
    }
    ASSERT_TRUE(fs::exists(copy));
    const auto written = fs::last_write_time(copy);
    dm.KeepTextCopy(copy, address, R"({"chart": 1})");
    dm.WaitForLocalCopies();
    EXPECT_EQ(fs::last_write_time(copy), written) << "the same text is not written again";

    auto fetch = [&](const std::string& url, std::optional<fs::path> from) {
        auto task = dm.DownloadJSON(url, "chart", from);
        EXPECT_TRUE(StepUntil([&] { return task.done(); }));
        return task.Get();
    };
    {
        lumo::test::LogCapture log;
        EXPECT_EQ(fetch(address, copy), R"({"chart": 1})");
        EXPECT_THAT(log.text(), HasSubstr("offline: chart could not be downloaded from " + address));
    }
    lumo::test::LogCapture quiet;
    EXPECT_THROW(fetch(address, std::nullopt), std::runtime_error);
    try {
        fetch(other, copy);
        ADD_FAILURE() << "the copy of another address stood in";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(other));
    }
    storage_test::WriteRaw(copy, "{\"address\":");
    EXPECT_THROW(fetch(address, copy), std::runtime_error) << "a damaged copy is no stand-in";

    const fs::path local = DownloadManager::ChartCopyPath("1002");
    dm.KeepTextCopy(local, "file:///charts/1002.json", "{}");
    dm.WaitForLocalCopies();
    EXPECT_FALSE(fs::exists(local));
}

// A downloaded song is decoded from the downloaded bytes only until its local copy is written;
// from then on it reads the copy, and the bytes are let go. Shown by changing the copy in place
// (its open file) before anything is decoded: the clip plays what the file now holds.
TEST_F(DownloadManagerTest, ADownloadPlaysFromItsCopyOnceItIsWritten) {
    auto clip = Audio(server_.Url("/1001.mp3"), "1001");
    DownloadManager::Instance().WaitForLocalCopies();
    const fs::path copy = DownloadManager::AudioPath("1001");
    {
        std::ofstream inPlace(copy, std::ios::binary | std::ios::in | std::ios::out);
        // All but the first and last few of the song's frames.
        inPlace.seekp(std::streamoff(server_.song().size() / 8));
        const std::string zeros(server_.song().size() * 3 / 4, '\0');
        inPlace.write(zeros.data(), std::streamsize(zeros.size()));
    }
    std::vector<float> middle(2 * 4000);
    clip->ReadFrames(20000, 4000, middle.data());
    EXPECT_EQ(*std::max_element(middle.begin(), middle.end()), 0.0f) << "the song's middle was read from the copy";
    std::vector<float> start(2 * 4000);
    clip->ReadFrames(3000, 4000, start.data());
    EXPECT_GT(*std::max_element(start.begin(), start.end()), 0.3f) << "the start of the copy is untouched";
}

TEST_F(DownloadManagerTest, ClearByNameOrAll) {
    PlaceLocalCopy("a");
    PlaceLocalCopy("b");
    auto a = Audio("unused:", "a");
    auto b = Audio("unused:", "b");
    auto& dm = DownloadManager::Instance();
    dm.ClearAudioClips("not held");
    dm.ClearAudioClips("a");
    EXPECT_NE(Audio("unused:", "a"), a);
    EXPECT_EQ(Audio("unused:", "b"), b);
    a = Audio("unused:", "a");
    dm.ClearAudioClips();
    EXPECT_NE(Audio("unused:", "a"), a);
    EXPECT_NE(Audio("unused:", "b"), b);
}

}  // namespace
