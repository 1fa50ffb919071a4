/*
 * Shows one song table through a small ring of bars, which are moved from one end of the list to
 * the other and given new songs as it scrolls. Init loads the table, sizes the content and makes
 * the bars. After that the drag and wheel handlers set the content's y position, Update adds the
 * flick and the spring at the ends, and FixedUpdate compares the position with the one it saw last
 * to decide which end may give up a bar. Update also announces the visible range whenever the
 * position has changed.
 */
#include "screens/music_scroll_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/time/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "framework/core/event_center.h"
#include "music/music_manager.h"
#include "panels/fab_manager.h"
#include "progress/music_bar.h"
#include "shared/name_tables.h"

namespace lumo {

namespace tw = engine::tween;

namespace {

// Init calls this before it stores anything, so an unknown name throws and leaves the list as it
// was.
MusicTableName TableByName(std::string_view name) {
    if (name == "allMusicTable") return MusicTableName::allMusicTable;
    if (name == "hotMusicTable") return MusicTableName::hotMusicTable;
    if (name == "myMusicTable") return MusicTableName::myMusicTable;
    throw std::invalid_argument("没有找到音乐列表: \"" + std::string(name) + "\"");
}

engine::ui::RectTransform* RectOf(engine::Node* n) { return n ? n->GetComponent<engine::ui::RectTransform>() : nullptr; }

// Moves `current` towards `target` as a critically damped spring that takes about `smoothTime`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // The polynomial stays close to e^x, so the spring settles without overshooting wildly on a
    // long frame. With smoothTime 0.1 and dt 0.02, omega is 20, x is 0.4 and decay about 0.670; a
    // list at rest at -50 with target 0 gets temp -20, moves to about -46.9 and leaves with a
    // velocity of about 268.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    return target + (change + temp) * decay;
}

}  // namespace

void MusicScrollView::Fields(engine::FieldVisitor& v) {
    v.Field("Spacing", Spacing);
    v.Field("TopSpacing", TopSpacing);
}

void MusicScrollView::Awake() {
    _viewport = RectOf(node()->Find("Viewport"));
    _content = RectOf(node()->Find("Viewport/Content"));
    // A missing part is only logged here: the position and height getters fall back to 0 or to
    // this node's own rect, and Init is what refuses to go on without content.
    if (!_viewport || !_content)
        spdlog::error("MusicScrollView \"{}\": \"Viewport\" and \"Viewport/Content\" need a RectTransform", node()->name());
    _listener = std::make_unique<framework::EventListener>(this, true);
}

void MusicScrollView::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void MusicScrollView::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::SelectMusicScrollView) return;
    const bool shown = data.AsString().value_or("") == _pageName;
    node()->SetActive(shown);
    // PostPosition skips a position equal to the last one posted. For any position of 0 or more
    // this value is negative, so the next Update is sure to post.
    if (shown) _lastPostedY = -1.0f - contentPosY();  // tell the bars where they are again
}

float MusicScrollView::ViewportHeight() const {
    if (auto* v = _viewport.get()) return v->rect().height;
    auto* own = node()->GetComponent<engine::ui::RectTransform>();
    return own ? own->rect().height : 0.0f;
}

float MusicScrollView::contentPosY() const {
    auto* c = _content.get();
    return c ? c->anchoredPosition.y : 0.0f;
}

void MusicScrollView::SetContentPosY(float y) {
    if (auto* c = _content.get()) c->anchoredPosition.y = y;
}

float MusicScrollView::contentHeight() const {
    auto* c = _content.get();
    return c ? c->sizeDelta.y : 0.0f;
}

// The floor of 0 keeps a list shorter than the viewport from scrolling. A content height of 4500
// in a viewport of 1000 gives 3500; a height of 900 gives 0.
float MusicScrollView::maxContentPosY() const { return std::max(0.0f, contentHeight() - ViewportHeight()); }

