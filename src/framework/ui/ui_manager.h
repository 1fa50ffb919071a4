#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/pool_group.h"
#include "framework/core/singleton.h"
#include "framework/ui/ui_config.h"

namespace engine {
class Asset;
class Node;
}  // namespace engine

namespace framework {

class UICanvas;
class UILoadingTips;

// The panels and components the framework's interface manager can open: none are bound in this
// game, so its panel and component operations stay idle; binding and asking still check.
class UIBinder {
public:
    // Fails with "不可重复绑定面板类型{0}" for a type bound before.
    void BindPanel(const std::string& panelType, std::string address);
    bool IsBound(std::string_view panelType) const;
    // Fails with "UIBinder中未绑定面板{0}" for a type never bound.
    const std::string& PanelAddress(std::string_view panelType) const;
    const std::map<std::string, std::string, std::less<>>& Panels() const { return _panels; }

private:
    std::map<std::string, std::string, std::less<>> _panels;
};

// The framework's interface bootstrap (run only by the framework's launch, which the game's own
// start-up does not use): the interface camera, the input event system's node, the loading
// overlay and six canvases keyed by CanvasType, all made from the basic interface templates (the
// assets labelled both "UI" and "Basic") and kept across scene loads.
class UIManager final : public MonoSingleton<UIManager> {
public:
    LUMO_COMPONENT(UIManager)

    engine::Weak<engine::Node> UICamera;
    engine::Weak<engine::Node> EventSystem;
    std::map<CanvasType, engine::Weak<UICanvas>> Canvases;
    std::map<std::string, engine::Weak<engine::Node>, std::less<>> Panels;
    std::function<void()> initCompleteHandle;
    bool isInitialize = false;
    std::vector<std::function<void()>> lateInitEvent;
    engine::Weak<UILoadingTips> LoadingTips;
    std::map<std::string, std::string, std::less<>> ComponentLocationsDic;
    PoolGroup<std::string> ComponentPools;
    UIBinder Binder;

    // Builds it all (see above); `complete` runs at the end. Fails with "加载失败" when the basic
    // assets cannot be loaded, "重复加入了相同类型的画布！" with the type and canvas name for a
    // second canvas of one type, and with the template's name when one is missing.
    engine::Task<void> Initialize(std::function<void()> complete = {});
    // The same with another canvas table (UIConfig::CanvasInfos for Initialize).
    engine::Task<void> InitializeWith(std::vector<CanvasInfo> infos, std::function<void()> complete);

    // Fails with "找不到画布{0}" (the type's name in place of {0}) when there is none.
    UICanvas& GetCanvas(CanvasType canvasType) const;
    // Opening a panel needs it bound: fails as UIBinder::PanelAddress does.
    engine::Node* OpenPanel(std::string_view panelType);
    // The grey material of the basic assets, once initialised.
    const std::shared_ptr<engine::Asset>& GrayMaterial() const { return _grayMaterial; }

protected:
    void Init() override;

private:
    std::map<std::string, engine::Node*, std::less<>> _templates;
    std::vector<std::shared_ptr<engine::Asset>> _loaded;
    std::shared_ptr<engine::Asset> _grayMaterial;
};

}  // namespace framework
