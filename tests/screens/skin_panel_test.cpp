// The skin tab on a home stage of its own: the shipped SkinPanel template over the panel canvas,
// the bundled runners, skin materials and design tables, and the diamond counter.
#include "screens/skin_panel.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../panels/panel_fixture.h"
#include "engine/render/camera.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "progress/role_manager.h"
#include "screens/home_player.h"
#include "screens/home_ui_manager.h"
#include "shared/name_tables.h"
#include "tables/table_helper.h"

namespace lumo {
namespace {

// Each test runs on a home stage built in SetUp; Open then chooses the skin tab, and the small
// helpers read what the panel, the stage or the stored files show afterwards.
class SkinPanelTest : public test::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        auto roles = RoleManager::Instance().Initialize();
        // Stepped for ten frames at most, so a role load that never finishes cannot hang the whole
        // test run.
        for (int i = 0; i < 10 && !roles.done(); ++i) Step();
        roles.Get();
        engine::Node* launch = engine::Node::Create("HomeLaunch", nullptr);
        home = launch->AddComponent<HomeUIManager>();
        engine::Node* stage = engine::Node::Create("Home_3D", nullptr);
        engine::Node* camera = engine::Node::Create("3DCamera", stage);
        camera->AddComponent<engine::Camera>();
        camera->SetLocalPosition(glm::vec3(1.4f, 4.0f, -10.0f));
        auto* player = engine::Node::Create("Player", stage)->AddComponent<HomePlayer>();
        // One model per role, in role order: the tests expect modelNum to equal the role number, 0
        // to 2.
        player->modelFabArr = {"Player0", "Player1", "Player2"};
        // Comes last because the stage is handed over whole, with its camera and player already in
        // place.
        home->Initialize(stage);
    }

    // The tab chosen on a counter holding `balance`, with the profile's role and skin.
    SkinPanel& Open(int balance, int roleNum = 0, int skinNum = 0) {
        // The profile is set before SetPanel, because the panel takes its first role and skin from
        // it. Only the copy in memory changes here; nothing is saved.
        UserData& user = DataManager::Instance().UserData;
        user.roleNum = roleNum;
        user.skinNum = skinNum;
        counter = &MakeReadyCounter(balance);
        home->SetPanel(PanelName::SkinPanel);
        return *Panel();
    }
    // Looked up through the home manager on every call instead of being kept, so it turns null
    // once another tab has destroyed the screen.
    SkinPanel* Panel() const {
        engine::Node* n = home->SkinPanel.get();
        return n ? n->GetComponent<SkinPanel>() : nullptr;
    }
    // The path is relative to the panel's own node and has to exist, since Shown reads the result
    // directly.
    engine::Node* At(const char* path) const { return Panel()->node()->Find(path); }
    bool Shown(const char* path) const { return At(path)->activeSelf(); }
    void Tap(const char* path) { Click(Panel()->node(), path); }
    // The text stays readable while the button is hidden, so a test that cares about visibility
    // asks Shown as well.
    std::string Price() const { return TextAt(Panel()->node(), "skinButtonBg/unlockButton/text"); }
    static float CanvasX(engine::Node* n) { return n->GetComponent<engine::ui::RectTransform>()->frame().origin.x; }
    // Marker and button positions are compared in canvas space, so they match even if the two hang
    // under different parents.
    static glm::vec2 CanvasAt(engine::Node* n) { return n->GetComponent<engine::ui::RectTransform>()->frame().origin; }
    HomePlayer& Stage() const { return *home->_homePlayer; }
    // Read from the model standing on the stage, so it proves that the skin was really put on and
    // not just that the panel's numbers changed.
    std::string BodyMaterial() const {
        return Stage().model->Find("PlayerX/PlayerY/Model/group2/body")->GetComponent<engine::SkinnedMeshRenderer>()->material().name();
    }
    // The profile as stored now, without the copy in memory.
    static nlohmann::json StoredProfile() {
        return nlohmann::json::parse(engine::PlayerPrefs::GetString(DataManager::kUserDataKey, "{}"));
    }
    static std::string Analytics() {
        // A file that is not there yet reads as an empty string, so a search in it finds nothing
        // instead of failing here.
        std::ifstream in(engine::DataFolder::Get() / "analytics.jsonl");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    HomeUIManager* home = nullptr;
    // Null until Open makes the counter, so a test may use it only after that call.
    DiamondManager* counter = nullptr;
};

TEST_F(SkinPanelTest, OpensOnTheRoleAndSkinInUseAndMovesTheStageCamera) {
    // Role 1 differs from the default role 0, so a panel that ignored the profile would be caught.
    SkinPanel& panel = Open(0, 1, 0);
    EXPECT_EQ(panel._currentRoleNum, 1);
    EXPECT_EQ(panel._currentSkinNum, 0);
    EXPECT_EQ(Stage().modelNum, 1);
    EXPECT_EQ(BodyMaterial(), "Rex_Body_Classic");
    EXPECT_EQ(TextAt(panel.node(), "roleNameText"), "Rex");
    EXPECT_TRUE(Shown("skinButtonBg/using"));
    EXPECT_FALSE(Shown("skinButtonBg/useButton"));
    EXPECT_FALSE(Shown("skinButtonBg/unlockButton"));
    EXPECT_NE(Analytics().find(R"({"eventName":"Panel","data":{"SkinPanel":1}})"), std::string::npos);

    // A little longer than the camera move itself, so the move is over when the position is
    // compared.
    StepSeconds(SkinPanel::kCameraSeconds + 0.05f);
    EXPECT_NEAR(glm::distance(home->_3DCamera->localPosition(), SkinPanel::kCameraPosition), 0.0f, 1e-3f);

    // Another tab forgets and destroys the screen; coming back makes it afresh.
    home->SetPanel(PanelName::MusicPanel);
    Step();
    // Both holders have to let go: the home manager's reference here and the panel manager's entry
    // on the next line.
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Panels().GetPanel(PanelName::SkinPanel), nullptr);
    home->SetPanel(PanelName::SkinPanel);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Panel()->node()->activeInHierarchy());
    // The count runs over the whole life of the home manager: one screen from Open and one from
    // coming back.
    EXPECT_EQ(home->madeCount(PanelName::SkinPanel), 2);
}

