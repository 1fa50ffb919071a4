#include "music/download_manager.h"

#include <stdexcept>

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
    dm.WaitForLocalCopies();
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.mp3")) << "one complete copy, no temporary left";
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
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.jpg"));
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
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.jpg")) << "charts are never copied";

    lumo::test::LogCapture quiet;
    auto missing = dm.DownloadJSON(server_.Url("/nochart.json"));
    ASSERT_TRUE(StepUntil([&] { return missing.done(); }));
    EXPECT_THROW(missing.Get(), std::runtime_error);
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