void MusicScrollView::Init(std::string_view tableName) {
    const MusicTableName table = TableByName(tableName);
    _pageName = std::string(tableName);
    _musicTable = SongCatalog::Instance().GetMusicTableByName(table);
    engine::Node* fab = FabManager::Instance().GetFabByName(FolderLabel::UIFab, UIFabName::MusicBar);
    auto* fabRect = RectOf(fab);
    auto* content = _content.get();
    if (!fabRect || !content) throw std::runtime_error("MusicScrollView: no song bar template or no content to hold it");

    const float h = ViewportHeight();
    _barHeight = fabRect->sizeDelta.y;
    const float step = _barHeight + static_cast<float>(Spacing);
    const int n = static_cast<int>(_musicTable.size());
    // Enough bars to fill the viewport plus a spare to move, but no more than there are songs.
    // With a height of 1100, bars of 176 and Spacing 24, step is 200 and 5.5 + 1 rounds up to 7; a
    // table of 4 songs gets 4.
    _barNum = std::min(static_cast<int>(std::ceil(h / step + 1.0f)), n);
    content->anchorMin = content->anchorMax = {0.5f, 1.0f};
    content->pivot = {0.5f, 1.0f};
    // The half viewport added to the songs' own height leaves room under the last song, so it can
    // be scrolled well clear of the bottom edge.
    content->sizeDelta.y = h * 0.5f + step * static_cast<float>(n);
    content->anchoredPosition.y = 0.0f;
    _lastContentPosY = 0.0f;

    _isCreating = true;
    _musicBarArr.clear();
    for (int i = 0; i < _barNum; ++i) {
        engine::Node* barNode = fab->Instantiate(content->node());
        barNode->SetName("bar" + std::to_string(i));
        auto* rect = RectOf(barNode);
        rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
        // Bars hang from the content's top edge by their centres, so y is negative and falls by
        // one step a bar: with TopSpacing 20, height 176 and step 200 they sit at -108, -308,
        // -508.
        rect->anchoredPosition = {0.0f, -(TopSpacing + _barHeight * 0.5f + step * static_cast<float>(i))};
        if (auto* bar = barNode->GetComponent<MusicBar>()) bar->Init(_musicTable[i], PanelName::HomePanel);
        _musicBarArr.emplace_back(barNode);
        if (i == 0) _firstListNum = 0;
        // A list of one bar or none never gets here, so _lastListNum keeps its initial -1 and
        // ReuseBars does nothing.
        if (i > 0 && i == _barNum - 1) _lastListNum = i;
    }
    _isCreating = false;
}

void MusicScrollView::ShowAction(int num) {
    if (num == 0) return;
    std::vector<engine::Node*> order;
    for (auto& w : _musicBarArr)
        if (engine::Node* n = w.get()) order.push_back(n);
    // Slots stop matching the order on screen once bars have been reused, so the order is taken
    // from the bars' real height in the canvas.
    std::stable_sort(order.begin(), order.end(), [](engine::Node* a, engine::Node* b) {
        return RectOf(a)->frame().origin.y > RectOf(b)->frame().origin.y;
    });
    const float w = engine::ui::Screen::size().x;
    for (std::size_t i = 0; i < order.size(); ++i) {
        engine::Node* n = order[i];
        auto* rect = RectOf(n);
        // A slide still running from an earlier call would pull the same x position against the
        // new one.
        tw::KillTweensOf(rect);
        rect->anchoredPosition.x = num > 0 ? w : -w;
        // For num > 0 a bar starts one screen width to the right, runs 100 units past its place to
        // the left in 0.2 s and settles back in 0.1 s. The third bar, i = 2, waits 0.04 s first.
        // Only x is animated, so ReuseBars can change y meanwhile.
        tw::Sequence::Create()
            .AppendInterval(kSlideDelay * static_cast<float>(i))
            .Append(tw::AnchorPosX(rect, num > 0 ? -100.0f : 100.0f, 0.2f).SetEase(tw::Ease::OutSine))
            .Append(tw::AnchorPosX(rect, 0.0f, 0.1f).SetEase(tw::Ease::OutSine))
            .SetLink(n);
    }
}

std::vector<MusicBar*> MusicScrollView::bars() const {
    std::vector<MusicBar*> out;
    for (auto& w : _musicBarArr)
        if (engine::Node* n = w.get()) out.push_back(n->GetComponent<MusicBar>());
    return out;
}

