// The tile and road-object templates as the game loads them: everything they draw has a shape of
// its own, so nothing on the road falls back to the renderer's stand-in box.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_mesh.h"
#include "engine/scene/engine.h"
#include "test_support.h"

namespace lumo {
namespace {

class RoadObjectTemplatesTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(std::string(LUMO_SOURCE_DIR) + "/assets");
    }
};

std::string PathOf(const engine::Node* n) {
    std::string path = n->name();
    for (const engine::Node* p = n->parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

TEST_F(RoadObjectTemplatesTest, EveryRendererOfTheTilesAndRoadObjectsHasAMeshSource) {
    for (const std::string folder : {"TempoFab", "GameFab"}) {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(LUMO_SOURCE_DIR) + "/assets/templates/" + folder))
            if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
        std::sort(names.begin(), names.end());
        ASSERT_FALSE(names.empty()) << folder;
        for (const std::string& name : names) {
            SCOPED_TRACE(folder + "/" + name);
            auto fab = engine::LoadAssetNow<engine::TemplateAsset>("Assets/GameData/Prefabs/" + folder + "/" + name);
            engine::Node* root = fab->root()->Instantiate();
            std::vector<engine::MeshRenderer*> renderers;
            root->GetComponentsInChildren(renderers, true);
            for (const engine::MeshRenderer* r : renderers) {
                const engine::Component* source = r->meshSource();
                ASSERT_NE(source, nullptr) << PathOf(r->node()) << " would draw the stand-in box";
                // A curve mesh is bent at run time; a shape must already have its mesh.
                if (const auto* filter = dynamic_cast<const engine::MeshFilter*>(source)) {
                    ASSERT_NE(filter->sharedMesh(), nullptr) << PathOf(r->node()) << " has an empty shape";
                    EXPECT_GT(filter->sharedMesh()->triangleCount(), 0u) << PathOf(r->node());
                } else {
                    EXPECT_NE(dynamic_cast<const engine::SplineMesh*>(source), nullptr) << PathOf(r->node());
                }
            }
            engine::Destroy(root);
        }
    }
}

}  // namespace
}  // namespace lumo
