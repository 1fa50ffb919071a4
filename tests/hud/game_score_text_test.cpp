/*
 * A score pop-up is taken from its pool, given a position and a text, and followed by frame counts
 * through its rise, its fade and its return to the pool. It is then taken out again to show that
 * nothing of the first run is left over. At 0.02 s a frame, the rise takes up 0.3 s and the fade
 * is over by 0.6 s.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_catalog.h"
#include "framework/core/mono_pool.h"
#include "hud/game_score_text.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "test_support.h"

namespace lumo {
namespace {

class GameScoreTextTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        auto load = FabManager::Instance().LoadFabFolderByLabel(std::string(FolderLabel::GameFab));
        while (!load.done()) Step();
        // Rethrows a failed load here, before the pool is built on a template that never arrived.
        load.Get();
        // The pool the run controller builds on the shipped template.
        pool = framework::MonoPool::BuildPool(
            FabManager::Instance().GetFabByName(FolderLabel::GameFab, GameFabName::GameScoreText), false, "MonoPool");
    }
    framework::MonoPool* pool = nullptr;
};

TEST_F(GameScoreTextTest, RisesFadesAndGoesBackToItsPool) {
    engine::Node* item = pool->GetObjectFromPool()->OwnerGameObject();
    auto* pop = item->GetComponent<GameScoreText>();
    ASSERT_NE(pop, nullptr) << "the template carries the pop-up";
    // The position must be set before Init, because the rise starts from it: y goes from 7 to 9.
    item->SetLocalPosition({3.0f, 7.0f, 40.0f});  // 2 above the runner, as the runner places it
    pop->Init("50");
    engine::ui::Text* label = pop->label();
    EXPECT_EQ(label->text, "50");
    // Compared before any frame has run, while the alpha is still untouched by the fade.
    EXPECT_NE(std::find(pop->colorArr.begin(), pop->colorArr.end(), label->color), pop->colorArr.end());
    const glm::vec3 colour(label->color);

    Step(15);  // 0.3 s
    EXPECT_FLOAT_EQ(item->localPosition().y, 9.0f);
    EXPECT_FLOAT_EQ(item->localPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(label->color.a, 1.0f) << "the fade starts once the rise ends";
    // 22 frames make 0.44 s, which is inside the fade, so the alpha must lie strictly between 1
    // and 0.
    Step(7);
    EXPECT_GT(label->color.a, 0.0f);
    EXPECT_LT(label->color.a, 1.0f);
    EXPECT_EQ(glm::vec3(label->color), colour) << "the fade keeps the colour";
    EXPECT_TRUE(item->activeSelf());
    Step(9);  // past 0.6 s
    EXPECT_FLOAT_EQ(label->color.a, 0.0f);
    EXPECT_FALSE(item->activeSelf()) << "back in the pool";
    EXPECT_EQ(pool->FreeCount(), 1u);

    // The next use starts from where the runner puts it, with full alpha.
    engine::Node* again = pool->GetObjectFromPool()->OwnerGameObject();
    // Getting the same node back is what makes this a test of reuse, and it keeps `pop` and
    // `label` valid.
    ASSERT_EQ(again, item);
    item->SetLocalPosition({0.0f, 2.0f, 80.0f});
    pop->Init("100");
    // The fade left the alpha at 0, so Init has to restore it.
    EXPECT_FLOAT_EQ(label->color.a, 1.0f);
    Step(15);
    EXPECT_FLOAT_EQ(item->localPosition().y, 4.0f);
}

}  // namespace
}  // namespace lumo
