#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/content_server.h"
#include "engine/audio/audio_clip.h"
#include "music/download_manager.h"
#include "music/music_fixture.h"
#include "test_helpers.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Song downloads from a content tree, served over http by the content server or read as file://.
class ContentDownloadTest : public test::MusicTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::MusicTest::SetUp();
        fs::create_directories(content_.path() / "songs");
        fs::copy_file(test::kSongFixture, content_.path() / "songs" / "1001.mp3");
        server_ = std::make_unique<app::ContentServer>(content_.path(), [this](const std::string&) { ++requests_; });
        server_->Start();
    }
    void TearDown() override {
        // The server's callback uses requests_, which is declared after server_ and so is
        // destroyed before it; resetting here ends the server while the counter still exists.
        server_.reset();
        test::MusicTest::TearDown();
    }
    bool Http() const { return GetParam(); }
    std::string SongUrl() const {
        return Http() ? server_->BaseUrl() + "songs/1001.mp3" : "file://" + (content_.path() / "songs" / "1001.mp3").string();
    }
    // Nothing answers any more: the server is stopped and the served tree is gone.
    void TakeContentAway() {
        // Stopped but not destroyed, because SongUrl still asks server_ for its address
        // afterwards.
        server_->Stop();
        fs::remove_all(content_.path() / "songs");
    }
    std::shared_ptr<engine::AudioClip> Audio(const std::string& id) {
        auto task = DownloadManager::Instance().DownloadAudioClip(SongUrl(), id);
        return Await(task);
    }

    storage_test::TempFolder content_;
    std::unique_ptr<app::ContentServer> server_;
    std::atomic<int> requests_{0};
};

TEST_P(ContentDownloadTest, CopiedOnceThenMemoryThenTheCopyAfterARestart) {
    const std::string song = storage_test::ReadAll(test::kSongFixture);
    auto& dm = DownloadManager::Instance();
    auto first = Audio("1001");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->streamed()) << "decoded as it plays, never held whole";
    dm.WaitForLocalCopies();
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.mp3", "1001.mp3.size"));
    EXPECT_TRUE(storage_test::ReadAll(DownloadManager::AudioPath("1001")) == song);

    // Same process: neither the network nor the disk is needed.
    TakeContentAway();
    EXPECT_EQ(requests_, Http() ? 1 : 0);  // counted once the server has stopped and logged all
    const fs::path copy = DownloadManager::AudioPath("1001");
    const fs::path aside = data_.path() / "aside.mp3";
    fs::rename(copy, aside);
    EXPECT_EQ(Audio("1001"), first);
    // Put back because the next part has nothing but this copy to load from.
    fs::rename(aside, copy);

    // A new process: fresh managers, nothing in memory, still no content to fetch.
    services().End<DownloadManager>();
    // Audio fetches the new manager through Instance(); dm still refers to the ended one and must
    // not be used from here on.
    auto later = Audio("1001");
    ASSERT_TRUE(later);
    EXPECT_NE(later, first);
    EXPECT_TRUE(later->streamed()) << "read from the local copy";
    EXPECT_EQ(later->frames(), first->frames());
    EXPECT_EQ(requests_, Http() ? 1 : 0);
    // The first clip went on from its copy once that was written, and plays the same samples.
    std::vector<float> a(2 * 3000), b(a.size());
    first->ReadFrames(20000, 3000, a.data());
    later->ReadFrames(20000, 3000, b.data());
    EXPECT_EQ(a, b);
    // Guards the comparison above: two silent buffers would also be equal.
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.3f);
}

TEST_P(ContentDownloadTest, TwoRequestsAtOnceBothSucceedAndLeaveOneCompleteFile) {
    auto& dm = DownloadManager::Instance();
    auto a = dm.DownloadAudioClip(SongUrl(), "1001");
    // Asked before any Step and before the first result is taken, so the clip is not yet in memory
    // and this request also goes to the source. That is why 2 requests are expected below,
    // although both callers end up with one clip.
    auto b = dm.DownloadAudioClip(SongUrl(), "1001");
    ASSERT_TRUE(StepUntil([&] { return a.done() && b.done(); }));
    auto clipA = a.Get();
    auto clipB = b.Get();
    ASSERT_TRUE(clipA && clipB);
    EXPECT_EQ(clipA, clipB) << "both callers hold the clip that was kept";
    dm.WaitForLocalCopies();
    EXPECT_THAT(MusicFiles(), ElementsAre("1001.mp3", "1001.mp3.size")) << "no temporary file left beside them";
    EXPECT_TRUE(storage_test::ReadAll(DownloadManager::AudioPath("1001")) == storage_test::ReadAll(test::kSongFixture));
    server_->Stop();
    EXPECT_EQ(requests_, Http() ? 2 : 0) << "both went to the server";
}

TEST_P(ContentDownloadTest, AMissingSongFailsNamingItsAddressAndLeavesNothing) {
    const std::string url = Http() ? server_->BaseUrl() + "songs/none.mp3"
                                   : "file://" + (content_.path() / "songs" / "none.mp3").string();
    test::LogCapture quiet;
    auto task = DownloadManager::Instance().DownloadAudioClip(url, "none");
    ASSERT_TRUE(StepUntil([&] { return task.done(); }));
    try {
        task.Get();
        ADD_FAILURE() << "a missing song was delivered";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(url));
    }
    // Lets any pending write finish first, so that a file arriving late could not slip past the
    // empty-folder check.
    DownloadManager::Instance().WaitForLocalCopies();
    EXPECT_THAT(MusicFiles(), ::testing::IsEmpty());
}

// Runs every TEST_P above once per source; true becomes the suffix Http and false becomes File, as
// in Sources/ContentDownloadTest.AMissingSongFailsNamingItsAddressAndLeavesNothing/File.
INSTANTIATE_TEST_SUITE_P(Sources, ContentDownloadTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Http" : "File"; });

}  // namespace
}  // namespace lumo