TEST_F(SkinPanelTest, RolesWrapBothWaysAndEachChangeViewsTheFirstSkin) {
    const int roles = static_cast<int>(TableHelper::AllTables()->role.Data.size());
    // The cases below are written for exactly three roles; with a fourth, next from 2 would no
    // longer wrap to 0.
    ASSERT_EQ(roles, 3);
    struct Case {
        int from;
        const char* button;
        int to;
    };
    // The first two cases cross the ends, 2 to 0 and 0 to 2; the other two are plain steps from
    // the middle.
    for (const Case c : {Case{2, "nextBtn", 0}, Case{0, "preBtn", 2}, Case{1, "nextBtn", 2}, Case{1, "preBtn", 0}}) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
        // Starts on skin 3, so the 0 expected after the tap can only come from the role change
        // resetting it.
        SkinPanel& panel = Open(0, c.from, 3);
        Tap(c.button);
        EXPECT_EQ(panel._currentRoleNum, c.to);
        EXPECT_EQ(panel._currentSkinNum, 0);
        EXPECT_EQ(panel._selectRoleNum, c.to);
        EXPECT_EQ(Stage().modelNum, c.to) << "the stage shows the role";
        EXPECT_EQ(BodyMaterial(), TableHelper::AllTables()->FindTableRoleById(c.to).Skins.__Element()[0]->Body);
        // The circle marks the skin in use. In each case the viewed role differs from the one in
        // use, so there is nothing to mark.
        EXPECT_FALSE(Shown("skinButtonBg/selectCircle")) << "the role in use is another";
        // The triangle marks the skin being viewed, which is the first one after a role change.
        EXPECT_NEAR(CanvasX(At("skinButtonBg/selectTriangle")), CanvasX(At("skinButtonBg/skinBtn0")), 1e-3f);
        EXPECT_EQ(DataManager::Instance().UserData.roleNum, c.from) << "viewing changes nothing in use";
        // Rebuilds the fixture so the next case starts from a fresh profile and stage. It also
        // runs after the last case, which leaves a live fixture for the TearDown that the
        // framework calls itself. The panel reference is dead from here on.
        TearDown();
        SetUp();
    }
}

TEST_F(SkinPanelTest, ALockedSkinOfTheRoleInUseKeepsTheCircleAndShowsItsPrice) {
    SkinPanel& panel = Open(0, 0, 0);
    // Kept from before the tap, to prove later that the circle has not moved.
    const glm::vec2 circle = CanvasAt(At("skinButtonBg/selectCircle"));
    EXPECT_EQ(circle, CanvasAt(At("skinButtonBg/skinBtn0")));
    Tap("skinButtonBg/skinBtn2");
    EXPECT_EQ(panel._currentSkinNum, 2);
    EXPECT_EQ(BodyMaterial(), "Nova_Body_Frost") << "the skin is shown on the stage";
    EXPECT_TRUE(Shown("skinButtonBg/selectCircle"));
    EXPECT_EQ(CanvasAt(At("skinButtonBg/selectCircle")), circle) << "still on the skin in use";
    EXPECT_NEAR(CanvasX(At("skinButtonBg/selectTriangle")), CanvasX(At("skinButtonBg/skinBtn2")), 1e-3f);
    EXPECT_TRUE(Shown("skinButtonBg/skinBtn2/lock"));
    EXPECT_FALSE(Shown("skinButtonBg/skinBtn0/lock"));
    // Of the unlock button, the use button and the in-use mark just one is shown; a locked skin
    // gets the unlock button.
    EXPECT_TRUE(Shown("skinButtonBg/unlockButton"));
    EXPECT_EQ(Price(), "500");
    EXPECT_FALSE(Shown("skinButtonBg/useButton"));
    EXPECT_FALSE(Shown("skinButtonBg/using"));
}

