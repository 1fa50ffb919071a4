/*
 * Keeps the diamond balance, saves it to the player's profile and animates its changes. DiamondNum
 * is the real balance and is stored at once; the number on screen follows later through tweens
 * that end by showing DiamondNum again. Additions spread pooled icons out and fly them to the
 * counter, while spending flies icons from the counter to a target and blocks touch until the
 * purchase callback has run. The stored balance is read in Init, shortly after Awake or at the
 * first change, whichever comes first.
 */
#include "progress/diamond_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/random/random.h"
#include "engine/time/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/core/mono_pool.h"
#include "framework/core/mono_pool_object.h"
#include "progress/data_manager.h"
#include "platform/report_manager.h"
#include "music/sound_manager.h"
#include "shared/name_tables.h"
#include "panels/panel_manager.h"
#include "framework/core/bezier_util.h"

namespace lumo {

namespace tw = engine::tween;
using engine::Node;
using engine::ui::RectTransform;

namespace {

// Interface elements are placed by their RectTransform chain, not by the node transform, so for
// them "world position" is the pivot in canvas space. Other nodes use their world position.
glm::vec3 ElementPosition(const Node* node) {
    if (const auto* rect = node->GetComponent<RectTransform>()) return glm::vec3(rect->frame().origin, 0.0f);
    return node->position();
}

// Works the layout backwards, from a canvas position to the anchoredPosition that puts the pivot
// there. On one axis, with a parent origin of 100, a scale of 2 and a position of 300, the pivot
// lies (300 - 100) / 2 = 100 into the parent; an anchor at 40 then leaves 60.
void PlaceElement(Node* node, const glm::vec3& position) {
    auto* rect = node->GetComponent<RectTransform>();
    if (!rect) {
        node->SetPosition(position);
        return;
    }
    const RectTransform::Frame parent = RectTransform::FrameOf(node->parent());
    glm::vec2 scale = parent.scale;
    // A parent scaled to zero would make the division below yield infinity or NaN.
    if (scale.x == 0.0f) scale.x = 1.0f;
    if (scale.y == 0.0f) scale.y = 1.0f;
    const glm::vec2 pivotInParent = (glm::vec2(position) - parent.origin) / scale;
    // The anchors as points in the parent's rect. When they differ, the pivot picks the reference
    // point between them: 0 and 200 with a pivot of 0.5 give 100.
    const glm::vec2 aMin = parent.rect.min() + rect->anchorMin * parent.rect.size();
    const glm::vec2 aMax = parent.rect.min() + rect->anchorMax * parent.rect.size();
    rect->anchoredPosition = pivotInParent - (aMin + (aMax - aMin) * rect->pivot);
}

// Straight segments from a start through points, walked at even speed along the length.
class Polyline {
public:
    // lengths_[i] is the distance walked from the start to points_[i]. Both vectors hold at least
    // the start, which At needs for its front() and back().
    Polyline(const glm::vec3& start, const std::vector<glm::vec3>& points) {
        points_.reserve(points.size() + 1);
        points_.push_back(start);
        points_.insert(points_.end(), points.begin(), points.end());
        lengths_.reserve(points_.size());
        lengths_.push_back(0.0f);
        for (std::size_t i = 1; i < points_.size(); ++i)
            lengths_.push_back(lengths_.back() + glm::length(points_[i] - points_[i - 1]));
    }
    // With lengths 0, 3, 7 and a fraction of 0.5, d is 3.5, the search stops at index 2, and the
    // result lies 0.5 / 4 = 0.125 along the second segment. A path of no length gives its last
    // point.
    glm::vec3 At(float fraction) const {
        const float total = lengths_.back();
        if (total <= 0.0f || fraction >= 1.0f) return points_.back();
        if (fraction <= 0.0f) return points_.front();
        const float d = fraction * total;
        // Finds the first point strictly beyond d, so points that coincide are stepped over.
        const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), d);
        const std::size_t i = static_cast<std::size_t>(it - lengths_.begin());  // 1 .. size-1
        const float segment = lengths_[i] - lengths_[i - 1];
        const float t = segment > 0.0f ? (d - lengths_[i - 1]) / segment : 1.0f;
        return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
    }

private:
    std::vector<glm::vec3> points_;
    std::vector<float> lengths_;
};

