/*
 * Exercises asynchronous asset loads by address and by label: when they finish, what order and
 * kinds a batch gives, how loads are counted, and what a failure leaves behind. Each test starts a
 * task, lets frames run through Step or the fixture's Await, then reads the value or the
 * exception. The expected addresses, order and messages come from the fixture catalogue, so a
 * change to its files must be matched here.
 */
#include "engine/assets/asset.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_test_support.h"

namespace {

using engine::AssetError;
using engine::LoadCount;
using engine::TemplateAsset;

class AssetLoadTest : public lumo::test::AssetTest {};

TEST_F(AssetLoadTest, LabelLoadCompletesNextFrameInCatalogueOrder) {
    auto task = engine::LoadAssetsAsync<TemplateAsset>("GameFab");
    EXPECT_FALSE(task.done()) << "completion waits for the frame's async point";
    Step();
    ASSERT_TRUE(task.done());
    auto& fabs = task.Get();
    std::vector<std::string> seen;
    for (auto& f : fabs) seen.push_back(f->address() + "=" + f->root()->tag());
    // The label also covers an address outside Fab/Game. Two entries end in Road, so only the full
    // address tells them apart.
    EXPECT_EQ(seen, (std::vector<std::string>{"Fab/Game/Barrier=Barrier", "Fab/Game/Road=Untagged",
                                              "Fab/Extra/Road=Replacement"}));
    EXPECT_EQ(fabs[1]->name(), "Road");
    EXPECT_EQ(fabs[1]->root()->Find("Rail")->localPosition().x, 6.0f);

    // Every kind in the label, or only one kind.
    auto data = engine::LoadAssetsAsync("Data");
    auto& all = Await(data);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(dynamic_cast<engine::TextAsset&>(*all[0]).text(), "hello, runner\n");
    EXPECT_EQ(dynamic_cast<engine::JsonAsset&>(*all[1]).json()["speed"], 100);
    // The label exists but holds a text and a JSON asset, so filtering by kind leaves an empty
    // batch rather than a failure. An unknown label does fail, as the last test shows.
    auto none = engine::LoadAssetsAsync<TemplateAsset>("Data");
    EXPECT_TRUE(Await(none).empty());
}

TEST_F(AssetLoadTest, LoadsAreCountedAndReleaseDropsAtZero) {
    auto first = engine::LoadAssetAsync<TemplateAsset>("Fab/Game/Road");
    auto batch = engine::LoadAssetsAsync<TemplateAsset>("GameFab");
    auto road = Await(first);
    Await(batch);
    EXPECT_EQ(batch.Get()[1], road) << "a cached asset is shared, not read again";
    // One load came by address and one through the label, 1 + 1 = 2. Barrier was reached by the
    // label alone.
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 2);
    EXPECT_EQ(LoadCount("Fab/Game/Barrier"), 1);

    EXPECT_TRUE(engine::Release(road));
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 1);
    EXPECT_TRUE(engine::Release(road));
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 0);
    EXPECT_FALSE(engine::Release(road)) << "no load holds it any more";
    EXPECT_NE(road->root(), nullptr) << "a released asset still held by a pointer stays valid";

    auto again = engine::LoadAssetAsync<TemplateAsset>("Fab/Game/Road");
    // The pointer comparison is meaningful because road still keeps the old object alive, so a new
    // one cannot reuse its memory.
    EXPECT_NE(Await(again), road) << "after the last release the file is read again";
}

TEST_F(AssetLoadTest, FailuresReachTheAwaiterAndKeepNoCount) {
    struct Case {
        std::string address;
        std::string message;
    } cases[] = {
        {"Nope", "no asset has the address \"Nope\""},
        {"Data/Greeting", "asset \"Data/Greeting\" is a text, not a template"},
        {"Broken/Missing", "assets/broken/Missing.json: cannot be read"},
        {"Broken/Bad", "assets/broken/Bad.json: node Bad/Child: \"layer\" must be an integer from 0 to 31"},
    };
    for (auto& c : cases) {
        // Awaited from another task, as game code does.
        std::string caught;
        // The lambda captures nothing on purpose: the closure is a temporary that dies at the end
        // of this statement, while the coroutine runs on. The address is copied into the
        // coroutine's frame, and out refers to caught, which outlives the task.
        auto outer = [](std::string address, std::string& out) -> engine::Task<void> {
            try {
                co_await engine::LoadAssetAsync<TemplateAsset>(address);
            } catch (const AssetError& e) {
                out = e.what();
            }
        }(c.address, caught);
        EXPECT_TRUE(caught.empty()) << "failures also wait for the async point";
        Await(outer);
        EXPECT_EQ(caught, c.message);
    }

    // A batch that fails part-way gives back what it had taken.
    auto batch = engine::LoadAssetsAsync<TemplateAsset>(std::vector<std::string>{"GameFab", "Broken"},
                                                        engine::MergeMode::Union);
    EXPECT_THROW(Await(batch), AssetError);
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 0);
    auto unknown = engine::LoadAssetsAsync("NoSuchLabel");
    EXPECT_THROW(Await(unknown), AssetError);
}

}  // namespace
