#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "framework/core/deferred_actions.h"
#include "framework/core/singleton.h"

namespace engine::ui {
class Button;
}

namespace lumo {

// The layer a panel is placed on; its name is the name of the layer node under the canvas.
enum class PanelHierarchy : std::int32_t { Top = 0, TopLower = 1, Middle = 2, MiddleLower = 3, Bottom = 4, BottomLower = 5 };
// What hiding a panel does: Once and Normal destroy it, Frequent only deactivates it for reuse
// (and keeps it through ClearPanel).
enum class PanelCacheMode : std::int32_t { Once = 0, Normal = 1, Frequent = 2 };

std::string_view PanelHierarchyName(PanelHierarchy hierarchy);
std::string_view PanelCacheModeName(PanelCacheMode mode);

// Makes, reuses, hides and destroys the screens outside the 3D run by name, on the six layers of
// the one interface canvas that lives for the whole process. Also loads scenes, floats tips,
// switches all interface input on and off and opens the hidden test screen after a tap burst.
class PanelManager : public framework::Singleton<PanelManager> {
public:
    static constexpr float kTapBurstSeconds = 3.0f;
    static constexpr int kTapBurstCount = 10;  // taps beyond this within the burst open the screen

    engine::Weak<engine::Node> PanelCanvas;
    engine::Weak<engine::ui::Button> testBtn;
    std::int32_t clickTimes = 0;

    // Keeps `t` across scene loads and maps the layers to its children of the same names. A
    // missing layer node fails with std::invalid_argument naming it. "Top/testBtn", when there,
    // counts taps for the test screen.
    void Initialize(engine::Node* t);
    bool IsInitialized() const { return static_cast<bool>(PanelCanvas); }

    // The panel recorded under `panelName` if it still exists (staying on its layer), otherwise a
    // new copy of the "PanelFab" template of that name on the layer; active, unrotated, scale 1,
    // and recorded with `cacheMode`. Null before Initialize (logged); a missing template fails as the
    // template store does (std::out_of_range).
    engine::Node* ShowPanel(std::string_view panelName, PanelHierarchy panelHierarchy, PanelCacheMode cacheMode);
    // The same with the panel made from `fab` when none is recorded under the name (a stand-in for
    // a screen whose own template is not in this build). Throws std::invalid_argument for no template.
    engine::Node* ShowPanel(std::string_view panelName, PanelHierarchy panelHierarchy, PanelCacheMode cacheMode,
                            const engine::Node* fab);
    // By the recorded cache mode: destroy and forget, or deactivate and keep. Unknown names are ignored.
    void HidePanel(std::string_view panelName);
    // Records a panel that was not made here (the start-up loading screen).
    void AddExistPanel(std::string_view panelName, engine::Node* panel, PanelCacheMode cacheMode);
    // Hides every recorded panel that is not Frequent.
    void ClearPanel();
    // Replaces the open scene with the one at `path`; `callBack` runs once it is in place.
    void LoadSceneAsync(std::string path, std::function<void()> callBack);
    // A tip floating up from the top layer. The tip shows its template's own text; `tipsText` is
    // only logged (see ShowTips in the source). Before Initialize it fails with std::logic_error,
    // without the "UIFab" tip template with std::out_of_range.
    void ShowTips(std::string_view tipsText);
    // The same tip with `text` on its label (a message of the game's own, not the template's).
    // Before Initialize it is only logged.
    void ShowMessageTip(std::string_view text);
    // All interface input on or off.
    void AllowTouch();
    void ForbidTouch();
    // One tap on the hidden test button.
    void ShowTestPanel();

    // The recorded panel (null when none, or when it no longer exists) and its cache mode.
    engine::Node* GetPanel(std::string_view panelName) const;
    std::optional<PanelCacheMode> GetCacheMode(std::string_view panelName) const;
    engine::Node* Layer(PanelHierarchy hierarchy) const;

private:
    friend class framework::Singleton<PanelManager>;
    PanelManager() = default;

    std::map<std::string, engine::Weak<engine::Node>, std::less<>> _panelDictionary;
    std::map<std::string, PanelCacheMode, std::less<>> _cacheModeDictionary;
    std::map<std::string, engine::Weak<engine::Node>, std::less<>> hierarchyTransforms;
    framework::DeferredActions::Handle _tapBurstReset;
};

}  // namespace lumo