std::vector<std::string> MusicScrollView::shownSongs() const {
    std::vector<engine::Node*> order;
    for (auto& w : _musicBarArr)
        if (engine::Node* n = w.get()) order.push_back(n);
    // The bars share one parent, so their anchored y is enough to compare. The spare bar is listed
    // too, even when it lies outside the viewport.
    std::stable_sort(order.begin(), order.end(), [](engine::Node* a, engine::Node* b) {
        return RectOf(a)->anchoredPosition.y > RectOf(b)->anchoredPosition.y;
    });
    std::vector<std::string> ids;
    for (engine::Node* n : order)
        if (auto* bar = n->GetComponent<MusicBar>()) ids.push_back(bar->musicId());
    return ids;
}

void MusicScrollView::FixedUpdate() {
    ExpandBehaviour::FixedUpdate();
    const float c = contentPosY();
    if (c == _lastContentPosY) return;
    ReuseBars();
    // Stored only after ReuseBars, which needs the old value to tell the direction of the scroll.
    _lastContentPosY = c;
}

// The slots of _musicBarArr form a ring: _firstListNum is the slot of the top bar, _lastListNum
// that of the bottom bar, and the bottom bar's song is _lastListNum + _pageNum * b. Each branch
// must move both slots and the page together, or bars would be given the wrong songs.
void MusicScrollView::ReuseBars() {
    if (_isCreating || _firstListNum == -1 || _lastListNum == -1) return;
    const float c = contentPosY();
    const float c0 = _lastContentPosY;
    const int b = static_cast<int>(_musicBarArr.size());
    const int n = static_cast<int>(_musicTable.size());
    engine::Node* p = _musicBarArr[_firstListNum].get();
    engine::Node* q = _musicBarArr[_lastListNum].get();
    if (!p || !q) return;
    auto* pr = RectOf(p);
    auto* qr = RectOf(q);
    const float step = _barHeight + static_cast<float>(Spacing);
    const auto indexOf = [this](engine::Node* bar) {
        for (std::size_t i = 0; i < _musicBarArr.size(); ++i)
            if (_musicBarArr[i].get() == bar) return static_cast<int>(i);
        spdlog::error("在_musicBarArr中没有找到该元素");
        return -1;
    };
    if (c > c0) {
        // An anchored y plus the scroll is the bar centre's height above the viewport's top edge.
        // With TopSpacing 20 and Spacing 24 the top bar is moved only when its centre is more than
        // 144 above that edge.
        if (pr->anchoredPosition.y + c <= TopSpacing + static_cast<float>(Spacing) + kReuseMargin) return;
        // With 6 bars in their first order, _lastListNum 5 and page 0 give song 6. Slot 0 goes to
        // the bottom, so the page becomes 1, the first slot 1 and the last slot 0; the next move
        // then gives 0 + 6 + 1 = 7.
        const int k = _lastListNum + _pageNum * b + 1;
        if (k >= n) return;
        pr->anchoredPosition.y = qr->anchoredPosition.y - step;
        const int at = indexOf(p);
        if (at < 0) return;
        if (at == 0) ++_pageNum;
        _firstListNum = at + 1 == b ? 0 : at + 1;
        _lastListNum = at;
        if (auto* bar = p->GetComponent<MusicBar>()) bar->Init(_musicTable[k], PanelName::HomePanel);
    } else if (c < c0) {
        if (qr->anchoredPosition.y + c >= -ViewportHeight() - _barHeight) return;
        // The song just above the top bar, which is b songs before the bottom one. Undoing the
        // first move, 6 * (1 - 1) + 0 gives song 0 and slot 0 returns to the top with page 0; at
        // the start of the table the result is -1 and nothing moves.
        const int k = b * (_pageNum - 1) + _lastListNum;
        if (k < 0) return;
        qr->anchoredPosition.y = pr->anchoredPosition.y + step;
        const int at = indexOf(q);
        if (at < 0) return;
        if (at != 0) {
            _firstListNum = at;
            _lastListNum = at - 1;
        } else {
            _firstListNum = 0;
            --_pageNum;
            _lastListNum = b - 1;
        }
        if (auto* bar = q->GetComponent<MusicBar>()) bar->Init(_musicTable[k], PanelName::HomePanel);
    }
}

float MusicScrollView::CanvasDeltaY(const engine::ui::PointerEventData& data) const {
    auto* canvas = node()->GetComponentInParent<engine::ui::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    // At a scale factor of 2, a finger going up 30 pixels has delta.y -30 and moves the content by
    // 15.
    return -data.delta.y / (scale > 0.0f ? scale : 1.0f);  // screen y runs down, canvas y up
}

