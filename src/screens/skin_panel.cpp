/*
 * Runs the skin screen, where the player looks through roles and their skins, buys a skin with
 * diamonds and puts it on. _currentRoleNum and _currentSkinNum hold what is being viewed, while
 * the profile holds what is in use and unlocked. Awake finds the buttons, and Init reads the
 * profile and wires them. Browsing goes through ChangeRole and ViewSkin to the home stage, buying
 * and using end in UseSkin, which saves the profile, and Refresh redraws the screen from both
 * states after each change.
 */
#include "screens/skin_panel.h"

#include <charconv>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/render/material.h"
#include "engine/scene/fields.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "music/sound_manager.h"
#include "platform/report_manager.h"
#include "progress/data_manager.h"
#include "progress/diamond_manager.h"
#include "progress/role_manager.h"
#include "screens/home_ui_manager.h"
#include "shared/name_tables.h"
#include "tables/all_tables.h"
#include "tables/table_helper.h"

namespace lumo {

namespace {

// The profile keeps flags for a fixed number of roles and skins; others have none.
bool* UnlockFlag(UserData& user, int roleNum, int skinNum) {
    if (roleNum < 0 || roleNum >= UserData::kRoleCount || skinNum < 0 || skinNum >= UserData::kSkinCount) return nullptr;
    // The pointer leads into the profile itself, so writing through it unlocks the skin there.
    return &user.skinUnlock[static_cast<std::size_t>(roleNum)][static_cast<std::size_t>(skinNum)];
}

// The skin rows of a role; empty for a role the tables do not hold.
std::vector<const TableSkin*> SkinsOf(int roleNum) {
    try {
        // The lookup throws for an unknown role. Turning that into an empty list lets Refresh hide
        // the skin buttons instead of failing.
        return TableHelper::AllTables()->FindTableRoleById(roleNum).Skins.__Element();
    } catch (const std::exception& e) {
        spdlog::error("skins: role {}: {}", roleNum, e.what());
        return {};
    }
}

const TableSkin* SkinOf(int roleNum, int skinNum) {
    const auto skins = SkinsOf(roleNum);
    // The sign is tested before the cast, since a negative number would become a huge index.
    if (skinNum < 0 || static_cast<std::size_t>(skinNum) >= skins.size()) return nullptr;
    return skins[static_cast<std::size_t>(skinNum)];
}

template <class T>
engine::Weak<T> Part(engine::Node* root, const std::string& path, bool required = true) {
    engine::Node* n = root->Find(path);
    T* c = n ? n->GetComponent<T>() : nullptr;
    // A missing node and a node without the component both end as an empty reference, which the
    // callers test before use. Passing required as false only keeps the log quiet.
    if (!c && required) spdlog::error("SkinPanel: \"{}\" is missing", path);
    return c;
}

engine::Weak<engine::Node> NodeAt(engine::Node* root, const char* path) {
    engine::Node* n = root->Find(path);
    if (!n) spdlog::error("SkinPanel: \"{}\" is missing", path);
    return n;
}

// Moves `element` so that its pivot lands on `target`'s in canvas space (x only, or both axes).
void PlaceOver(engine::Node* element, const engine::Node* target, bool xOnly) {
    auto* rect = element ? element->GetComponent<engine::ui::RectTransform>() : nullptr;
    auto* to = target ? target->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rect || !to) return;
    // The distance is measured in canvas units, but anchoredPosition counts in the parent's scaled
    // units. A gap of 60 under a parent scaled by 0.5 therefore needs a move of 120; an axis
    // scaled to 0 is left alone.
    const glm::vec2 delta = to->frame().origin - rect->frame().origin;
    const glm::vec2 scale = engine::ui::RectTransform::FrameOf(element->parent()).scale;
    rect->anchoredPosition.x += scale.x != 0.0f ? delta.x / scale.x : 0.0f;
    if (!xOnly) rect->anchoredPosition.y += scale.y != 0.0f ? delta.y / scale.y : 0.0f;
}

// The body's colour as the stage shows it: its lit colour plus its glow.
void SetSwatch(engine::ui::Image& image, const std::string& bodyMaterial) {
    std::shared_ptr<const engine::Material> body;
    try {
        body = RoleManager::Instance().GetMaterialByName(bodyMaterial);
    } catch (const std::exception&) {
        return;  // the stage logs the missing material when it shows the skin; the swatch stays as it is
    }
    const glm::vec4 color = body->HasColor("_Color") ? body->GetColor("_Color") : glm::vec4(1.0f);
    const glm::vec4 glow = body->HasColor("_EmissionColor") ? body->GetColor("_EmissionColor") : glm::vec4(0.0f);
    // A channel of 0.8 with a glow of 0.5 comes to 0.68 + 0.5 and is capped at 1. Without a colour
    // the body counts as white, without a glow as black, and the swatch is always opaque.
    image.color = glm::vec4(glm::min(glm::vec3(color) * 0.85f + glm::vec3(glow), glm::vec3(1.0f)), 1.0f);
}

void SetShown(engine::Node* n, bool shown) {
    if (n) n->SetActive(shown);
}

}  // namespace

