// The runner templates and the runner's effect templates, as the game loads them.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "test_support.h"

namespace lumo {
namespace {

using engine::Node;
using engine::SkinnedMeshRenderer;

// Fixture that opens the asset catalog on the source tree's assets folder, the same folder
// MaterialFile reads, so a loaded template and a material file can be compared directly.
class RunnerTemplatesTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetCatalog::Open(std::string(LUMO_SOURCE_DIR) + "/assets");
    }
    // Loads the template in one blocking call, stores its handle in held, and returns a new copy
    // of its root as a plain pointer. The handle goes into held first, so the template outlives
    // the copies made from it during the test.
    Node* Instantiate(const std::string& address) {
        auto fab = engine::LoadAssetNow<engine::TemplateAsset>(address);
        held.push_back(fab);
        return fab->root()->Instantiate();
    }
    // Reads a material straight from its JSON file, without going through a template, to give the
    // tests an independent value to compare with. A file that cannot be opened leaves the text
    // empty, and parsing empty text throws.
    static engine::Material MaterialFile(const std::string& name) {
        std::ifstream in(std::string(LUMO_SOURCE_DIR) + "/assets/materials/" + name + ".json");
        std::stringstream text;
        text << in.rdbuf();
        return engine::Material::FromJson(nlohmann::json::parse(text.str()), name, name);
    }
    std::vector<std::shared_ptr<engine::TemplateAsset>> held;
};

// Depth-first search that tests a node before its children and returns the first match, or
// nullptr. Comparing its result with a lookup by full path shows whether another node of that name
// comes earlier in the tree.
Node* FindNamed(Node* root, const std::string& name) {
    if (root->name() == name) return root;
    for (std::size_t i = 0; i < root->childCount(); ++i)
        if (Node* n = FindNamed(root->child(i), name)) return n;
    return nullptr;
}

struct Bounds {
    // The box starts inside out, so the first Add replaces both corners.
    glm::vec3 min{1e9f}, max{-1e9f};
    void Add(const SkinnedMeshRenderer& r) {
        glm::vec3 lo, hi;
        // A fatal assertion leaves only this function, not the calling test: the failure is
        // recorded, the box stays as it was, and the unset corners are not used.
        ASSERT_TRUE(r.WorldBounds(lo, hi)) << r.node()->name() << " draws nothing";
        min = glm::min(min, lo);
        max = glm::max(max, hi);
    }
};

// One row per runner: id picks the template, while role and skin build material names such as
// Nova_Body_Ember.
struct RoleCase {
    int id;
    std::string role;
    std::string otherSkin;  // a skin beside the classic one
};

