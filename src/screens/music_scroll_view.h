#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/event_handlers.h"
#include "framework/core/event_listener.h"
#include "framework/core/expand_behaviour.h"

namespace engine::ui {
class RectTransform;
}

namespace lumo {

class MusicBar;

// One tab's list of the music screen: only as many song bars as fit on screen (and one more),
// reused as the list scrolls, at most one a fixed step. Scrolls as a phone list does: a drag
// moves it with the finger, a flick goes on and slows down, the ends stretch and spring back;
// the mouse wheel moves it by a bar's step.
//
// Children: "Viewport" (an Image that takes the drags) with "Content" (anchored at the top).
// Bars are copies of the "musicBar" template of the UIFab templates, named "bar0", "bar1", ...
class MusicScrollView final : public framework::ExpandBehaviour,
                              public framework::IHandleEvent,
                              public engine::ui::IBeginDragHandler,
                              public engine::ui::IDragHandler,
                              public engine::ui::IEndDragHandler,
                              public engine::ui::IScrollHandler {
public:
    LUMO_COMPONENT(MusicScrollView)

    // How far past the bar above the viewport's top a bar is moved to the end.
    static constexpr float kReuseMargin = 100.0f;
    static constexpr float kSlideDelay = 0.02f;
    // A flick's speed falls to this share each second.
    static constexpr float kDecelerationRate = 0.135f;
    // Seconds an end stretched past takes to spring back.
    static constexpr float kElasticity = 0.1f;
    // Canvas units one notch of the wheel moves the list.
    static constexpr float kWheelStep = 120.0f;

    std::int32_t Spacing = 24;
    float TopSpacing = 20.0f;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;

    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // Takes the list ("allMusicTable", "hotMusicTable" or "myMusicTable") and makes its bars.
    // Throws std::invalid_argument for any other name.
    void Init(std::string_view tableName);
    // The bars slide in from the right (num > 0) or the left (num < 0), the top one first.
    void ShowAction(int num);

    void OnBeginDrag(const engine::ui::PointerEventData& data) override;
    void OnDrag(const engine::ui::PointerEventData& data) override;
    void OnEndDrag(const engine::ui::PointerEventData& data) override;
    void OnScroll(const engine::ui::PointerEventData& data) override;

    // The content's anchored y: 0 at the top, growing as the list scrolls towards later songs.
    float contentPosY() const;
    void SetContentPosY(float y);
    // The furthest the content goes without stretching.
    float maxContentPosY() const;
    float contentHeight() const;
    float velocity() const { return _velocity; }
    bool dragging() const { return _dragging; }

    const std::string& pageName() const { return _pageName; }
    const std::vector<std::string>& musicTable() const { return _musicTable; }
    int barNum() const { return _barNum; }
    float barHeight() const { return _barHeight; }
    int firstListNum() const { return _firstListNum; }
    int lastListNum() const { return _lastListNum; }
    int pageNum() const { return _pageNum; }
    // The bars in creation order.
    std::vector<MusicBar*> bars() const;
    // The song identifiers the bars show, top to bottom.
    std::vector<std::string> shownSongs() const;

private:
    static constexpr std::array<framework::EventID, 1> kEvents{framework::EventID::SelectMusicScrollView};
    // Moves one bar from one end to the other when the list has scrolled far enough.
    void ReuseBars();
    float ViewportHeight() const;
    float CanvasDeltaY(const engine::ui::PointerEventData& data) const;
    float Stretched(float raw) const;
    void PostPosition();

    engine::Weak<engine::ui::RectTransform> _viewport;
    engine::Weak<engine::ui::RectTransform> _content;
    std::vector<engine::Weak<engine::Node>> _musicBarArr;
    std::vector<std::string> _musicTable;
    std::string _pageName;
    int _barNum = 0;
    float _barHeight = 0.0f;
    float _lastContentPosY = 0.0f;
    bool _isCreating = false;
    int _firstListNum = -1;
    int _lastListNum = -1;
    int _pageNum = 0;

    bool _dragging = false;
    float _dragRaw = 0.0f;  // where the finger would have put the content without the ends' stretch
    float _velocity = 0.0f;
    float _prevPosY = 0.0f;
    float _lastPostedY = -1.0f;
    std::unique_ptr<framework::EventListener> _listener;
};

}  // namespace lumo