// A Bezier path into `end` as straight segments, followed in full 3D over `duration`.
tw::Tween FollowBezier(Node* icon, const glm::vec3& start, const glm::vec3& control, const glm::vec3& end,
                       float duration, tw::Ease ease) {
    // The path is computed once, so an end point that moves during the flight is not followed.
    auto line = std::make_shared<Polyline>(
        start, framework::BezierUtil::Bezier2Path(start, control, end, DiamondManager::kPathPointCount));
    engine::Weak<Node> target(icon);
    return tw::FromTo<float>(0.0f, 1.0f, duration,
                             [target, line](float f) {
                                 if (Node* n = target.get()) PlaceElement(n, line->At(f));
                             })
        .SetEase(ease)
        .SetLink(icon);
}

// Adds in 64 bits and clamps, because overflow of a signed 32-bit sum is undefined: 2147483640
// plus 100 gives 2147483647.
std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Called before anything changes, since a negative amount would turn an addition into a spend and
// a spend into an addition.
void RequireNotNegative(const char* what, std::int32_t num) {
    if (num < 0) throw std::invalid_argument(std::string("DiamondManager::") + what + ": negative amount " +
                                             std::to_string(num));
}

}  // namespace

void DiamondManager::Awake() {
    SetInstance(this);
    if (Node* bg = node()->Find("diamondBg")) {
        _diamondBg = bg;
        _diamondTransform = bg->Find("diamond");
        if (Node* text = bg->Find("numText")) _diamondNumText = text->GetComponent<engine::ui::Text>();
        _addBtnTransform = bg->Find("addVBtn");
    }
    SetDiamondBgActive(false);
    // EnsureInit may run Init before this wait ends; hasInit then makes the delayed call do
    // nothing.
    _actions.WaitFixedUpdateTimeToDo(kInitDelay, [this] { Init(); });
}

void DiamondManager::Update() { _actions.FrameStep(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()); }

void DiamondManager::FixedUpdate() {
    _actions.FixedStep(engine::Time::fixedDeltaTime(), engine::Time::fixedUnscaledDeltaTime());
}

void DiamondManager::OnDestroy() {
    // A purchase's wait goes with us; touch must not stay blocked for good.
    if (_touchBlocks > 0) {
        // Clears the whole count at once, as several purchases may still be waiting for their
        // release.
        _touchBlocks = 0;
        engine::ui::EventSystem::Instance().SetEnabled(true);
    }
    if (framework::MonoPool* pool = _diamondPool.get()) pool->Dispose(false);
}

void DiamondManager::Init() {
    if (hasInit) return;
    hasInit = true;
    DiamondNum = DataManager::Instance().UserData.diamondNum;
    if (Node* icon = _diamondTransform.get()) _diamondPool = framework::MonoPool::BuildPool(icon, true, "MonoPool");
    ShowNumber(DiamondNum);
    if (Node* add = _addBtnTransform.get())
        if (auto* button = add->GetComponent<engine::ui::Button>())
            button->onClick.AddListener([this] {
                ReportManager::Instance().ReportData(ReportEvent::NormalClick, NormalClickEvent::Home_AddDiamond);
                SoundManager::Instance().Play(SoundNames::Button);
                ShowAddDiamondPanel();
            });
}

void DiamondManager::EnsureInit() {
    // A change before the delayed read would save over the stored balance.
    if (!hasInit) Init();
}

void DiamondManager::SetDiamondBgActive(bool active) {
    if (Node* bg = _diamondBg.get()) bg->SetActive(active);
    if (Node* icon = _diamondTransform.get()) icon->SetActive(active);
    if (auto* text = _diamondNumText.get()) text->node()->SetActive(active);
}

void DiamondManager::AddDiamond(std::int32_t num) {
    RequireNotNegative("AddDiamond", num);
    EnsureInit();
    // Must come before the new sum is stored, because AddAction takes DiamondNum as the start of
    // its count: 50 plus 30 counts from 50 to 80.
    AddAction(num);
    DiamondNum = SaturatingAdd(DiamondNum, num);
    SaveDiamondNum();
}

// Spends num when the balance covers it. Otherwise it opens the add-diamond screen, leaves the
// balance alone and does not run the callback. Without a target the callback runs before this
// returns; with one it is left to ReduceAction.
void DiamondManager::ReduceDiamond(std::int32_t num, std::function<void()> callback, Node* targetTransform) {
    RequireNotNegative("ReduceDiamond", num);
    EnsureInit();
    if (DiamondNum < num) {
        ShowAddDiamondPanel();
        return;
    }
    // The check above keeps old - num from falling below zero.
    const std::int32_t old = DiamondNum;
    engine::Weak<DiamondManager> self(this);
    tw::Counter(old, old - num, 1.0f, [self](int n) { if (self) self->ShowNumber(n); })
        .OnComplete([self] { if (self) self->ShowNumber(self->DiamondNum); })
        .SetLink(this);
    // Reduced and saved before the callback can run, so a further spend made there is checked
    // against what is really left.
    DiamondNum -= num;
    SaveDiamondNum();
    SoundManager::Instance().Play(SoundNames::AddScore);
    if (targetTransform)
        ReduceAction(num, std::move(callback), targetTransform);
    else if (callback)
        callback();
}

