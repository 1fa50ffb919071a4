#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "framework/core/event_listener.h"
#include "panels/home_tab.h"
#include "panels/panel_base.h"

namespace lumo {

class MusicScrollView;

// The song tab: three lists (all songs, hot songs, my songs), each a MusicScrollView made the
// first time its tab is chosen and kept while the screen lives. The screen opens on SetPanel
// "MusicPanel" and goes (through the home screen manager) on any other name, so each opening
// starts on the first tab.
//
// Children: "top" with the tab buttons "allMusicBtn", "hotMusicBtn", "myMusicBtn" (each with an
// Image and a Button) and the highlight "light"; "bottom", where the lists go.
class MusicPanel final : public PanelBase, public HomeTab, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(MusicPanel)

    static constexpr std::array<std::string_view, 3> kTables{"allMusicTable", "hotMusicTable", "myMusicTable"};
    static constexpr float kLightSeconds = 0.3f;

    // A tab button's colour: [0] normal, [1] chosen (the neon art's stand-in for two pictures).
    std::vector<glm::vec4> BtnSprites{glm::vec4(1.0f, 1.0f, 1.0f, 0.35f), glm::vec4(1.0f)};

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Init() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // Chooses tab `pageNum` (0 all, 1 hot, 2 mine) showing list `tableName`; the current tab again
    // does nothing.
    void BtnSelect(std::string_view tableName, int pageNum);

    int currentPageNum() const { return _currentPageNum; }
    bool isInit() const { return _isInit; }
    MusicScrollView* page(int pageNum) const;

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::SetPanel};
    void Open();
    void Close();

    std::array<engine::Weak<engine::Node>, 3> _btnTransforms;
    std::array<engine::Weak<engine::Node>, 3> _pages;
    engine::Weak<engine::Node> _topArea;
    engine::Weak<engine::Node> _bottomArea;
    engine::Weak<engine::Node> _btnLight;
    engine::tween::Tween _lightTween;
    int _currentPageNum = -1;
    bool _isInit = false;
    bool _closing = false;
    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
