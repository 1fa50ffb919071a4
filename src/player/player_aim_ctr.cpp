/*
 * Decides which action the runner's animator shows. Requests from the runner, from events, from a
 * repeating timer and from the list of action points all end in PlayPlayerAim, which turns down
 * those ranked below the priority in force. Callbacks at the end of clips lower that priority
 * again, or raise it for flight, so these bindings are what lets weaker actions back in. Init has
 * to run before the host gets skating or wing calls and before the action points start from the
 * first one.
 */
#include "player/player_aim_ctr.h"

#include <algorithm>
#include <array>

#include <spdlog/spdlog.h>

#include "engine/random/random.h"
#include "engine/time/time.h"
#include "framework/core/animator_event_loader.h"
#include "framework/core/static_utlis.h"

namespace lumo {

namespace {

// Kept at file scope because EventList returns a span over it, which must stay valid after the
// call.
constexpr std::array<framework::EventID, 2> kEvents{framework::EventID::PlayAnimation,
                                                    framework::EventID::PlayTempoAim};

struct Level {
    std::string_view name;
    std::int32_t priority;
};

// Every action the controller plays, with its priority; the seven level names are test actions.
constexpr std::array kLevels{
    Level{"Start", 0},        Level{"Idle", 0},         Level{"Revival1", 0},     Level{"Revival2", 0},
    Level{"等级0", 0},        Level{"TurnLeft", 1},     Level{"TurnRight", 1},    Level{"等级1", 1},
    Level{"Run_State_00", 2}, Level{"Run_State_01", 2}, Level{"等级2", 2},        Level{"Run_p_00", 3},
    Level{"Run_p_01", 3},     Level{"Run_f_00", 3},     Level{"Run_f_01", 3},     Level{"Run_sf_00", 3},
    Level{"Run_sf_01", 3},    Level{"Run_sf_02", 3},    Level{"Run_sf_03", 3},    Level{"Run_sf_04", 3},
    Level{"Run_sf_05", 3},    Level{"Run_tr_00", 3},    Level{"Dancing", 3},      Level{"等级3", 3},
    Level{"Run", 4},          Level{"RunToFly", 4},     Level{"jumpRoad1", 4},    Level{"jumpRoad2", 4},
    Level{"jumpRoad3", 4},    Level{"等级4", 4},        Level{"FlyToRun", 5},     Level{"Fly_f", 5},
    Level{"Fly_p", 5},        Level{"Fly_tr", 5},       Level{"Fly_sf", 5},       Level{"等级5", 5},
    Level{"Death", 6},        Level{"等级6", 6},
};

constexpr std::array<std::string_view, 2> _tempoRun_p{"Run_p_00", "Run_p_01"};
constexpr std::array<std::string_view, 2> _tempoRun_f{"Run_f_00", "Run_f_01"};
// Run_sf_04 and Run_sf_05 have a priority in the table but are not among the random picks for a
// tempo hit.
constexpr std::array<std::string_view, 4> _tempoRun_sf{"Run_sf_00", "Run_sf_01", "Run_sf_02", "Run_sf_03"};
constexpr std::array<std::string_view, 3> _jumpRoad{"jumpRoad1", "jumpRoad2", "jumpRoad3"};
constexpr std::array<std::string_view, 2> _runState{"Run_State_00", "Run_State_01"};
constexpr std::array<std::string_view, 2> _revival{"Revival1", "Revival2"};

// Clips that only hand the priority back when they end.
constexpr std::array<std::string_view, 13> kReleaseAtEnd{
    "Jump_Finish_01", "Jump_Finish_02", "Jump_Finish_03", "Run_p_00",  "Run_p_01",  "Run_f_00",    "Run_f_01",
    "Run_sf_00",      "Run_sf_01",      "Run_sf_02",      "Run_sf_03", "Run_tr_00", "Run_State_01"};

constexpr float kTrailClipSeconds = 1.667f;
// Subtracted from the jump's length before the clip speed is worked out in PlayTempoAim.
constexpr float kJumpLead = 0.5f;  // the jump clips end this long before the landing
constexpr float kTurnSeconds = 0.5f;
// Player may ask for a turn on every fixed step, and each request starts its own wait of
// kTurnSeconds. With a step of 0.02 s that would be 25 waits at once, plus the 4 to spare.
static_assert(kTurnSeconds / engine::Time::kFixedStep + 4 <= PlayerAimCtr::kWaitRoom, "room for a wait per turn");
constexpr float kWingsOutSeconds = 0.5f;
constexpr float kWingsInSeconds = 2.0f;
constexpr int kRunStateMinSeconds = 2;
constexpr int kRunStateMaxSeconds = 14;

template <std::size_t N>
std::string_view Pick(const std::array<std::string_view, N>& list) {
    // The upper bound of Range is exclusive for integers, so N itself is not drawn and the index
    // stays inside the list.
    return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(N)))];
}