void DiamondManager::ClearDiamond() {
    EnsureInit();
    DiamondNum = 0;
    ShowNumber(DiamondNum);
    SaveDiamondNum();
}

void DiamondManager::SaveDiamondNum() {
    DataManager& data = DataManager::Instance();
    data.UserData.diamondNum = DiamondNum;
    data.SaveUserData();
}

void DiamondManager::ShowAddDiamondPanel() {
    PanelManager::Instance().ShowPanel(PanelName::AddDiamondPanel, PanelHierarchy::Top, PanelCacheMode::Normal);
}

void DiamondManager::AddAction(std::int32_t num) {
    // One icon for each 10 diamonds, rounded up: 25 gives 3 and 300 gives 30. The count-up below
    // takes 0.02 s per icon, so 0.6 s for 300.
    const int n = static_cast<int>(std::ceil(static_cast<float>(num) / 10.0f));
    if (n <= 0) return;
    SoundManager::Instance().Play(SoundNames::GetDiamond);
    engine::Weak<DiamondManager> self(this);
    for (int i = 0; i < n; ++i) {
        Node* icon = TakeIcon();
        // Leaves only the icon loop; the sound and the count-up still run without icons.
        if (!icon) break;
        const glm::vec2 spread(static_cast<float>(engine::Random::Range(-400, 400)),
                               static_cast<float>(engine::Random::Range(-400, 400)));
        engine::Weak<Node> flying(icon);
        auto flyIn = [self, flying] {
            if (self && flying) self->FlyIn(flying.get());
        };
        if (auto* rect = icon->GetComponent<RectTransform>()) {
            rect->anchoredPosition = glm::vec2(0.0f);
            tw::AnchorPos(rect, spread, 0.5f).SetEase(tw::Ease::InOutCirc).OnComplete(flyIn).SetLink(this);
        } else {
            icon->SetLocalPosition(glm::vec3(0.0f));
            tw::LocalMove(icon, glm::vec3(spread, 0.0f), 0.5f).SetEase(tw::Ease::InOutCirc).OnComplete(flyIn).SetLink(this);
        }
    }
    // The count starts from the balance, not from the number on screen. Another change may arrive
    // while it runs, so the last callback shows DiamondNum as it is by then instead of the target
    // worked out here.
    const std::int32_t from = DiamondNum;
    const std::int32_t to = SaturatingAdd(from, num);
    tw::Sequence::Create()
        .AppendInterval(1.1f)
        .AppendCallback([] { SoundManager::Instance().Play(SoundNames::AddScore); })
        .Append(tw::Counter(from, to, static_cast<float>(n) * 0.02f, [self](int v) { if (self) self->ShowNumber(v); }))
        .AppendCallback([self] { if (self) self->ShowNumber(self->DiamondNum); })
        .SetLink(this);
}

void DiamondManager::FlyIn(Node* icon) {
    Node* counter = _diamondTransform.get();
    // With nothing to fly to, the icon must still return to the pool, or it would stay counted as
    // flying.
    if (!counter) {
        GiveBackIcon(icon);
        return;
    }
    const glm::vec3 start = ElementPosition(icon);
    const glm::vec3 control(start.x + static_cast<float>(engine::Random::Range(-2, 2)),
                            start.y + static_cast<float>(engine::Random::Range(0, 5)), 0.0f);
    // A draw of 6 gives 0.48 s and a draw of 10 gives 0.8 s, so icons that set off together land
    // at different moments.
    const float duration = static_cast<float>(engine::Random::Range(6, 11)) * 0.8f / 10.0f;
    engine::Weak<DiamondManager> self(this);
    engine::Weak<Node> flying(icon);
    // The handles are tested separately: the counter's pulse needs the manager, while returning
    // the icon needs only the icon.
    FollowBezier(icon, start, control, ElementPosition(counter), duration, tw::Ease::InSine).OnComplete([self, flying] {
        if (self) self->DiamondScale();
        if (flying) GiveBackIcon(flying.get());
    });
}

