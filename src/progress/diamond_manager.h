#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "framework/core/deferred_actions.h"
#include "framework/core/singleton.h"

namespace engine::ui {
class Text;
}
namespace framework {
class MonoPool;
}

namespace lumo {

// Owns the on-screen diamond counter and every change of the balance: awards fly a burst of icons
// into the counter, purchases fly icons from it to the button that bought, and a balance that is
// too low opens the add-diamonds screen. It lives in the start-up scene, so its presence is how
// the other scenes know that start-up has run.
//
// Counter nodes, found under this node at creation: "diamondBg" (the background), its children
// "diamond" (the icon: target of awards, start of purchases and the template of the flying icons),
// "numText" (a Text with the shown number) and "addVBtn" (the plus button). A missing node only
// leaves its part out.
class DiamondManager final : public framework::MonoSingleton<DiamondManager> {
public:
    LUMO_COMPONENT(DiamondManager)

    static constexpr float kInitDelay = 0.5f;          // fixed-step seconds after creation
    static constexpr float kTouchBlockTime = 1.0f;      // a purchase's effect comes this long after the tap
    static constexpr int kPathPointCount = 30;
    static constexpr int kMaxSpendIcons = 20;

    // The live balance; the profile's diamondNum is set equal to it at every change. 0 until Init.
    std::int32_t DiamondNum = 0;
    bool hasInit = false;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Once only: reads the balance from the profile, builds the icon pool, shows the number and
    // wires the plus button. Runs kInitDelay after creation, or earlier when the balance changes.
    void Init() override;

    // Shows or hides the background, the icon and the number text together.
    void SetDiamondBgActive(bool active);
    // Awards `num` (>= 0): the icon burst, then the balance, saved at once.
    void AddDiamond(std::int32_t num);
    // Spends `num` (>= 0). With too few diamonds opens the add-diamonds screen and spends nothing;
    // `callback` never runs then. Otherwise the balance drops and is saved at once; with a target the
    // icons fly to it and `callback` runs kTouchBlockTime later, with touch blocked until then;
    // without one `callback` runs at once.
    void ReduceDiamond(std::int32_t num, std::function<void()> callback = nullptr,
                       engine::Node* targetTransform = nullptr);
    void ClearDiamond();
    void SaveDiamondNum();
    void ShowAddDiamondPanel();

    // The award and spend animations (AddDiamond and ReduceDiamond run them).
    void AddAction(std::int32_t num);
    void ReduceAction(std::int32_t num, std::function<void()> callback, engine::Node* targetTransform);
    // Pulses the counter icon, replacing a pulse still running.
    void DiamondScale();

    // Flying icons handed out and not yet back, and the pool they come from (null before Init or
    // without a counter icon).
    std::size_t FlyingIconCount() const;
    framework::MonoPool* DiamondPool() const;
    // The number the counter shows now (it catches up with DiamondNum through the animations).
    std::int32_t ShownNumber() const { return _shownNumber; }

private:
    void ShowNumber(std::int32_t number);
    // An icon from the pool under this node at scale 1; null without a pool.
    engine::Node* TakeIcon();
    static void GiveBackIcon(engine::Node* icon);
    void FlyIn(engine::Node* icon);
    void EnsureInit();
    void ReleaseTouchBlock();

    engine::Weak<engine::Node> _diamondBg;
    engine::Weak<engine::Node> _diamondTransform;
    engine::Weak<engine::ui::Text> _diamondNumText;
    engine::Weak<engine::Node> _addBtnTransform;
    engine::Weak<framework::MonoPool> _diamondPool;
    engine::tween::Tween _diamondScaleSequence;
    framework::DeferredActions _actions;
    std::int32_t _shownNumber = 0;
    int _touchBlocks = 0;  // purchases whose touch block is still running
};

}  // namespace lumo
