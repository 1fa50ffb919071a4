/*
 * Exercises the conversion between JSON and node trees in both directions, the wording of its
 * errors, its depth limit, and its refusal to write a component the registry does not know. The
 * JSON is built in the tests and the trees stay detached, so the fixture starts no engine and only
 * registers the probe component.
 */
#include "engine/assets/node_json.h"

#include <gtest/gtest.h>

#include "engine/math/math.h"
#include "engine/assets/asset_test_support.h"

namespace {

using engine::AssetError;
using engine::NodeFromJson;
using engine::NodeToJson;
using nlohmann::json;
using lumo::test::AssetProbe;

class NodeJsonTest : public ::testing::Test {
protected:
    // JSON names a component by its type, so the probe must be registered before a tree that uses
    // it is read. This runs before each test, so registering the same type again has to be
    // harmless.
    void SetUp() override { engine::ComponentRegistry::Instance().Register<AssetProbe>(); }
};

TEST_F(NodeJsonTest, BuildsTreeAndRoundTrips) {
    const json source = json::parse(R"({
        "name": "Game", "tag": "Player", "layer": 9, "position": [1, 2, 3], "rotation": [10, 90, 0],
        "scale": [2, 2, 2],
        "components": [{"type": "AssetProbe", "enabled": false,
                        "fields": {"id": "runner", "speed": 7, "offset": [0.5, 0, -1], "weights": [1, 2.5]}}],
        "children": [{"name": "Game_3D", "active": false, "children": [{"name": "Road"}]}]})");
    auto root = NodeFromJson(source, "assets/scenes/Game.json");

    EXPECT_EQ(root->name(), "Game");
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 9);
    EXPECT_EQ(root->localPosition(), glm::vec3(1, 2, 3));
    // Compared as the angle between two rotations with a small tolerance, because going from three
    // angles to a rotation rounds.
    EXPECT_LT(engine::math::Angle(root->localRotation(), engine::math::Euler(10, 90, 0)), 1e-3f);
    auto* probe = root->GetComponent<AssetProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->enabled());
    EXPECT_EQ(probe->id, "runner");
    EXPECT_EQ(probe->speed, 7);
    // The fractions used here, 0.5 and 2.5, are exact in a float, so plain equality holds without
    // a tolerance.
    EXPECT_EQ(probe->offset, glm::vec3(0.5f, 0, -1));
    EXPECT_EQ(probe->weights, (std::vector<float>{1, 2.5f}));
    ASSERT_NE(root->Find("Game_3D/Road"), nullptr);
    EXPECT_FALSE(root->Find("Game_3D")->activeSelf());
    // Road has no "active" key of its own; it is inactive only through its parent Game_3D.
    EXPECT_FALSE(root->Find("Game_3D/Road")->activeInHierarchy());
    EXPECT_TRUE(AssetProbe::Log().empty()) << "a detached tree runs no hooks";

    // Written out and read back, the tree is the same; written again, the JSON is the same.
    json written = NodeToJson(*root);
    auto again = NodeFromJson(written, "copy");
    // Compared with the first written form and not with source, which leaves out keys such as the
    // root's "active" that the writer is free to include.
    EXPECT_EQ(NodeToJson(*again), written);
    EXPECT_EQ(again->GetComponent<AssetProbe>()->weights, probe->weights);
    EXPECT_LT(engine::math::Angle(again->localRotation(), root->localRotation()), 1e-3f);
    EXPECT_EQ(again->Find("Game_3D/Road")->name(), "Road");
}

TEST_F(NodeJsonTest, ErrorsNameFileAndNode) {
    const std::string file = "assets/scenes/Game.json";
    const std::string prefix = file + ": node ";
    // A message locates the node by the names from the root down. A child without a usable name
    // appears as (unnamed) and such a root as (root), so {"layer": 1} under Game is reported at
    // Game/(unnamed). The last two cases differ in where the stray key sits: inside "fields" it is
    // an unknown field, beside "fields" an unknown key.
    struct Case {
        const char* json;
        std::string message;
    } cases[] = {
        {R"({"name": "Game", "children": [{"name": "Game_3D", "components": [{"type": "Foo"}]}]})",
         prefix + "Game/Game_3D: unknown component type \"Foo\""},
        {R"({"name": "Game", "children": [{"layer": 1}]})", prefix + "Game/(unnamed): has no \"name\""},
        {R"({"tag": "x"})", prefix + "(root): has no \"name\""},
        {R"({"name": "A/B"})", prefix + "(root): name \"A/B\" must not contain '/'"},
        {R"({"name": "Game", "layer": "eight"})", prefix + "Game: \"layer\" must be an integer from 0 to 31"},
        {R"({"name": "Game", "position": [1, 2]})", prefix + "Game: \"position\" must be an array of 3 numbers"},
        {R"({"name": "Game", "children": {}})", prefix + "Game: \"children\" must be an array"},
        {R"({"name": "Game", "colour": 1})", prefix + "Game: unknown key \"colour\""},
        {R"({"name": "Game", "components": [{"type": "AssetProbe", "fields": {"speed": "fast"}}]})",
         prefix + "Game: component \"AssetProbe\": field \"speed\" must be an integer"},
        {R"({"name": "Game", "components": [{"type": "AssetProbe", "fields": {"sped": 3}}]})",
         prefix + "Game: component \"AssetProbe\": unknown field \"sped\""},
        {R"({"name": "Game", "components": [{"type": "AssetProbe", "speed": 3}]})",
         prefix + "Game: component \"AssetProbe\": unknown key \"speed\""},
    };
    for (const auto& c : cases) {
        try {
            NodeFromJson(json::parse(c.json), file);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const AssetError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
}

TEST_F(NodeJsonTest, NestingIsBounded) {
    // Builds from the innermost node outwards, each pass wrapping the tree so far in a new parent.
    // Depth counts nodes, root included: chain(1) is a lone node, and chain(3) wraps twice.
    auto chain = [](int depth) {
        json node = {{"name", "n"}};
        for (int i = 1; i < depth; ++i) node = {{"name", "n"}, {"children", json::array({node})}};
        return node;
    };
    // The limit is inclusive: a chain of exactly kMaxNodeDepth nodes is read, and one more is
    // refused.
    EXPECT_NO_THROW(NodeFromJson(chain(engine::kMaxNodeDepth), "deep.json"));
    EXPECT_THROW(NodeFromJson(chain(engine::kMaxNodeDepth + 1), "deep.json"), AssetError);
}

TEST_F(NodeJsonTest, UnregisteredComponentIsNotSavedSilently) {
    // Local is never registered, so writing must fail; leaving it out instead would lose the
    // component unnoticed on the next read.
    struct Local : engine::Component {};
    auto node = engine::Node::CreateDetached("N");
    node->AddComponent<Local>();
    EXPECT_THROW(NodeToJson(*node), AssetError);
}

}  // namespace
