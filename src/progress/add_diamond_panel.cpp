/*
 * Runs a screen that offers diamonds for a watched video and holds a countdown still meanwhile.
 * Enabling it sets _shown and sends the pause notice. ResumeCountdown clears _shown as it sends
 * the matching notice, so whichever of Hide and OnDisable gets there first sends it and the other
 * does not. A finished video goes through Reward to the balance and then to Hide.
 */
#include "progress/add_diamond_panel.h"

#include <spdlog/spdlog.h>

#include "engine/ui/button.h"
#include "framework/core/event_center.h"
#include "platform/ad_manager.h"
#include "progress/diamond_manager.h"
#include "platform/report_manager.h"
#include "music/sound_manager.h"
#include "shared/name_tables.h"
#include "panels/panel_manager.h"

namespace lumo {

namespace {

// Only a required button is logged when missing; the caller gets null either way and then adds no
// listener.
engine::ui::Button* FindButton(engine::Node* root, const char* path, bool required) {
    engine::Node* n = root->Find(path);
    auto* button = n ? n->GetComponent<engine::ui::Button>() : nullptr;
    if (!button && required) spdlog::error("AddDiamondPanel '{}': no button at \"{}\"", root->name(), path);
    return button;
}

}  // namespace

void AddDiamondPanel::Awake() {
    ReportManager::Instance().ReportData(ReportEvent::Panel, PanelEvent::AddDiamondPanel);
    BeforeShowPanel();
    videoBtn = FindButton(node(), kVideoButtonPath, true);
    closeBtn = FindButton(node(), kCloseButtonPath, true);
    auto close = [this] {
        SoundManager::Instance().Play(SoundNames::Button);
        Hide();
    };
    if (auto* b = closeBtn.get()) b->onClick.AddListener(close);
    if (auto* b = FindButton(node(), kBackgroundPath, false)) b->onClick.AddListener(close);
    if (auto* b = videoBtn.get())
        b->onClick.AddListener([this] {
            SoundManager::Instance().Play(SoundNames::Button);
            WatchVideo();
        });
}

void AddDiamondPanel::OnEnable() {
    PanelBase::OnEnable();
    _shown = true;
    framework::EventCenter::Instance().Notice(framework::EventID::PauseTimeCunt);
    ShowPanel();
}

void AddDiamondPanel::Show() { node()->SetActive(true); }

void AddDiamondPanel::OnDisable() {
    // Gone without a Hide (its scene closed): the countdown underneath must not stay paused.
    if (_shown) ResumeCountdown();
}

void AddDiamondPanel::Hide() {
    if (!_shown) return;
    // Deactivating the node directly can run OnDisable before this method goes on, and that
    // already resumes the countdown. This is why _shown is tested a second time below.
    if (PanelManager::Instance().GetPanel(PanelName::AddDiamondPanel) == node())
        HidePanel();
    else
        node()->SetActive(false);
    // The countdown resumes as the close animation starts, not when the screen is gone.
    if (_shown) ResumeCountdown();
}

void AddDiamondPanel::ResumeCountdown() {
    _shown = false;
    framework::EventCenter::Instance().Notice(framework::EventID::ResumeTimeCunt);
}

void AddDiamondPanel::WatchVideo() {
    // Held weakly because the video may end after the screen is destroyed; Reward is then not
    // called.
    engine::Weak<AddDiamondPanel> self(this);
    AdManager::Instance().ShowVideo(kVideoScene, [self] {
        if (self) self->Reward();
    });
}

void AddDiamondPanel::Reward() {
    // The award does not depend on _shown, so a video that ends while the screen is closing still
    // pays; Hide then returns early.
    DiamondManager::Instance().AddDiamond(kRewardDiamonds);
    Hide();
}

}  // namespace lumo
