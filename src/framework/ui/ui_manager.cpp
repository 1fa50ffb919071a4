/*
 * Builds the interface's lasting nodes from loaded templates and hands out canvases and panels
 * afterwards. InitializeWith loads the assets, sorts them into templates and the grey material,
 * makes the camera, event system, loading overlay and canvases, and then runs the waiting
 * callbacks. GetCanvas depends on the map filled there, while OpenPanel checks the binder before
 * it looks for a panel.
 */
#include "framework/ui/ui_manager.h"

#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/assets/asset.h"
#include "engine/scene/engine.h"
#include "engine/scene/node.h"
#include "framework/ui/ui_canvas.h"
#include "framework/ui/ui_loading_tips.h"

namespace framework {

// emplace inserts nothing when the key exists, so a second binding throws and the first address
// stays.
void UIBinder::BindPanel(const std::string& panelType, std::string address) {
    if (!_panels.emplace(panelType, std::move(address)).second)
        throw std::invalid_argument(fmt::format("不可重复绑定面板类型{}", panelType));
}

bool UIBinder::IsBound(std::string_view panelType) const { return _panels.find(panelType) != _panels.end(); }

const std::string& UIBinder::PanelAddress(std::string_view panelType) const {
    auto it = _panels.find(panelType);
    if (it == _panels.end()) throw std::out_of_range(fmt::format("UIBinder中未绑定面板{}", panelType));
    return it->second;
}

void UIManager::Init() { engine::DontDestroyOnLoad(node()); }

// Copies the fixed table into a vector, which the coroutine then owns as its parameter across
// suspensions.
engine::Task<void> UIManager::Initialize(std::function<void()> complete) {
    const auto& table = UIConfig::CanvasInfos();
    return InitializeWith(std::vector<CanvasInfo>(table.begin(), table.end()), std::move(complete));
}

engine::Task<void> UIManager::InitializeWith(std::vector<CanvasInfo> infos, std::function<void()> complete) {
    // Stored in a member for the length of the load, then taken out and run as the last step.
    initCompleteHandle = std::move(complete);
    engine::DontDestroyOnLoad(node());

    // Every asset labelled both "UI" and "Basic": the templates and the grey material.
    std::vector<std::shared_ptr<engine::Asset>> assets;
    std::vector<std::string> labels;
    for (std::string_view label : UIConfig::BASIC_UI_LABEL) labels.emplace_back(label);
    try {
        // Intersection keeps only the assets that carry both labels. Whatever the load throws is
        // logged in detail below, and the caller gets one uniform error.
        assets = co_await engine::LoadAssetsAsync<engine::Asset>(std::move(labels), engine::MergeMode::Intersection);
    } catch (const std::exception& e) {
        spdlog::error("UIManager: the basic interface assets: {}", e.what());
        throw std::runtime_error("加载失败");
    }
    if (assets.empty()) throw std::runtime_error("加载失败");
    // Shares ownership of the assets for as long as the manager holds them, since the template map
    // stores only raw pointers to their roots.
    _loaded = assets;
    _templates.clear();
    for (const auto& a : assets) {
        // Templates are filed by asset name, the same name that make looks up. Of the other
        // assets, only the one with the grey material's name is kept by itself.
        if (auto* t = dynamic_cast<engine::TemplateAsset*>(a.get()))
            _templates[a->name()] = t->root();
        else if (a->name() == UIConfig::GRAY_MATERIAL_NAME)
            _grayMaterial = a;
    }
    if (!_grayMaterial)
        throw std::runtime_error("UIManager: the basic interface assets hold no material \"" +
                                 std::string(UIConfig::GRAY_MATERIAL_NAME) + "\"");

    // Instantiates a template by name and marks the copy to survive scene loads. The copy is
    // renamed to the template's exact name. An unknown name throws, which ends the whole set-up.
    auto make = [this](std::string_view name) -> engine::Node* {
        auto it = _templates.find(name);
        if (it == _templates.end())
            throw std::runtime_error("UIManager: the basic interface assets hold no template \"" + std::string(name) +
                                     "\"");
        engine::Node* n = it->second->Instantiate(nullptr);
        n->SetName(std::string(name));
        engine::DontDestroyOnLoad(n);
        return n;
    };
    UICamera = make(UIConfig::UI_CAMERA_NAME);
    EventSystem = make(UIConfig::EVENT_SYSTEM_NAME);
    engine::Node* tips = make(UIConfig::LOADING_UI_TIPS_NAME);
    LoadingTips = tips->GetComponent<UILoadingTips>();
    // The overlay component is added when the template does not carry one.
    if (!LoadingTips) LoadingTips = tips->AddComponent<UILoadingTips>();

    Canvases.clear();
    for (const CanvasInfo& info : infos) {
        // Tested before the node is made, so a repeated type never gets a second canvas node or
        // replaces the first in the map.
        if (Canvases.contains(info.CanvasType))
            throw std::runtime_error(fmt::format("重复加入了相同类型的画布！{}{}", CanvasTypeName(info.CanvasType),
                                                 info.CanvasName));
        engine::Node* n = make(info.CanvasName);
        auto* c = n->GetComponent<UICanvas>();
        if (!c) c = n->AddComponent<UICanvas>();
        // The camera must already exist here, which is why it is made before the canvases.
        c->Setup(info, UICamera.get());
        Canvases[info.CanvasType] = c;
    }

    // No component kind and no panel is bound in this game: the pools stay empty and nothing is
    // preloaded.
    ComponentPools = PoolGroup<std::string>();

    // Set before any callback runs, so callbacks already see the manager as initialised.
    isInitialize = true;
    // The list is moved to a local first, so a callback may add to lateInitEvent without
    // disturbing this loop. What it adds is not run in this pass.
    auto late = std::move(lateInitEvent);
    lateInitEvent.clear();
    for (auto& fn : late)
        if (fn) fn();
    // The handle is emptied before the call, so it runs once per initialisation and may itself
    // store a new one.
    if (auto done = std::exchange(initCompleteHandle, nullptr)) done();
}

// A type that was never made and a canvas whose weak reference has gone null end in the same
// exception, so the reference returned is to a canvas that exists at that moment.
UICanvas& UIManager::GetCanvas(CanvasType canvasType) const {
    auto it = Canvases.find(canvasType);
    UICanvas* c = it == Canvases.end() ? nullptr : it->second.get();
    if (!c) throw std::out_of_range(fmt::format("找不到画布{}", CanvasTypeName(canvasType)));
    return *c;
}

engine::Node* UIManager::OpenPanel(std::string_view panelType) {
    (void)Binder.PanelAddress(panelType);  // fails for an unbound type
    // A bound panel would be made from its address here; this game binds none.
    auto it = Panels.find(panelType);
    // Null for a bound type with no entry in Panels, so callers must test the result even when
    // nothing is thrown.
    return it == Panels.end() ? nullptr : it->second.get();
}

}  // namespace framework