void DiamondManager::ReduceAction(std::int32_t num, std::function<void()> callback, Node* targetTransform) {
    // One icon for each 20 diamonds, rounded up and then capped: 45 asks for 3. An amount of 0
    // runs the callback at once and never blocks touch.
    const int n = std::clamp(static_cast<int>(std::ceil(static_cast<float>(num) / 20.0f)), 0, kMaxSpendIcons);
    if (n <= 0) {
        if (callback) callback();
        return;
    }
    // The purchase takes effect a fixed time after the tap, whatever the flight does. Unscaled, so a
    // paused clock cannot leave touch blocked.
    ++_touchBlocks;
    // Blocks are counted, so when purchases overlap, touch stays off until the last of them is
    // released.
    engine::ui::EventSystem::Instance().SetEnabled(false);
    _actions.WaitUnScaleFixedUpdateTimeToDo(kTouchBlockTime, [this, callback = std::move(callback)] {
        // Released by a destructor so that touch comes back even if the callback throws, and only
        // after the callback has finished.
        struct Release {
            DiamondManager* self;
            ~Release() { self->ReleaseTouchBlock(); }
        } release{this};
        if (callback) callback();
    });

    Node* counter = _diamondTransform.get();
    // The wait is already set, so a missing counter or pool costs the purchase its animation but
    // not its callback.
    if (!counter) return;
    // Read once here; the target node is not kept, so it may go away during the flight.
    const glm::vec3 end = ElementPosition(targetTransform);
    for (int i = 0; i < n; ++i) {
        Node* icon = TakeIcon();
        if (!icon) break;
        const glm::vec3 start = ElementPosition(counter);
        PlaceElement(icon, start);
        const glm::vec3 control(start.x + static_cast<float>(engine::Random::Range(-2, 2)),
                                start.y + static_cast<float>(engine::Random::Range(-5, 5)), 0.0f);
        const float duration = static_cast<float>(engine::Random::Range(6, 11)) * 0.08f;
        engine::Weak<Node> flying(icon);
        FollowBezier(icon, start, control, end, duration, tw::Ease::InOutSine).OnComplete([flying] {
            if (flying) GiveBackIcon(flying.get());
        });
    }
}

void DiamondManager::ReleaseTouchBlock() {
    // The first test keeps the count from going below zero when there is no block to release.
    if (_touchBlocks > 0 && --_touchBlocks == 0) engine::ui::EventSystem::Instance().SetEnabled(true);
}

void DiamondManager::DiamondScale() {
    Node* icon = _diamondTransform.get();
    if (!icon) return;
    // Icons can land in quick succession; stopping the running pulse keeps two sequences from
    // driving the same scale.
    _diamondScaleSequence.Kill();
    _diamondScaleSequence =
        tw::Sequence::Create().Append(tw::Scale(icon, 1.3f, 0.2f)).Append(tw::Scale(icon, 1.0f, 0.1f));
}

framework::MonoPool* DiamondManager::DiamondPool() const { return _diamondPool.get(); }

// Icons taken and not yet returned: 10 objects with 4 free means 6 in flight. Before Init has
// built the pool the result is 0.
std::size_t DiamondManager::FlyingIconCount() const {
    const framework::MonoPool* pool = _diamondPool.get();
    return pool ? pool->ObjectCount() - pool->FreeCount() : 0;
}

void DiamondManager::ShowNumber(std::int32_t number) {
    // Recorded even when there is no text element. It differs from DiamondNum while a count is
    // running.
    _shownNumber = number;
    if (auto* text = _diamondNumText.get()) text->text = std::to_string(number);
}

Node* DiamondManager::TakeIcon() {
    framework::MonoPool* pool = _diamondPool.get();
    if (!pool) return nullptr;
    framework::IMonoPoolObject* object = pool->GetObjectFromPool();
    if (!object) return nullptr;
    Node* icon = object->OwnerTransform();
    // A reused icon may carry state from its last flight, so parent, scale and active flag are set
    // again. Position is left to the caller and must come after this, because PlaceElement works
    // relative to the parent.
    icon->SetParent(node(), false);
    icon->SetLocalScale(glm::vec3(1.0f));
    // The template is the counter icon, which may be hidden with the counter.
    icon->SetActive(true);
    return icon;
}

void DiamondManager::GiveBackIcon(Node* icon) {
    // A node without a pool object is left as it is.
    if (auto* object = icon->GetComponent<framework::MonoPoolObject>()) object->RecycleToPool();
}

}  // namespace lumo