void SkinPanel::Fields(engine::FieldVisitor& v) {
    PanelBase::Fields(v);
    v.Field("SkinBtnArr", SkinBtnArr);
}

void SkinPanel::Awake() {
    engine::Node* root = node();
    _skinButtons.clear();
    // A button that is not found still takes its place in the list, because the index is the skin
    // number.
    for (const std::string& path : SkinBtnArr) _skinButtons.push_back(Part<engine::ui::Button>(root, path));
    _preBtn = Part<engine::ui::Button>(root, "preBtn");
    _nextBtn = Part<engine::ui::Button>(root, "nextBtn");
    _useBtn = Part<engine::ui::Button>(root, "skinButtonBg/useButton");
    _unlockBtn = Part<engine::ui::Button>(root, "skinButtonBg/unlockButton");
    _unlockText = Part<engine::ui::Text>(root, "skinButtonBg/unlockButton/text");
    _roleNameText = Part<engine::ui::Text>(root, "roleNameText", false);
}

void SkinPanel::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void SkinPanel::Wire(engine::ui::Button* button, std::function<void()> action) {
    if (!button) return;
    // Every button wired here plays the click sound before its own action runs.
    button->onClick.AddListener([action = std::move(action)] {
        SoundManager::Instance().Play(SoundNames::Button);
        action();
    });
}

void SkinPanel::Init() {
    // The listener doubles as the mark that Init has run. Wiring the buttons twice would make one
    // press of the next button step two roles.
    if (_listener) return;
    _listener = std::make_unique<framework::EventListener>(this, true);
    engine::Node* root = node();
    _selectCircle = NodeAt(root, "skinButtonBg/selectCircle");
    _usingTransform = NodeAt(root, "skinButtonBg/using");
    _selectTriangle = NodeAt(root, "skinButtonBg/selectTriangle");
    // The screen opens on the role and skin in use, not on the first ones.
    const UserData& user = DataManager::Instance().UserData;
    _currentRoleNum = user.roleNum;
    _currentSkinNum = user.skinNum;
    _selectRoleNum = _currentRoleNum;

    if (HomeUIManager::HasInstance()) {
        HomeUIManager& home = HomeUIManager::Instance();
        // Only the role is chosen here, with -1 for the skin; ViewSkin below passes the skin
        // itself.
        home.SetSkin(_currentRoleNum, -1);
        home.Set3DCameraLocalPos(kCameraPosition.x, kCameraPosition.y, kCameraPosition.z, kCameraSeconds);
    }

    Wire(_preBtn.get(), [this] { ChangeRole(-1); });
    Wire(_nextBtn.get(), [this] { ChangeRole(1); });
    Wire(_useBtn.get(), [this] { Use(); });
    // Reports the click before the purchase is tried, so presses that end without a sale are
    // counted too.
    Wire(_unlockBtn.get(), [this] {
        ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Skin_GetSkin);
        Buy();
    });
    // s is captured by value, so each button keeps its own skin number after the loop has ended.
    for (std::size_t s = 0; s < _skinButtons.size(); ++s)
        Wire(_skinButtons[s].get(), [this, s] { ViewSkin(static_cast<int>(s)); });

    ViewSkin(_currentSkinNum);
    Refresh();
}