// A stretch of no length (a bad chart) would make the clip speed infinite or negative; the
// shortest stretch a clip is given is one fixed step.
float Stretch(float seconds) { return std::max(seconds, engine::Time::kFixedStep); }

float JumpClipSeconds(std::string_view name) {
    if (name == "jumpRoad1") return 0.133f;
    if (name == "jumpRoad2") return 0.9f;
    // Reached for jumpRoad3, the one name left in _jumpRoad.
    return 0.31752f;
}

}  // namespace

std::optional<std::int32_t> PlayerAimCtr::AimPriority(std::string_view name) {
    for (const Level& l : kLevels)
        if (l.name == name) return l.priority;
    return std::nullopt;
}

void PlayerAimCtr::Awake() { Create(); }

// Called from both Awake and Init, whichever comes first; the flag keeps a second listener from
// being made. The animator may still be missing at this point, and Init tries for it again.
void PlayerAimCtr::Create() {
    if (_created) return;
    _created = true;
    _listener = std::make_unique<framework::EventListener>(this, true);
    FindAnimator();
}

bool PlayerAimCtr::FindAnimator() {
    if (_animator) return true;
    engine::Node* model = node()->Find(kModelPath);
    auto* a = model ? model->GetComponent<engine::Animator>() : nullptr;
    // An animator without a controller counts as not found, because its clips are needed for the
    // bindings. _animator stays empty then, so a later call can still succeed, and once it has,
    // the early return above keeps the clips from being bound twice.
    if (!a || !a->runtimeAnimatorController()) return false;
    _animator = a;
    BindClipEnds();
    return true;
}

void PlayerAimCtr::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
    // The bindings call back into this controller; the body may outlive it.
    if (_loader)
        for (int id : _boundEventIds) _loader->RemoveEventForEventId(id);
    _boundEventIds.clear();
}

void PlayerAimCtr::Bind(framework::AnimatorEventLoader& loader, const framework::StaticUtlis::ClipDic& clips,
                        std::string_view clip, std::function<void()> onEnd) {
    auto it = clips.find(clip);
    if (it == clips.end()) return;  // the animator has no such clip
    // The ids are collected so that OnDestroy can remove exactly the callbacks added here.
    _boundEventIds.push_back(loader.AddEvent(it->second, 1.0f, std::move(onEnd)));
}

void PlayerAimCtr::BindClipEnds() {
    engine::Animator* animator = _animator.get();
    // Private copies first: the events added here must not reach other runners' clips.
    auto* loader = framework::AnimatorEventLoader::BuildBind(animator, true);
    _loader = loader;
    const auto clips = framework::StaticUtlis::GetAnimatorClipsToDic(*animator);
    const auto endTurn = [this] {
        curAimPriority = AimLevel0;
        // Emptying TurnDir lets Player ask for the same turn again while it is still moving
        // sideways.
        TurnDir.clear();
    };
    Bind(*loader, clips, "TurnLeft", endTurn);
    Bind(*loader, clips, "TurnRight", endTurn);
    Bind(*loader, clips, "RunToFly", [this] {
        // In flight the priority rests at 5, so the running, turning and jumping actions, ranked 0
        // to 4, are refused, while the Fly actions and FlyToRun still get through.
        curAimPriority = AimLevel5;
        _isFlying = true;
    });
    Bind(*loader, clips, "FlyToRun", [this] {
        curAimPriority = AimLevel0;
        _isFlying = false;
    });
    Bind(*loader, clips, "Run_State_00", [this] {
        // The sparks belong to this action alone, which is why it has its own callback and is not
        // in kReleaseAtEnd.
        SetSkating(false);
        curAimPriority = AimLevel0;
    });
    for (std::string_view name : kReleaseAtEnd) Bind(*loader, clips, name, [this] { curAimPriority = AimLevel0; });
}