TEST_F(RunnerTemplatesTest, EachRunnerHasItsPartsWearsItsSkinStandsThreeTallAndMovesWithItsClips) {
    const std::vector<RoleCase> roles = {{0, "Nova", "Ember"}, {1, "Rex", "Volt"}, {2, "Iris", "Bloom"}};
    std::vector<glm::vec3> hairSizes;
    for (const RoleCase& c : roles) {
        SCOPED_TRACE(c.role);
        Node* root = Instantiate("Assets/GameData/Prefabs/PlayerModel/Player" + std::to_string(c.id));
        ASSERT_EQ(root->name(), "Player" + std::to_string(c.id));
        Node* x = root->Find("PlayerX");
        ASSERT_NE(x, nullptr);
        Node* y = x->Find("PlayerY");
        ASSERT_NE(y, nullptr);
        Node* model = y->Find("Model");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetComponent<engine::Animator>(), nullptr);
        ASSERT_NE(model->Find("Root_M/Spine1_M/Chest_M"), nullptr);
        EXPECT_EQ(FindNamed(model, "Chest_M"), model->Find("Root_M/Spine1_M/Chest_M")) << "one chest bone";

        Bounds all;
        for (const char* part : {"Body", "Hair", "Head"}) {
            std::string lower = part;
            // Nodes are named in lower case and material files with a capital, so "Body" becomes
            // "body" here. The arithmetic needs an ASCII capital as the first letter.
            lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
            Node* n = model->Find("group2/" + lower);
            ASSERT_NE(n, nullptr) << lower;
            auto* r = n->GetComponent<SkinnedMeshRenderer>();
            ASSERT_NE(r, nullptr) << lower;
            EXPECT_EQ(r->material(), MaterialFile(c.role + "_" + part + "_Classic"));
            const engine::Material skin = MaterialFile(c.role + "_" + part + "_" + c.otherSkin);
            // The second skin stays on, so the bounds below are measured on the runner after the
            // change of material.
            r->SetMaterial(skin);
            EXPECT_EQ(r->material(), skin);
            all.Add(*r);
            if (lower == "hair") {
                glm::vec3 lo, hi;
                // The result is not checked because all.Add has just recorded a failure if this
                // renderer has no bounds.
                r->WorldBounds(lo, hi);
                hairSizes.push_back(hi - lo);
            }
        }
        // The box now joins body, hair and head, so these limits apply to the whole runner: a
        // height from 2.75 to 3.25 and a width below 1.6.
        EXPECT_NEAR(all.min.y, 0.0f, 0.05f) << "feet on the ground";
        EXPECT_NEAR(all.max.y - all.min.y, 3.0f, 0.25f);
        EXPECT_LT(all.max.x - all.min.x, 1.6f);
        ASSERT_NE(model->Find("group2/body")->GetComponent<engine::Collider>(), nullptr) << "the body reports contacts";

        // A stride moves the feet, and the fly pose carries the wing socket with the chest.
        auto* body = model->Find("group2/body")->GetComponent<SkinnedMeshRenderer>();
        // The last entry of the body's parts is taken as a foot. Reordering the parts in a
        // template changes which limb the stride check measures.
        const SkinnedMeshRenderer::Part& footPart = body->parts().back();
        Node* foot = footPart.bone.get();
        Node* chest = model->Find("Root_M/Spine1_M/Chest_M");
        Node* spine = model->Find("Hips/Spine");
        ASSERT_NE(foot, nullptr);
        ASSERT_NE(spine, nullptr);
        // Carries the part's own origin through its offset and then the bone's world matrix. It is
        // worked out afresh on each call, so the same lambda gives the rest position and the moved
        // one.
        auto footAt = [&] { return glm::vec3(foot->localToWorldMatrix() * footPart.offset * glm::vec4(0, 0, 0, 1)); };
        // One step runs before the rest positions are taken, and the later distances are measured
        // from these.
        Step();
        const glm::vec3 footRest = footAt(), chestRest = chest->position();
        // The chest and this spine node sit on separate branches, Root_M and Hips, so nothing in
        // the hierarchy ties them together. Their distance at rest is kept to show later that they
        // still move as one.
        const float chestToSpine = glm::distance(chestRest, spine->position());
        auto* animator = model->GetComponent<engine::Animator>();
        animator->Play("Run", 0.25f);
        Step(3);
        EXPECT_GT(glm::distance(footAt(), footRest), 0.1f) << "the run clip moves the legs";
        animator->Play("Fly");
        Step(3);
        EXPECT_GT(glm::distance(chest->position(), chestRest), 0.3f) << "the socket moves with the flying body";
        EXPECT_NEAR(glm::distance(chest->position(), spine->position()), chestToSpine, 1e-3f);
    }
    // Stops the test before the indexing below if a runner's hair was not recorded.
    ASSERT_EQ(hairSizes.size(), 3u);
    EXPECT_NE(hairSizes[0], hairSizes[1]);
    EXPECT_NE(hairSizes[1], hairSizes[2]);
    EXPECT_NE(hairSizes[0], hairSizes[2]);
}

TEST_F(RunnerTemplatesTest, EachEffectLoadsFromTheGameFolderAndItsEmittersPlayAndStop) {
    for (const char* name :
         {"Role_Down", "Role_Skating", "Role_Trail", "Scene_TraParticle", "Vfx_Ref", "StunnedCirclingStars", "Wing"}) {
        SCOPED_TRACE(name);
        Node* root = Instantiate(std::string("Assets/GameData/Prefabs/GameFab/") + name);
        EXPECT_EQ(root->name(), name);
        std::vector<engine::ParticleEmitter*> emitters;
        root->GetComponentsInChildren(emitters);
        ASSERT_FALSE(emitters.empty());
        for (auto* e : emitters) e->Play();
        Step(5);
        for (auto* e : emitters) {
            // A short emitter may already have ended after five steps, so a positive duration is
            // accepted in place of still playing. Either way it must have live particles.
            EXPECT_TRUE(e->isPlaying() || e->duration > 0.0f);
            EXPECT_FALSE(e->particles().empty());
            e->Stop();
        }
        // Ten seconds of game time turned into fixed steps, about 500 at 0.02 s each, which gives
        // the particles already in the air time to die after Stop.
        Step(static_cast<int>(10.0f / engine::Time::kFixedStep));
        for (auto* e : emitters) {
            EXPECT_FALSE(e->isPlaying());
            EXPECT_TRUE(e->particles().empty()) << "stopped effects fade out";
        }
    }
    // The wings are a model.
    Node* wing = Instantiate("Assets/GameData/Prefabs/GameFab/Wing");
    std::vector<engine::MeshRenderer*> pieces;
    wing->GetComponentsInChildren(pieces);
    // Wing is also in the effect list above, so its template has to hold emitters as well as at
    // least two mesh pieces.
    ASSERT_GE(pieces.size(), 2u);
    for (auto* p : pieces) EXPECT_NE(p->mesh(), nullptr);
}

}  // namespace
}  // namespace lumo