void SkinPanel::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::SetPanel) return;
    if (data.AsString().value_or("") == PanelName::SkinPanel) {
        ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::SkinPanel);
        node()->SetActive(true);
    } else if (HomeUIManager::HasInstance()) {
        // Forgotten and destroyed: the next visit makes the screen afresh.
        HomeUIManager::Instance().ClearPanel(PanelName::SkinPanel);
    } else {
        node()->SetActive(false);
    }
}

// ChangeRole steps through 0 to this count less one and uses the number as a role id, so the ids
// in the table have to run from 0 without gaps.
int SkinPanel::RoleCount() { return static_cast<int>(TableHelper::AllTables()->role.Data.size()); }


void SkinPanel::ChangeRole(int d) {
    const int roles = RoleCount();
    if (roles <= 0) return;
    // Wraps at both ends: with 3 roles, next from 2 gives 3 and then 0, and previous from 0 gives
    // -1 and then 2. This suits steps of one only.
    _currentRoleNum += d;
    if (_currentRoleNum >= roles) _currentRoleNum = 0;
    if (_currentRoleNum < 0) _currentRoleNum = roles - 1;
    if (HomeUIManager::HasInstance()) HomeUIManager::Instance().SetSkin(_currentRoleNum, -1);
    // Roles can have different numbers of skins, so the viewed skin goes back to the first instead
    // of keeping its number.
    ViewSkin(0);
    Refresh();
}

// Only a preview: the profile is not changed until UseSkin. The triangle follows the button in x
// and keeps its own height.
void SkinPanel::ViewSkin(int s) {
    _currentSkinNum = s;
    _selectRoleNum = _currentRoleNum;
    if (HomeUIManager::HasInstance()) HomeUIManager::Instance().SetSkin(_currentRoleNum, s);
    if (s >= 0 && static_cast<std::size_t>(s) < _skinButtons.size())
        if (auto* button = _skinButtons[static_cast<std::size_t>(s)].get())
            PlaceOver(_selectTriangle.get(), button->node(), true);
    Refresh();
}

bool SkinPanel::IsUnlocked(int roleNum, int skinNum) {
    UserData& user = DataManager::Instance().UserData;
    // Where a flag exists it alone decides, whatever the cost. A skin outside the profile's range
    // counts as unlocked only if the table has it at cost 0.
    if (const bool* flag = UnlockFlag(user, roleNum, skinNum)) return *flag;
    const TableSkin* skin = SkinOf(roleNum, skinNum);
    return skin && skin->Cost == 0;
}

void SkinPanel::Refresh() {
    UserData& user = DataManager::Instance().UserData;
    const auto skins = SkinsOf(_currentRoleNum);

    if (engine::Node* circle = _selectCircle.get()) {
        // The circle marks the skin in use, so it shows only while that skin's role is being
        // viewed. The range is tested before the button is looked up.
        const bool inUseHere = user.roleNum == _currentRoleNum && user.skinNum >= 0 &&
                               static_cast<std::size_t>(user.skinNum) < _skinButtons.size() &&
                               _skinButtons[static_cast<std::size_t>(user.skinNum)];
        if (inUseHere) PlaceOver(circle, _skinButtons[static_cast<std::size_t>(user.skinNum)]->node(), false);
        circle->SetActive(inUseHere);
    }
    SetShown(_selectTriangle.get(), _selectRoleNum == _currentRoleNum);

    for (std::size_t s = 0; s < _skinButtons.size(); ++s) {
        auto* button = _skinButtons[s].get();
        if (!button) continue;
        engine::Node* n = button->node();
        const TableSkin* skin = s < skins.size() ? skins[s] : nullptr;
        // A role with fewer skins than buttons leaves the rest out.
        n->SetActive(skin != nullptr);
        if (!skin) continue;
        bool* flag = UnlockFlag(user, _currentRoleNum, static_cast<int>(s));
        // Must come before the lock is drawn: IsUnlocked trusts the flag, so a free skin with its
        // flag unset would show as locked. This changes the profile in memory only, and nothing is
        // saved here.
        if (skin->Cost == 0 && flag) *flag = true;
        SetShown(n->Find("lock"), !IsUnlocked(_currentRoleNum, static_cast<int>(s)));
        if (engine::Node* icon = n->Find("icon"))
            if (auto* image = icon->GetComponent<engine::ui::Image>()) SetSwatch(*image, skin->Body);
    }

    if (auto* text = _roleNameText.get()) {
        try {
            text->text = TableHelper::AllTables()->FindTableRoleById(_currentRoleNum).Name;
        } catch (const std::exception&) {
            text->text.clear();
        }
    }

    engine::Node* useBtn = _useBtn ? _useBtn->node() : nullptr;
    engine::Node* unlockBtn = _unlockBtn ? _unlockBtn->node() : nullptr;
    // The viewed skin is in one of three states, each with its own element: locked with the price
    // button, unlocked with the use button, or in use with the mark. A locked skin that the table
    // does not hold shows none of them.
    const TableSkin* viewed = SkinOf(_currentRoleNum, _currentSkinNum);
    if (IsUnlocked(_currentRoleNum, _currentSkinNum)) {
        SetShown(unlockBtn, false);
        const bool inUse = user.roleNum == _currentRoleNum && user.skinNum == _currentSkinNum;
        SetShown(useBtn, !inUse);
        SetShown(_usingTransform.get(), inUse);
    } else {
        // Buy reads the price back from this text, so it has to stay a bare whole number.
        if (auto* text = _unlockText.get()) text->text = viewed ? std::to_string(viewed->Cost) : std::string();
        SetShown(unlockBtn, viewed != nullptr);
        SetShown(useBtn, false);
        SetShown(_usingTransform.get(), false);
    }
}

