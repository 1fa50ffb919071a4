#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/run_state.h"
#include "engine/anim/animator.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/animator_event_loader.h"
#include "framework/core/event_listener.h"
#include "framework/core/expand_behaviour.h"
#include "framework/core/static_utlis.h"
#include "shared/music_json.h"
#include "shared/name_tables.h"  // PlayerAimName

namespace lumo {


// What the action controller asks of the runner it sits beside. The runner component implements
// it; Init finds it on the same node.
class IPlayerAimHost {
public:
    virtual ~IPlayerAimHost() = default;
    virtual void SetWingActive(bool active) = 0;
    virtual void SetRole_SkatingParticle(bool active) = 0;
};

// Chooses the runner's animation. Requests come from the runner's motion, tile hits
// (PlayTempoAim), the chart's action track and an idle-variation timer; a fixed priority decides
// whether a request may replace what plays, and the end of each clip releases the priority again.
// Sits on the runner's root beside the runner; the body's animator is on "PlayerX/PlayerY/Model"
// (found at creation, or at Init when the body came later).
class PlayerAimCtr final : public framework::ExpandBehaviour, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(PlayerAimCtr)

    static constexpr std::int32_t AimLevel0 = 0;
    static constexpr std::int32_t AimLevel1 = 1;
    static constexpr std::int32_t AimLevel2 = 2;
    static constexpr std::int32_t AimLevel3 = 3;
    static constexpr std::int32_t AimLevel4 = 4;
    static constexpr std::int32_t AimLevel5 = 5;
    static constexpr std::int32_t AimLevel6 = 6;
    static constexpr const char* kModelPath = "PlayerX/PlayerY/Model";

    // Every turn keeps a wait for its turn time, and turns may come every fixed step: room for a
    // turn time's worth of steps and the few other waits, so a fast run of lane changes never grows
    // the lists.
    static constexpr std::size_t kWaitRoom = 32;
    PlayerAimCtr() : ExpandBehaviour(kWaitRoom) {}

    // Both set by the run controller before Init.
    RunHandle GameController;  // the run
    std::shared_ptr<MusicPointList> ActionPointList;
    // Duration of the current timed action (a trail or a jump), set just before its request.
    float ActionTime = 0.0f;
    bool IsTurning = false;
    // The last action played; emptied when a turn clip ends (the steering reads it).
    std::string TurnDir;
    // The latest idle-variation wait; kept, never cancelled.
    Handle PlayerRunStateTimer;
    // Priority of the action now playing.
    std::int32_t curAimPriority = AimLevel0;

    // The priority of an action name, or nothing for a name the controller does not know.
    static std::optional<std::int32_t> AimPriority(std::string_view name);

    void Awake() override;
    void OnDestroy() override;

    void Init();
    void StartGame();
    void PlayerTurn(std::string_view dir);
    void ShowRevivalAim();
    void GamePause();
    void PlayPlayerAim(std::string_view name);
    void PlayTempoAim(std::string_view name);
    // One step of the chart's action track; the runner calls it each fixed step.
    void CheckScenePoint();
    // Idle variation: plays a random run-state action when the run is going and schedules itself
    // again after 2 ... 14 whole seconds.
    void PlayerRunState();

    std::span<const framework::EventID> EventList() const override;
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    std::int32_t passSceneNum() const { return _passSceneNum; }
    bool isFlying() const { return _isFlying; }
    engine::Animator* animator() const { return _animator.get(); }

private:
    void Create();
    bool FindAnimator();
    void BindClipEnds();
    void SetSpeed(float speed);
    void Bind(framework::AnimatorEventLoader& loader, const framework::StaticUtlis::ClipDic& clips,
              std::string_view clip, std::function<void()> onEnd);
    IPlayerAimHost* Host() const;
    void SetSkating(bool active);
    void SetWings(bool active);
    bool GameStarted() const;

    engine::Weak<engine::Animator> _animator;
    engine::Weak<engine::Component> _playerPlayer;  // the runner, seen through IPlayerAimHost
    std::int32_t _passSceneNum = 0;
    std::unique_ptr<framework::EventListener> _listener;
    engine::Weak<framework::AnimatorEventLoader> _loader;
    std::vector<int> _boundEventIds;
    bool _isFlying = false;
    bool _created = false;
};

}  // namespace lumo