void PlayerAimCtr::Init() {
    Create();
    // A body without an animator still keeps the priorities; it just shows nothing.
    if (!FindAnimator())
        spdlog::error("PlayerAimCtr on '{}': no animator with a controller on '{}'", node()->name(), kModelPath);
    _playerPlayer.reset();
    std::vector<IPlayerAimHost*> hosts;
    node()->GetComponents(hosts);
    // Only the first host on the node is used. It is remembered as a component, and Host casts it
    // back on each call, giving null when there is none.
    if (!hosts.empty()) _playerPlayer = dynamic_cast<engine::Component*>(hosts.front());
    _passSceneNum = 0;
}

IPlayerAimHost* PlayerAimCtr::Host() const { return dynamic_cast<IPlayerAimHost*>(_playerPlayer.get()); }

bool PlayerAimCtr::GameStarted() const { return GameController && GameController->running(); }

void PlayerAimCtr::SetSkating(bool active) {
    if (auto* host = Host()) host->SetRole_SkatingParticle(active);
}

void PlayerAimCtr::SetWings(bool active) {
    if (auto* host = Host()) host->SetWingActive(active);
}

void PlayerAimCtr::StartGame() { PlayPlayerAim(_isFlying ? PlayerAimName::RunToFly : PlayerAimName::Start); }

// IsTurning is set even if the priority check then refuses the action. When turns overlap, the
// first wait to run out clears it.
void PlayerAimCtr::PlayerTurn(std::string_view dir) {
    IsTurning = true;
    WaitFixedUpdateTimeToDo(kTurnSeconds, [this] { IsTurning = false; });
    PlayPlayerAim(dir);
}

void PlayerAimCtr::ShowRevivalAim() {
    curAimPriority = AimLevel0;
    PlayPlayerAim(Pick(_revival));
}

void PlayerAimCtr::GamePause() {
    curAimPriority = AimLevel0;
    PlayPlayerAim(PlayerAimName::Idle);
}

void PlayerAimCtr::PlayPlayerAim(std::string_view name) {
    const auto priority = AimPriority(name);
    if (!priority) {
        spdlog::warn("没有找到动画{}", name);
        return;
    }
    if (name == "Start" || name == "等级0") {
        // One is added because the upper bound is exclusive, which makes the wait a whole number
        // of seconds from 2 to 14. The timer is started before the priority check, so it runs even
        // if the action itself is refused.
        const int wait = engine::Random::Range(kRunStateMinSeconds, kRunStateMaxSeconds + 1);
        PlayerRunStateTimer = WaitFixedUpdateTimeToDo(static_cast<float>(wait), [this] { PlayerRunState(); });
    }
    // These three have priority 0 but must be able to replace anything. Death, for one, leaves the
    // priority at 6, and no clip end is bound to lower it.
    if (name == "Idle" || name == "Revival1" || name == "Revival2") curAimPriority = AimLevel0;
    // An equal priority passes: Run_p_00 may cut off Run_f_01, both at 3, while TurnLeft at 1 has
    // to wait until the priority drops.
    if (*priority < curAimPriority) return;

    // Takes the name of any accepted action, not only of turns, so a tempo action also makes
    // Player see its turn as no longer playing.
    TurnDir.assign(name);
    curAimPriority = *priority;
    // Any other accepted action switches the sparks off, which covers a skating action cut short
    // before its clip end could do it.
    SetSkating(name == "Run_State_00");
    // The wings appear half a second into the take-off and go two seconds after the landing action
    // starts, both on unscaled time.
    if (name == "RunToFly") WaitUnScaleFixedUpdateTimeToDo(kWingsOutSeconds, [this] { SetWings(true); });
    else if (name == "FlyToRun") WaitUnScaleFixedUpdateTimeToDo(kWingsInSeconds, [this] { SetWings(false); });

    if (!_animator) return;
    // Clears a request the animator has not used up yet, so the trigger is set afresh.
    _animator->ResetTrigger(name);
    _animator->SetTrigger(name);
}

