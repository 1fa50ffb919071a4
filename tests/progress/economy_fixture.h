#pragma once

#include <string>

#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/event_center.h"
#include "music/sound_effects.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "test_support.h"

namespace lumo::test {

// A fresh engine, an empty data folder and a clean profile, touch on and no listeners (the
// profile, the event center and the event system are the test's own, see EngineTest), and the
// sound effects the screens play.
class EconomyTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::DataFolder::SetOverride(dataDir_.path());
        engine::PlayerPrefs::Close();
        LoadSoundEffects(eng());
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::PlayerPrefs::Close();
        engine::DataFolder::ClearOverride();
    }

    static void StoreBalance(int diamonds) {
        DataManager::Instance().UserData.diamondNum = diamonds;
        DataManager::Instance().SaveUserData();
    }
    // The balance a new process would read.
    static int StoredBalance() {
        engine::Services::Instance().End<DataManager>();
        engine::PlayerPrefs::Close();
        return DataManager::Instance().UserData.diamondNum;
    }

    static engine::Node* Element(const std::string& name, engine::Node* parent, glm::vec2 at = glm::vec2(0.0f)) {
        engine::Node* n = engine::Node::Create(name, parent);
        n->AddComponent<engine::ui::RectTransform>()->anchoredPosition = at;
        return n;
    }
    // The counter as the start-up scene holds it; the manager is added last, as loading does.
    DiamondManager& MakeCounter() {
        engine::Node* root = Element("DiamondManager", nullptr);
        engine::Node* bg = Element("diamondBg", root, {300, 800});
        Element("diamond", bg, {-60, 0})->AddComponent<engine::ui::Image>();
        Element("numText", bg, {40, 0})->AddComponent<engine::ui::Text>();
        Element("addVBtn", bg, {140, 0})->AddComponent<engine::ui::Button>();
        return *root->AddComponent<DiamondManager>();
    }
    // A counter that has read the profile.
    DiamondManager& MakeReadyCounter(int storedBalance) {
        StoreBalance(storedBalance);
        DiamondManager& m = MakeCounter();
        Step(26);
        EXPECT_TRUE(m.hasInit);
        return m;
    }
    static engine::ui::Text& CounterText(DiamondManager& m) {
        return *m.node()->Find("diamondBg/numText")->GetComponent<engine::ui::Text>();
    }
    // Frames of one fixed step each.
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds / engine::Time::kFixedStep + 0.5f)); }

    storage_test::TempFolder dataDir_;
};

}  // namespace lumo::test