TEST_F(SkinPanelTest, BuyingForExactlyTheBalanceUnlocksUsesAndLeavesNothing) {
    // The balance equals the price of skin 1, the edge where a purchase must still go through: 200
    // - 200 leaves 0.
    SkinPanel& panel = Open(200, 0, 0);
    Tap("skinButtonBg/skinBtn1");
    ASSERT_EQ(Price(), "200");
    Tap("skinButtonBg/unlockButton");
    // The diamonds are gone at once, while the unlock follows only after the delay stepped through
    // below.
    EXPECT_EQ(counter->DiamondNum, 0);
    EXPECT_EQ(Panels().GetPanel(PanelName::AddDiamondPanel), nullptr) << "the balance was enough";
    EXPECT_GT(counter->FlyingIconCount(), 0u) << "the diamonds fly to the button";
    EXPECT_FALSE(DataManager::Instance().UserData.skinUnlock[0][1]) << "the purchase lands a second after the tap";
    // Steps just past the delay, so the purchase has landed before the profile is read.
    StepSeconds(DiamondManager::kTouchBlockTime + 0.05f);
    const UserData& user = DataManager::Instance().UserData;
    EXPECT_TRUE(user.skinUnlock[0][1]);
    EXPECT_EQ(user.roleNum, 0);
    EXPECT_EQ(user.skinNum, 1);
    EXPECT_FALSE(Shown("skinButtonBg/skinBtn1/lock"));
    EXPECT_TRUE(Shown("skinButtonBg/using"));
    EXPECT_FALSE(Shown("skinButtonBg/unlockButton"));
    EXPECT_EQ(CanvasAt(At("skinButtonBg/selectCircle")), CanvasAt(At("skinButtonBg/skinBtn1")));
    EXPECT_EQ(panel._currentSkinNum, 1);
    // Read back from storage, so it shows that the purchase saved the balance, the skin in use and
    // the unlock flag without a separate save.
    const nlohmann::json stored = StoredProfile();
    EXPECT_EQ(stored["diamondNum"], 0);
    EXPECT_EQ(stored["skinNum"], 1);
    EXPECT_EQ(stored["skinUnlock"][0][1], true);
    EXPECT_NE(Analytics().find(R"({"eventName":"NormalClick","data":{"Skin_GetSkin":1}})"), std::string::npos);
}

TEST_F(SkinPanelTest, AShortBalanceOpensTheAddDiamondsScreenAndSpendsNothing) {
    // One diamond short of the 200 that skin 1 costs, the nearest balance that has to be refused.
    Open(199, 0, 0);
    Tap("skinButtonBg/skinBtn1");
    Tap("skinButtonBg/unlockButton");
    EXPECT_NE(Panels().GetPanel(PanelName::AddDiamondPanel), nullptr);
    EXPECT_EQ(counter->DiamondNum, 199);
    // Waits well past the moment a purchase would land, so an unlock that arrived late would be
    // noticed too.
    StepSeconds(DiamondManager::kTouchBlockTime + 0.5f);
    const UserData& user = DataManager::Instance().UserData;
    EXPECT_FALSE(user.skinUnlock[0][1]);
    EXPECT_EQ(user.skinNum, 0);
    EXPECT_TRUE(Shown("skinButtonBg/skinBtn1/lock"));
    EXPECT_TRUE(Shown("skinButtonBg/unlockButton"));
}

TEST_F(SkinPanelTest, FreeSkinsAreUnlockedAndTheFlagIsStoredWithTheNextSave) {
    // Saved first so that the stored profile really holds the flags; without a save StoredProfile
    // could fall back to an empty object.
    DataManager::Instance().SaveUserData();
    ASSERT_EQ(StoredProfile()["skinUnlock"][1][0], false) << "a fresh profile owns role 0's first skin only";
    Open(0, 0, 0);
    // Just viewing role 1 sets the flag of its free first skin in memory; the stored copy still
    // says false afterwards.
    Tap("nextBtn");
    ASSERT_EQ(RoleManager::Instance().GetUnlockCost(1, 0), 0);
    EXPECT_FALSE(Shown("skinButtonBg/skinBtn0/lock"));
    EXPECT_TRUE(Shown("skinButtonBg/skinBtn1/lock"));
    EXPECT_TRUE(Shown("skinButtonBg/useButton")) << "free: usable at once";
    EXPECT_FALSE(Shown("skinButtonBg/unlockButton"));
    EXPECT_TRUE(DataManager::Instance().UserData.skinUnlock[1][0]);
    EXPECT_EQ(StoredProfile()["skinUnlock"][1][0], false) << "not saved by itself";

    // Using the skin saves the whole profile, which carries the flag set earlier along with the
    // new role and skin.
    Tap("skinButtonBg/useButton");
    const nlohmann::json stored = StoredProfile();
    EXPECT_EQ(stored["skinUnlock"][1][0], true);
    EXPECT_EQ(stored["roleNum"], 1);
    EXPECT_EQ(stored["skinNum"], 0);
    EXPECT_TRUE(Shown("skinButtonBg/using"));
    EXPECT_TRUE(Shown("skinButtonBg/selectCircle"));
}

}  // namespace
}  // namespace lumo
