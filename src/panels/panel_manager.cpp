/*
 * Keeps the record of interface screens by name and places them on the layers of one canvas.
 * Initialize maps the layer nodes first; showing then reuses the recorded node or copies a
 * template from FabManager, and hiding follows the cache mode recorded at the last show. Nodes are
 * held weakly, so a record can outlive its panel and lookups check for that. Tips skip these
 * records: they are copied onto the top layer and destroy themselves when their animation ends.
 */
#include "panels/panel_manager.h"

#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/assets/scene_loader.h"
#include "engine/async/task.h"
#include "engine/scene/engine.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/timer_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "panels/panel_base.h"

namespace lumo {

namespace {

// The layers Initialize looks for. A new enum value must be added here and in PanelHierarchyName,
// or Layer returns null for it.
constexpr std::array<PanelHierarchy, 6> kLayers = {PanelHierarchy::Top,         PanelHierarchy::TopLower,
                                                   PanelHierarchy::Middle,      PanelHierarchy::MiddleLower,
                                                   PanelHierarchy::Bottom,      PanelHierarchy::BottomLower};

// Path and callback are taken by value because the coroutine can still be suspended after the
// caller has returned. If the load throws, the callback does not run.
engine::Task<void> LoadThenCall(std::string path, std::function<void()> callBack) {
    co_await engine::LoadSceneAsync(std::move(path));
    if (callBack) callBack();
}

// PanelBase::HidePanel later hands this name back to the manager, so it must equal the dictionary
// key. A panel without a PanelBase is left unnamed.
void SetPanelName(engine::Node* panel, std::string_view name) {
    if (auto* base = panel->GetComponent<PanelBase>()) base->Name = std::string(name);
}

}  // namespace

// These strings are also the names of the layer nodes in the scene and the keys of
// hierarchyTransforms, so renaming one means renaming the node too.
std::string_view PanelHierarchyName(PanelHierarchy hierarchy) {
    switch (hierarchy) {
        case PanelHierarchy::Top: return "Top";
        case PanelHierarchy::TopLower: return "TopLower";
        case PanelHierarchy::Middle: return "Middle";
        case PanelHierarchy::MiddleLower: return "MiddleLower";
        case PanelHierarchy::Bottom: return "Bottom";
        case PanelHierarchy::BottomLower: return "BottomLower";
    }
    throw std::invalid_argument("no panel layer has the value " + std::to_string(static_cast<int>(hierarchy)));
}

std::string_view PanelCacheModeName(PanelCacheMode mode) {
    switch (mode) {
        case PanelCacheMode::Once: return "Once";
        case PanelCacheMode::Normal: return "Normal";
        case PanelCacheMode::Frequent: return "Frequent";
    }
    throw std::invalid_argument("no panel cache mode has the value " + std::to_string(static_cast<int>(mode)));
}

void PanelManager::Initialize(engine::Node* t) {
    if (!t) throw std::invalid_argument("panel manager: no canvas node given");
    // Collected in a local map so that a missing layer throws before any member has changed.
    std::map<std::string, engine::Weak<engine::Node>, std::less<>> layers;
    for (PanelHierarchy h : kLayers) {
        const std::string name(PanelHierarchyName(h));
        engine::Node* layer = t->Find(name);
        if (!layer) throw std::invalid_argument("panel canvas \"" + t->name() + "\" has no layer node \"" + name + "\"");
        layers[name] = layer;
    }
    engine::DontDestroyOnLoad(t);
    PanelCanvas = t;
    hierarchyTransforms = std::move(layers);
    clickTimes = 0;
    testBtn = nullptr;
    if (engine::Node* n = t->Find("Top/testBtn")) {
        testBtn = n->GetComponent<engine::ui::Button>();
        if (auto* b = testBtn.get()) b->onClick.AddListener([] { PanelManager::Instance().ShowTestPanel(); });
    }
}

// Null before Initialize, and also when the layer node has since been destroyed.
engine::Node* PanelManager::Layer(PanelHierarchy hierarchy) const {
    auto it = hierarchyTransforms.find(PanelHierarchyName(hierarchy));
    return it == hierarchyTransforms.end() ? nullptr : it->second.get();
}

engine::Node* PanelManager::ShowPanel(std::string_view panelName, PanelHierarchy panelHierarchy,
                                      PanelCacheMode cacheMode) {
    // Building this line also checks both enums: a value outside them throws here, before any
    // panel is touched.
    spdlog::info("show panel {} at {} ({})", panelName, PanelHierarchyName(panelHierarchy),
                 PanelCacheModeName(cacheMode));
    // Tested before the template lookup, so a missing canvas gives null even where the lookup
    // would throw.
    if (!IsInitialized()) {
        // Scenes run without start-up (tools, tests) have no canvas: the screen does not appear.
        spdlog::error("panel {} not shown: the panel manager has no canvas yet", panelName);
        return nullptr;
    }
    return ShowPanel(panelName, panelHierarchy, cacheMode,
                     FabManager::Instance().GetFabByName(FolderLabel::PanelFab, panelName));
}

engine::Node* PanelManager::ShowPanel(std::string_view panelName, PanelHierarchy panelHierarchy,
                                      PanelCacheMode cacheMode, const engine::Node* fab) {
    if (!fab) throw std::invalid_argument("panel manager: no template given for \"" + std::string(panelName) + "\"");
    if (!IsInitialized()) {
        spdlog::error("panel {} not shown: the panel manager has no canvas yet", panelName);
        return nullptr;
    }
    // A panel already waiting to be destroyed counts as absent, so hiding and showing it again at
    // once makes a fresh copy. For a reused panel `panelHierarchy` has no effect.
    engine::Node* panel = GetPanel(panelName);
    if (!panel) {
        engine::Node* layer = Layer(panelHierarchy);
        if (!layer)
            throw std::logic_error("panel manager: the layer \"" + std::string(PanelHierarchyName(panelHierarchy)) +
                                   "\" is gone");
        panel = fab->Instantiate(layer);
    }
    // glm takes w first, so this is the identity rotation. Reused panels need the reset as much as
    // new ones do.
    panel->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    panel->SetLocalScale(glm::vec3(1.0f));
    SetPanelName(panel, panelName);
    // Overwrites an entry whose node has died, and lets the latest call decide the cache mode: a
    // panel shown as Normal and then as Frequent is kept when hidden.
    _panelDictionary.insert_or_assign(std::string(panelName), engine::Weak<engine::Node>(panel));
    _cacheModeDictionary.insert_or_assign(std::string(panelName), cacheMode);
    // Done last, so name, scale and records are already set when a kept panel becomes active
    // again.
    panel->SetActive(true);
    return panel;
}

void PanelManager::HidePanel(std::string_view panelName) {
    spdlog::info("hide panel {}", panelName);
    // The cache mode record decides whether a name is known. The node itself may already be gone,
    // in which case only the records are cleaned up.
    auto mode = _cacheModeDictionary.find(panelName);
    if (mode == _cacheModeDictionary.end()) return;
    auto entry = _panelDictionary.find(panelName);
    engine::Node* panel = entry == _panelDictionary.end() ? nullptr : entry->second.get();
    // Both records stay, so the next ShowPanel finds this node and reuses it.
    if (mode->second == PanelCacheMode::Frequent) {
        if (panel) panel->SetActive(false);
        return;
    }
    // Forgotten before it is destroyed, so the name is free for a new panel straight away.
    if (entry != _panelDictionary.end()) _panelDictionary.erase(entry);
    _cacheModeDictionary.erase(mode);
    if (panel && !panel->destroyPending()) engine::Destroy(panel);
}

// Only names and records the panel; its layer, scale and active state stay as they are. A
// different panel recorded earlier under the name is forgotten, not destroyed.
void PanelManager::AddExistPanel(std::string_view panelName, engine::Node* panel, PanelCacheMode cacheMode) {
    if (!panel) throw std::invalid_argument("panel manager: no panel given for \"" + std::string(panelName) + "\"");
    SetPanelName(panel, panelName);
    _panelDictionary.insert_or_assign(std::string(panelName), engine::Weak<engine::Node>(panel));
    _cacheModeDictionary.insert_or_assign(std::string(panelName), cacheMode);
}

void PanelManager::ClearPanel() {
    // The names are copied first because HidePanel erases from the map being walked here.
    std::vector<std::string> names;
    for (auto& [name, mode] : _cacheModeDictionary)
        if (mode != PanelCacheMode::Frequent) names.push_back(name);
    for (auto& name : names) HidePanel(name);
}

void PanelManager::LoadSceneAsync(std::string path, std::function<void()> callBack) {
    engine::Spawn(LoadThenCall(std::move(path), std::move(callBack)));
}

void PanelManager::ShowTips(std::string_view tipsText) {
    // The tip carries its template's own text; the caller's text goes to the log only.
    spdlog::info("tip: {}", tipsText);
    engine::Node* top = Layer(PanelHierarchy::Top);
    if (!top) throw std::logic_error("panel manager: a tip shown before Initialize");
    const engine::Node* fab = FabManager::Instance().GetFabByName(FolderLabel::UIFab, UIFabName::Tips);
    if (!fab) throw std::out_of_range("panel manager: a tip shown before the \"UIFab\" templates are loaded");
    engine::Node* tip = fab->Instantiate(top);
    // The tweens below need a rect to move and a group to fade, so either is added when the
    // template lacks it.
    auto* rect = tip->GetComponent<engine::ui::RectTransform>();
    if (!rect) rect = tip->AddComponent<engine::ui::RectTransform>();
    auto* group = tip->GetComponent<engine::ui::CanvasGroup>();
    if (!group) group = tip->AddComponent<engine::ui::CanvasGroup>();
    tip->SetLocalScale(glm::vec3(0.0f));
    rect->anchoredPosition = glm::vec2(0.0f, -100.0f);
    engine::Weak<engine::Node> weakTip(tip);
    namespace tw = engine::tween;
    // The tip grows to 1.3 by 0.1 s, settles at 1 by 0.2 s, then rises from y -100 to 200 until
    // 1.2 s. The fade starts at 0.7 s, when the tip is half-way up at y 50, and lasts 0.5 s, so
    // both end together.
    tw::Sequence::Create()
        .Append(tw::Scale(tip, 1.3f, 0.1f))
        .Append(tw::Scale(tip, 1.0f, 0.1f))
        .Append(tw::AnchorPosY(rect, 200.0f, 1.0f).SetEase(tw::Ease::Linear))
        .Insert(0.7f, tw::Fade(group, 0.0f, 0.5f))
        .SetLink(tip)
        .OnComplete([weakTip] {
            if (auto* n = weakTip.get()) engine::Destroy(n);
        });
}

// ShowTips returns no node, so the new tip is taken to be the top layer's last child. A template
// without a "text" node or a Text component on it keeps its own wording.
void PanelManager::ShowMessageTip(std::string_view text) {
    engine::Node* top = Layer(PanelHierarchy::Top);
    if (!top) {
        spdlog::info("tip (no interface yet): {}", text);
        return;
    }
    ShowTips(text);
    if (top->childCount() == 0) return;
    if (engine::Node* line = top->child(top->childCount() - 1)->Find("text"))
        if (auto* label = line->GetComponent<engine::ui::Text>()) label->text = std::string(text);
}

void PanelManager::AllowTouch() { engine::ui::EventSystem::Instance().SetEnabled(true); }

void PanelManager::ForbidTouch() { engine::ui::EventSystem::Instance().SetEnabled(false); }

void PanelManager::ShowTestPanel() {
    clickTimes += 1;
    // Only the first tap starts the timer, so the 3 s run from the first tap, not the latest. An
    // older timer is cancelled first, or it could zero the new count too early.
    if (clickTimes == 1) {
        if (_tapBurstReset) _tapBurstReset->ClearAction();
        _tapBurstReset = framework::TimerManager::WaitFixedUpdateTimeToDo(kTapBurstSeconds, [] {
            PanelManager::Instance().clickTimes = 0;
        });
    }
    // With a burst count of 10, the eleventh tap opens the screen. Count and timer are both
    // cleared so that the next tap starts a new burst.
    if (clickTimes > kTapBurstCount) {
        clickTimes = 0;
        if (_tapBurstReset) _tapBurstReset->ClearAction();
        _tapBurstReset.reset();
        // A tap handler must not take the interface down: a build without the test screen logs.
        try {
            ShowPanel(PanelName::TestPanel, PanelHierarchy::Top, PanelCacheMode::Normal);
        } catch (const std::out_of_range& e) {
            // Reached when no template is stored under the name; other kinds of exception still
            // leave this method.
            spdlog::error("test screen not opened: {}", e.what());
        }
    }
}

engine::Node* PanelManager::GetPanel(std::string_view panelName) const {
    auto it = _panelDictionary.find(panelName);
    if (it == _panelDictionary.end()) return nullptr;
    engine::Node* n = it->second.get();
    return n && !n->destroyPending() ? n : nullptr;
}

// Reads the record alone, so it can still give a mode for a panel whose node is gone and for which
// GetPanel returns null.
std::optional<PanelCacheMode> PanelManager::GetCacheMode(std::string_view panelName) const {
    auto it = _cacheModeDictionary.find(panelName);
    if (it == _cacheModeDictionary.end()) return std::nullopt;
    return it->second;
}

}  // namespace lumo