void PlayerAimCtr::SetSpeed(float speed) {
    if (_animator) _animator->SetFloat("speed", speed);
}

void PlayerAimCtr::PlayTempoAim(std::string_view name) {
    std::string_view action;
    if (name == "Tempo_p") {
        action = _isFlying ? PlayerAimName::Fly_p : Pick(_tempoRun_p);
    } else if (name == "Tempo_f") {
        action = _isFlying ? PlayerAimName::Fly_f : Pick(_tempoRun_f);
    } else if (name == "Tempo_sf") {
        action = _isFlying ? PlayerAimName::Fly_sf : Pick(_tempoRun_sf);
    } else if (name == "Tempo_tr") {
        // Fits the clip to the stretch: an ActionTime of 0.8335 s gives speed 2. ActionTime must
        // therefore be set before the tempo event arrives.
        SetSpeed(kTrailClipSeconds / Stretch(ActionTime));
        action = _isFlying ? PlayerAimName::Fly_tr : PlayerAimName::Run_tr_00;
    } else if (name == "Road_Jump") {
        // The clip is picked before the speed is set because the three differ in length. For a
        // jump of 2.3 s, 1.8 s remain after the lead, so jumpRoad2 with its 0.9 s plays at half
        // speed.
        action = Pick(_jumpRoad);
        SetSpeed(JumpClipSeconds(action) / Stretch(ActionTime - kJumpLead));
    } else {
        return;
    }
    PlayPlayerAim(action);
}

// Sets up its next call first, so the chain goes on while the run is stopped and only the action
// is left out. At priority 2 the action is also refused while a tempo action at 3 is in force.
void PlayerAimCtr::PlayerRunState() {
    const int wait = engine::Random::Range(kRunStateMinSeconds, kRunStateMaxSeconds + 1);
    PlayerRunStateTimer = WaitFixedUpdateTimeToDo(static_cast<float>(wait), [this] { PlayerRunState(); });
    if (GameStarted()) PlayPlayerAim(Pick(_runState));
}

// Handles one point per fixed step at most, in list order, once the song has reached its start
// time. The list must therefore be sorted by start time, or a late point would hold back the
// earlier ones behind it.
void PlayerAimCtr::CheckScenePoint() {
    if (!GameStarted() || !ActionPointList) return;
    if (_passSceneNum < 0 || static_cast<std::size_t>(_passSceneNum) >= ActionPointList->size()) return;
    const MusicPoint& point = (*ActionPointList)[static_cast<std::size_t>(_passSceneNum)];
    if (GameController->songTime() < point.startTime) return;
    if (point.tag == "Act_Fly") {
        PlayPlayerAim(PlayerAimName::RunToFly);
        // The way back is scheduled at once: a flight from 30 s to 42 s asks for FlyToRun 12 s
        // after this step.
        WaitFixedUpdateTimeToDo(point.endTime - point.startTime, [this] { PlayPlayerAim(PlayerAimName::FlyToRun); });
    } else if (point.tag == "Dance_State") {
        PlayPlayerAim(PlayerAimName::Dancing);
    }
    // Points with any other tag are passed over, unlike in the road walk, where an unknown tag
    // holds its place.
    ++_passSceneNum;
}

std::span<const framework::EventID> PlayerAimCtr::EventList() const { return kEvents; }

void PlayerAimCtr::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    const auto name = data.AsString();
    // Data that carries no string names no action and is dropped. The tempo names and Road_Jump
    // sent by Player arrive here as PlayTempoAim.
    if (!name) return;
    if (eventId == framework::EventID::PlayAnimation) PlayPlayerAim(*name);
    else if (eventId == framework::EventID::PlayTempoAim) PlayTempoAim(*name);
}

}  // namespace lumo
