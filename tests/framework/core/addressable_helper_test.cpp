/*
 * Tests loading assets by address or label through the helper, and above all who holds a load and
 * when it is given back. A load is started, the engine is stepped until its handle is done, and
 * then results, callback order and load counts are compared. Plain loads stay held until Release
 * is called, while the auto-release forms give the load back themselves once the callback has run
 * or the load has failed.
 */
#include "framework/core/addressable_helper.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_test_support.h"

namespace {

using engine::Asset;
using engine::LoadCount;
using engine::TemplateAsset;
using framework::AddressableHelper;

class AddressableHelperTest : public lumo::test::AssetTest {
protected:
    // Steps at most ten times, so a load that never ends fails the test instead of hanging it. It
    // is a template because single and batch loads have different handle types.
    template <class H>
    void Finish(const H& handle) {
        for (int i = 0; i < 10 && !handle.IsDone(); ++i) Step();
        ASSERT_TRUE(handle.IsDone());
    }
};

TEST_F(AddressableHelperTest, EachCallbacksRunInOrderBeforeAwaitersResume) {
    std::vector<std::string> log;
    auto handle = AddressableHelper::LoadAssetsAsync<TemplateAsset>(
        "GameFab", [&](const std::shared_ptr<TemplateAsset>& fab) { log.push_back(fab->address()); });
    // The handle and the log are parameters, not captures: the lambda object is gone at the end of
    // this statement, while the coroutine keeps its parameters until it finishes. The log is held
    // by reference and must outlive it.
    auto waiter = [](auto h, std::vector<std::string>& out) -> engine::Task<void> {
        auto fabs = co_await h;
        out.push_back("awaited " + std::to_string(fabs.size()));
    }(handle, log);
    Finish(handle);
    EXPECT_EQ(log, (std::vector<std::string>{"Fab/Game/Barrier", "Fab/Game/Road", "Fab/Extra/Road", "awaited 3"}));
    EXPECT_TRUE(waiter.done());
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 1);

    EXPECT_TRUE(AddressableHelper::Release(handle));
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 0);
    // The first release made the handle invalid, so a second one returns false and leaves the
    // count alone.
    EXPECT_FALSE(AddressableHelper::Release(handle)) << "a load is given back once";
}

TEST_F(AddressableHelperTest, MergeModesSelectByEveryOrAnyKey) {
    auto both = AddressableHelper::LoadAssetsAsyncIntersection<Asset>({"Basic", "Data"});
    auto any = AddressableHelper::LoadAssetsAsyncUnion<Asset>({"Basic", "TempoFab"});
    Finish(both);
    Finish(any);
    // Only one asset carries both keys; the union below takes in assets that carry just one of
    // them.
    ASSERT_EQ(both.Result().size(), 1u);
    EXPECT_EQ(both.Result()[0]->address(), "Data/Greeting");
    std::vector<std::string> names;
    for (auto& a : any.Result()) names.push_back(a->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Tile_A", "greeting", "Road"}));
}

TEST_F(AddressableHelperTest, AutoReleaseGivesBackAfterSuccessAndOnFailure) {
    int calls = 0;
    auto ok = AddressableHelper::LoadAssetAsyncAutoRelease<TemplateAsset>(
        "Fab/Game/Barrier", [&](const std::shared_ptr<TemplateAsset>& fab) {
            ++calls;
            EXPECT_EQ(fab->root()->tag(), "Barrier");
            EXPECT_EQ(LoadCount("Fab/Game/Barrier"), 1) << "held while the callback runs";
        });
    auto missing = AddressableHelper::LoadAssetAsyncAutoRelease<TemplateAsset>(
        "Fab/Game/Missing", [&](const std::shared_ptr<TemplateAsset>&) { ++calls; });
    std::vector<std::string> batch;
    auto all = AddressableHelper::LoadAssetsAsyncIntersectionAutoRelease<TemplateAsset>(
        {"GameFab", "Basic"}, [&](const std::vector<std::shared_ptr<TemplateAsset>>& fabs) {
            for (auto& f : fabs) batch.push_back(f->address());
        });
    Finish(ok);
    Finish(missing);
    Finish(all);

    EXPECT_EQ(calls, 1) << "the missing asset runs no success callback";
    EXPECT_EQ(batch, (std::vector<std::string>{"Fab/Extra/Road"}));
    // The batch handle has another type and cannot join this list, so it is checked on its own
    // below.
    for (auto* h : {&ok, &missing}) EXPECT_FALSE(h->IsValid()) << "released in every case";
    EXPECT_FALSE(all.IsValid());
    EXPECT_NE(missing.Error(), nullptr);
    EXPECT_EQ(LoadCount("Fab/Game/Barrier"), 0);
    EXPECT_EQ(LoadCount("Fab/Extra/Road"), 0);
}

TEST_F(AddressableHelperTest, ReleasedWhileLoadingGivesBackOnCompletion) {
    bool called = false;
    auto handle = AddressableHelper::LoadAssetAsync<TemplateAsset>("Fab/Game/Road");
    auto batch = AddressableHelper::LoadAssetsAsync<TemplateAsset>(
        "TempoFab", [&](const std::shared_ptr<TemplateAsset>&) { called = true; });
    // Both loads are released before the first step, while they are still running. They must still
    // reach done, but with no load held, no callback run and no result to read.
    EXPECT_TRUE(AddressableHelper::Release(handle));
    EXPECT_TRUE(AddressableHelper::Release(batch));
    Finish(handle);
    Finish(batch);
    EXPECT_EQ(LoadCount("Fab/Game/Road"), 0);
    EXPECT_EQ(LoadCount("templates/TempoFab/Tile_A"), 0);
    EXPECT_FALSE(called);
    EXPECT_THROW(handle.Result(), std::logic_error);
}

}  // namespace