void SkinPanel::Buy() {
    // Copied because payment ends in a callback, and the player may be viewing another skin by
    // then. The flag test below covers the same pair, so the callback can write through UnlockFlag
    // without testing again.
    const int role = _currentRoleNum, skin = _currentSkinNum;
    if (!UnlockFlag(DataManager::Instance().UserData, role, skin)) {
        // Nothing could keep the purchase: spend nothing.
        spdlog::error("skins: skin {} of role {} has no unlock flag in the profile; not sold", skin, role);
        return;
    }
    const std::string shown = _unlockText ? _unlockText->text : std::string();
    std::int32_t price = 0;
    const auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), price);
    // The whole text must be a number. From "1,000" the parser takes 1 and stops at the comma, so
    // end falls short and the table's price is used rather than 1. An empty text ends up there
    // too.
    if (error != std::errc() || end != shown.data() + shown.size() || price < 0) {
        try {
            price = RoleManager::Instance().GetUnlockCost(role, skin);
        } catch (const std::exception& e) {
            spdlog::error("skins: skin {} of role {} has no price: {}", skin, role, e.what());
            return;
        }
        spdlog::warn("skins: the price button reads \"{}\"; the table's price {} is taken", shown, price);
    }
    if (!DiamondManager::HasInstance()) return;
    // A weak reference lets the callback find out whether the panel is still there.
    engine::Weak<SkinPanel> self(this);
    DiamondManager::Instance().ReduceDiamond(
        price,
        [self, role, skin] {
            // Paid for: the skin is the player's even if the screen went meanwhile.
            *UnlockFlag(DataManager::Instance().UserData, role, skin) = true;
            // The flag is set before either branch, so the save that follows in both includes the
            // purchase. A bought skin is also put on at once.
            if (SkinPanel* panel = self.get())
                panel->UseSkin(role, skin);
            else {
                // Does what UseSkin does for the profile, without the redraw that needs a panel.
                UserData& user = DataManager::Instance().UserData;
                user.roleNum = role;
                user.skinNum = skin;
                DataManager::Instance().SaveUserData();
            }
        },
        _unlockBtn ? _unlockBtn->node() : nullptr);
}

void SkinPanel::Use() { UseSkin(_currentRoleNum, _currentSkinNum); }

// Does not check that the skin is unlocked: Refresh shows the use button only for unlocked skins,
// and Buy sets the flag first. The closing Refresh moves the circle and swaps the use button for
// the mark.
void SkinPanel::UseSkin(int roleNum, int skinNum) {
    UserData& user = DataManager::Instance().UserData;
    user.roleNum = roleNum;
    user.skinNum = skinNum;
    DataManager::Instance().SaveUserData();
    Refresh();
}

}  // namespace lumo