float MusicScrollView::Stretched(float raw) const {
    // Past an end the list follows the finger less and less, never further than a viewport.
    const float view = std::max(ViewportHeight(), 1.0f);
    // In a viewport of 1000, pulling 100 past the end shows about 52, and pulling 1000 shows about
    // 355.
    const auto rubber = [view](float over) { return (1.0f - 1.0f / (over * 0.55f / view + 1.0f)) * view; };
    const float top = maxContentPosY();
    if (raw < 0.0f) return -rubber(-raw);
    if (raw > top) return top + rubber(raw - top);
    return raw;
}

void MusicScrollView::OnBeginDrag(const engine::ui::PointerEventData&) {
    _dragging = true;
    _velocity = 0.0f;
    _dragRaw = contentPosY();
    // Update measures the drag's speed from _prevPosY, so it must start at the present position or
    // the first frame would see a false jump.
    _prevPosY = _dragRaw;
}

void MusicScrollView::OnDrag(const engine::ui::PointerEventData& data) {
    if (!_dragging) return;
    // The sum is kept unstretched. Adding to the content's own position would apply the stretch
    // again on each event, and the list would not come back with the finger.
    _dragRaw += CanvasDeltaY(data);
    SetContentPosY(Stretched(_dragRaw));
}

// _velocity is left as Update last measured it, and that is what carries the flick on.
void MusicScrollView::OnEndDrag(const engine::ui::PointerEventData&) { _dragging = false; }

void MusicScrollView::OnScroll(const engine::ui::PointerEventData& data) {
    _velocity = 0.0f;
    // The wheel stops a running flick and is clamped to the list's ends, so unlike a drag it
    // cannot stretch them.
    SetContentPosY(std::clamp(contentPosY() - data.scrollDelta.y * kWheelStep, 0.0f, maxContentPosY()));
}

void MusicScrollView::Update() {
    ExpandBehaviour::Update();
    // Unscaled time keeps the list moving when game time is slowed or stopped. The test below also
    // guards the division by dt.
    const float dt = engine::Time::unscaledDeltaTime();
    if (dt <= 0.0f) return;
    float c = contentPosY();
    const float top = maxContentPosY();
    if (_dragging) {
        const float now = (c - _prevPosY) / dt;
        // A running average smooths uneven input: at dt 0.02 a fifth of the difference is taken
        // each frame, so a finger that rests before lifting lets the speed die away.
        _velocity += (now - _velocity) * std::min(dt * 10.0f, 1.0f);
    } else if (c < 0.0f || c > top) {
        const float end = c < 0.0f ? 0.0f : top;
        // The spring takes over _velocity, so a flick that crosses an end runs on a little before
        // it turns back.
        c = SmoothDamp(c, end, _velocity, kElasticity, dt);
        if (std::abs(c - end) < 0.5f) {
            c = end;
            _velocity = 0.0f;
        }
        SetContentPosY(c);
    } else if (_velocity != 0.0f) {
        // Raising the rate to dt makes the slowing independent of the frame rate: 1000 units a
        // second becomes 135 after one second.
        _velocity *= std::pow(kDecelerationRate, dt);
        if (std::abs(_velocity) < 1.0f) _velocity = 0.0f;
        c += _velocity * dt;
        SetContentPosY(c);
    }
    // Fast enough to reuse one bar a fixed step, never faster: the list never runs out of bars.
    const float limit = (_barHeight + static_cast<float>(Spacing)) / engine::Time::kFixedStep;
    _velocity = std::clamp(_velocity, -limit, limit);
    _prevPosY = c;
    PostPosition();
}

void MusicScrollView::PostPosition() {
    const float c = contentPosY();
    if (c == _lastPostedY) return;
    _lastPostedY = c;
    auto* v = _viewport.get();
    if (!v) return;
    const engine::ui::Rect view = v->canvasRect();
    // The range is the viewport made half a bar longer at both ends, so a bar centred on a bound
    // just touches the edge. A viewport from 100 to 1100 with bars of 176 posts 1188 and 12.
    framework::EventCenter::Instance().Notice(
        framework::EventID::CheckPosition,
        std::make_shared<MusicBarPosInform>(view.y + view.height + _barHeight * 0.5f, view.y - _barHeight * 0.5f));
}

}  // namespace lumo
