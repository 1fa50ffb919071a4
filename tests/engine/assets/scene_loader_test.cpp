/*
 * Exercises replacing the open scene, both through an awaited load and through the plain call, and
 * shows that a scene file with an error changes nothing. Weak references tell which old nodes were
 * destroyed, and the probe's log tells which Awake hooks ran and in what order.
 */
#include "engine/assets/scene_loader.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_test_support.h"

namespace {

using lumo::test::AssetProbe;

class SceneLoaderTest : public lumo::test::AssetTest {};

TEST_F(SceneLoaderTest, ReplacesOpenSceneWithWholeTreeFindableInAwake) {
    engine::Node* keep = engine::Node::Create("Keep");
    engine::DontDestroyOnLoad(keep);
    // Weak references turn false once their node is destroyed, so they can be tested after the
    // swap, when a raw pointer to Old would dangle.
    engine::Weak<engine::Node> kept(keep), dropped(engine::Node::Create("Old"));

    auto load = engine::LoadSceneAsync("Scenes/Game");
    EXPECT_TRUE(dropped) << "the old scene stays until the load completes";
    Await(load);

    EXPECT_EQ(eng().scene().name(), "Game");
    EXPECT_EQ(eng().scene().address(), "Scenes/Game");
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(kept) << "survivors live on";
    EXPECT_NE(engine::FindNode("Keep"), nullptr);
    // Each root looks for the other: the earlier one and the later one were both already there;
    // the inactive node's component has not woken.
    EXPECT_EQ(AssetProbe::Log(), (std::vector<std::string>{"ctr:awake:found", "road:awake:found"}));
    EXPECT_EQ(engine::LoadCount("Scenes/Game"), 0) << "the scene file is not kept once built";
    Step();
    EXPECT_TRUE(eng().scene().Find("Game_3D/Road")->GetComponent<AssetProbe>()->isActiveAndEnabled());
}

TEST_F(SceneLoaderTest, BadSceneFailsAndLeavesOpenSceneAlone) {
    engine::Weak<engine::Node> old(engine::Node::Create("Old"));
    auto load = engine::LoadSceneAsync("Scenes/Home");
    try {
        Await(load);
        ADD_FAILURE() << "a scene with an unknown field loaded";
    } catch (const engine::AssetError& e) {
        EXPECT_STREQ(e.what(), "assets/scenes/Home.json: node Home: component \"AssetProbe\": unknown field \"noSuchField\"");
    }
    EXPECT_TRUE(old);
    EXPECT_TRUE(AssetProbe::Log().empty());
}

TEST_F(SceneLoaderTest, LoadSceneBuildsNowAndSwapsAtNextAsyncPoint) {
    // The plain call reports a bad file at the call itself, whereas LoadSceneAsync holds the
    // failure until its task is awaited.
    EXPECT_THROW(engine::LoadScene("Scenes/Home"), engine::AssetError);
    engine::Weak<engine::Node> old(engine::Node::Create("Old"));
    engine::LoadScene("Scenes/Game");
    EXPECT_TRUE(old);
    EXPECT_TRUE(AssetProbe::Log().empty());
    Step();
    EXPECT_FALSE(old);
    EXPECT_EQ(eng().scene().name(), "Game");
    // The two entries are the ctr and road probes, as in the first test; the inactive node's probe
    // adds none.
    EXPECT_EQ(AssetProbe::Log().size(), 2u);
}

}  // namespace
