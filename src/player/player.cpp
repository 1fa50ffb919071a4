/*
 * Moves the runner through a run, one fixed step at a time. Each step first walks the list of road
 * events, then places the root on the road point for the song clock, then eases the sideways
 * offset toward the steering target, and last lets the action controller look at its own points.
 * Awake must have found the nodes and Init must have handed over the run and the road before a
 * step moves anything. IsJumping ties the event walk to the height handling, and the road-end flag
 * hands the root from the clock to the end-road samples. Between steps a drawn frame may shift the
 * root and the camera rig, and the saved pose is put back afterwards.
 */
#include "player/player.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/anim/runner_clips.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "framework/core/event_center.h"
#include "framework/core/vibration_util.h"
#include "hud/game_score_text.h"
#include "player/camera_ctr.h"
#include "player/player_aim_ctr.h"
#include "player/player_collider.h"
#include "progress/data_manager.h"
#include "progress/role_manager.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "tables/table_helper.h"
#include "track/road_ctr.h"

namespace lumo {

namespace math = engine::math;

namespace {

// A null parent counts as a missing child, so a chain of lookups stops at the first gap with an
// error that names the runner, the path and the parent ("?" when there is no parent).
engine::Node* RequiredChild(engine::Node* under, std::string_view path, const engine::Node* root) {
    engine::Node* n = under ? under->Find(path) : nullptr;
    if (!n)
        throw std::runtime_error("runner \"" + root->name() + "\": node \"" + std::string(path) + "\" is missing under \"" +
                                 (under ? under->name() : std::string("?")) + "\"");
    return n;
}

// Searches depth first and returns the first match: a child is tested before its own children, and
// its whole subtree before its next sibling. The starting node itself is not tested, and it must
// not be null.
engine::Node* FindByName(engine::Node* under, std::string_view name) {
    for (std::size_t i = 0; i < under->childCount(); ++i) {
        engine::Node* c = under->child(i);
        if (c->name() == name) return c;
        if (engine::Node* found = FindByName(c, name)) return found;
    }
    return nullptr;
}

// A body part is drawn by a skinned renderer riding on the rig, or by a plain one.
void SetRendererEnabled(engine::Node* node, bool enabled) {
    if (!node) return;
    if (auto* skinned = node->GetComponent<engine::SkinnedMeshRenderer>()) skinned->SetEnabled(enabled);
    if (auto* renderer = node->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(enabled);
}

// Follows the same rule as SetRendererEnabled: a null node is skipped, and a node carrying both
// kinds of renderer has both changed.
void SetRendererMaterial(engine::Node* node, const engine::Material& material) {
    if (!node) return;
    if (auto* skinned = node->GetComponent<engine::SkinnedMeshRenderer>()) skinned->SetMaterial(material);
    if (auto* renderer = node->GetComponent<engine::MeshRenderer>()) renderer->SetMaterial(material);
}

}  // namespace

// Creation ------------------------------------------------------------------------------------

void Player::Awake() {
    // Registers the runner for ShowDrawn and RestoreSimulated. OnDestroy must take this back, or
    // the engine would keep a pointer to a destroyed runner.
    if (engine::Engine::HasInstance()) engine::Engine::Instance().AddDrawnPose(this);
    engine::Node* root = node();
    root->ReserveChildren(root->childCount() + kChildRoom);
    PlayerX = RequiredChild(root, "PlayerX", root);
    _playerY = RequiredChild(PlayerX.get(), "PlayerY", root);
    Model = RequiredChild(_playerY.get(), "Model", root);
    engine::Node* model = Model.get();
    _bodyTransform = RequiredChild(model, "group2/body", root);
    _hairTransform = RequiredChild(model, "group2/hair", root);
    _headTransform = RequiredChild(model, "group2/head", root);
    // Looked up by name at any depth, unlike the parts above, which must sit at fixed paths. The
    // wings hang on this bone, so they follow the chest's animation.
    _chestM = FindByName(model, "Chest_M");
    if (!_chestM) throw std::runtime_error("runner \"" + root->name() + "\": no bone \"Chest_M\" under \"Model\"");

    // The body's volume reports its contacts with the tiles' and barriers' trigger volumes once
    // it moves as a body. A template without a volume still gets one, or it would meet nothing.
    if (!model->GetComponentInChildren<engine::Collider>(true)) {
        spdlog::warn("runner \"{}\": \"Model\" has no contact volume; giving it a capsule", root->name());
        auto* capsule = model->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.5f);
        capsule->SetHeight(2.0f);
        // The centre is at half the height, which stands the capsule on the model's origin instead
        // of centring it there.
        capsule->SetCenter({0.0f, 1.0f, 0.0f});
    }
    // Likewise the action controller needs an animator to drive: the runners' shared controller.
    if (!model->GetComponent<engine::Animator>()) {
        spdlog::warn("runner \"{}\": \"Model\" has no animator; giving it the \"{}\" controller", root->name(),
                     engine::kRunnerControllerName);
        model->AddComponent<engine::Animator>()->SetControllerName(std::string(engine::kRunnerControllerName));
    }
    if (!model->GetComponent<PlayerCollider>()) model->AddComponent<PlayerCollider>();
    if (!model->GetComponent<engine::Rigidbody>()) model->AddComponent<engine::Rigidbody>();

    // The parent decides what an effect follows. Those under the model share its steering, lean
    // and jump height; Scene_TraParticle goes under the root and so stays on the road's centre
    // line; the stars ride on the head and the wings on the chest.
    _downParticleSystem = MakeEffect(GameFabName::Role_Down, model, _downNode);
    _roleSkating = MakeEffect(GameFabName::Role_Skating, model, _skatingNode);
    MakeEffect(GameFabName::Role_Trail, model, _trailNode);
    _sceneTraParticle = MakeEffect(GameFabName::Scene_TraParticle, root, _sceneTraNode);
    _vfx_RefParticle = MakeEffect(GameFabName::Vfx_Ref, model, _vfxRefNode);
    // This replaces the placement from the template with one 2 up and 6 along the model's z axis.
    // The node is empty when its template was not loaded, so it is tested here and wherever else
    // an effect is used.
    if (engine::Node* vfx = _vfxRefNode.get()) vfx->SetLocalPosition({0.0f, 2.0f, 6.0f});
    MakeEffect(GameFabName::StunnedCirclingStars, _headTransform.get(), _stunnedCirclingStars);
    if (engine::Node* n = _stunnedCirclingStars.get()) n->SetActive(false);
    MakeEffect(GameFabName::Wing, _chestM.get(), _wing);
    if (engine::Node* n = _wing.get()) n->SetActive(false);
    if (auto* sparks = _roleSkating.get()) sparks->Stop();
    _playerAimCtr = root->GetComponent<PlayerAimCtr>();
}

// Gives back two things: the new node through `made`, and the emitter found in it as the result.
// With no template `made` is left as it was, and the result can also be null for a node that holds
// no emitter.
engine::ParticleEmitter* Player::MakeEffect(std::string_view fab, engine::Node* parent,
                                            engine::Weak<engine::Node>& made) {
    const engine::Node* res = nullptr;
    try {
        res = FabManager::Instance().GetFabByName(FolderLabel::GameFab, fab);
    } catch (const std::out_of_range&) {
        // A name that is not in the table is treated like a null template, so both end in the same
        // warning.
        res = nullptr;
    }
    if (!res) {
        // The effects are looks only; a run without one still plays.
        spdlog::warn("runner: effect template \"{}\" is not loaded; running without it", fab);
        return nullptr;
    }
    // The template's own placement is kept, relative to the part it is made under.
    engine::Node* effect = res->Instantiate(parent);
    made = effect;
    return effect->GetComponentInChildren<engine::ParticleEmitter>(true);
}

// Set-up and calls from outside -----------------------------------------------------------------

void Player::Init(RunHandle run, RoadCtr* road, lumo::CameraCtr* camera) {
    if (!run) throw std::logic_error("the runner was set up without a run");
    _run = run;
    _roadCtr = road;
    CameraCtr = camera;
    if (engine::Node* model = Model.get())
        if (auto* collider = model->GetComponent<PlayerCollider>()) collider->Run = run;
    // The lookup in Awake finds nothing if the controller was added to the root later, so it is
    // repeated here.
    if (!_playerAimCtr) _playerAimCtr = node()->GetComponent<PlayerAimCtr>();
    _roadEndFlag = false;
    _sceneTraParticleFlag = false;
    _vfxParticleFlag = false;
    // The three counters are separate cursors: _statusCheckNum runs through the road events,
    // _jumpTimes through the road's jumps, and _endRoadNum through the samples past the end. The
    // first two must restart together, because the walk raises _jumpTimes as it passes jump
    // events.
    _statusCheckNum = 0;
    _jumpTimes = 0;
    _endRoadNum = 0;
    SetWingActive(false);
    SetSkin();
    SetPlayerActive(true);
}

// The saved role number picks the table row, and the skin number is a position in that row's skin
// list. A skin names three materials, one for each body part.
void Player::SetSkin() {
    const UserData& user = DataManager::Instance().UserData;
    const auto tables = TableHelper::AllTables();
    const TableRole& role = tables->FindTableRoleById(user.roleNum);
    const auto skins = role.Skins.__Element();
    // Refuses a position outside the list as well as an empty slot inside it, before the slot is
    // dereferenced below.
    if (user.skinNum < 0 || static_cast<std::size_t>(user.skinNum) >= skins.size() || !skins[static_cast<std::size_t>(user.skinNum)])
        throw std::out_of_range("role " + std::to_string(user.roleNum) + " has no skin " + std::to_string(user.skinNum));
    const TableSkin& skin = *skins[static_cast<std::size_t>(user.skinNum)];
    auto& roles = RoleManager::Instance();
    const std::pair<engine::Node*, const std::string*> parts[] = {
        {_bodyTransform.get(), &skin.Body}, {_hairTransform.get(), &skin.Hair}, {_headTransform.get(), &skin.Head}};
    for (const auto& [mesh, name] : parts) {
        SetRendererMaterial(mesh, *roles.GetMaterialByName(*name));
    }
}

void Player::StartGame() {
    if (auto* aim = _playerAimCtr.get()) aim->StartGame();
}

// Only the target moves here; MovePosX carries the body after it over the following steps. With
// the target at 7.0 a delta of 1.2 gives 8.2, which is held at 7.5.
void Player::TouchMove(float delta) { TargetPosX = math::Clamp(TargetPosX + delta, -kMaxPosX, kMaxPosX); }

void Player::SetActionTime(float time) {
    if (auto* aim = _playerAimCtr.get()) aim->ActionTime = time;
}

// Target and offset are set together, so MovePosX finds no gap on its next step and neither leans
// the body nor plays a turn. The value is not clamped here, unlike in TouchMove.
void Player::SetPlayerFlashPosX(float posX) {
    TargetPosX = posX;
    engine::Node* x = PlayerX.get();
    glm::vec3 p = x->localPosition();
    p.x = posX;
    x->SetLocalPosition(p);
}

float Player::LocalPosX() const { return PlayerX ? PlayerX->localPosition().x : 0.0f; }

void Player::GameRevival(float posX) {
    // The target must move along with the offset, or MovePosX would start pulling the runner back
    // toward where it was being steered before the crash.
    TargetPosX = RevivalLocalPosX = posX;
    engine::Node* x = PlayerX.get();
    glm::vec3 p = x->localPosition();
    p.x = posX;
    x->SetLocalPosition(p);
    // The runner is put down somewhere else: its body must not sweep across the road to get there.
    if (engine::Node* model = Model.get())
        if (auto* body = model->GetComponent<engine::Rigidbody>()) body->Teleport();
    if (engine::Node* stars = _stunnedCirclingStars.get()) stars->SetActive(false);
    SetPlayerActive(true);
    if (auto* aim = _playerAimCtr.get()) aim->ShowRevivalAim();
}

void Player::GamePause() {
    if (auto* aim = _playerAimCtr.get()) aim->GamePause();
}

void Player::ShowScore(int score, engine::Node* gameScoreTransform) {
    if (!gameScoreTransform) return;
    engine::Node* root = node();
    gameScoreTransform->SetParent(root, false);
    // The label hangs on the root and not on PlayerX, so the sideways offset and the height are
    // copied once. It then rides along the road with the runner but does not follow later steering
    // or jumping.
    gameScoreTransform->SetLocalPosition({LocalPosX(), _playerY ? _playerY->localPosition().y : 0.0f, 0.0f});
    gameScoreTransform->Translate(gameScoreTransform->up() * 2.0f);
    gameScoreTransform->SetLocalEulerAngles(glm::vec3(0.0f));
    if (auto* text = gameScoreTransform->GetComponent<GameScoreText>()) text->Init(std::to_string(score));
}

void Player::CrashBarrier() {
    if (RunState* run = _run.get()) run->StopForCrash();
    // Death has priority 6, the highest in the controller's table, so no action already playing
    // can refuse it.
    if (auto* aim = _playerAimCtr.get()) aim->PlayPlayerAim(PlayerAimName::Death);
    if (engine::Node* stars = _stunnedCirclingStars.get()) stars->SetActive(true);
    // An earlier sequence is ended first, or two would blink the same meshes and offer the revival
    // twice. Counted from the hit, the body is hidden at 0.5 s, shown at 0.8, hidden at 1.1, shown
    // at 1.4, and the offer follows at 1.7.
    _crashSequence.Kill();
    // The body blinks twice; the revival offer comes 1.7 s after the hit.
    _crashSequence = engine::tween::Sequence::Create()
                         .AppendInterval(0.5f)
                         .AppendCallback([this] { SetPlayerActive(false); })
                         .AppendInterval(0.3f)
                         .AppendCallback([this] { SetPlayerActive(true); })
                         .AppendInterval(0.3f)
                         .AppendCallback([this] { SetPlayerActive(false); })
                         .AppendInterval(0.3f)
                         .AppendCallback([this] { SetPlayerActive(true); })
                         .AppendInterval(0.3f)
                         .AppendCallback([this] {
                             // The run is fetched again when the callback fires, since it may be
                             // gone by the time the delay has passed.
                             if (RunState* run = _run.get()) run->ShowRevivalPanel();
                         })
                         .SetLink(this);
}

// Switches the renderers of the three parts, not their nodes, so the effects on the head and chest
// are not hidden by it. The wings go off in both cases: showing the body again does not bring them
// back.
void Player::SetPlayerActive(bool active) {
    _playerActive = active;
    SetWingActive(false);
    SetRendererEnabled(_bodyTransform.get(), active);
    SetRendererEnabled(_hairTransform.get(), active);
    SetRendererEnabled(_headTransform.get(), active);
}

void Player::SetWingActive(bool active) {
    if (engine::Node* w = _wing.get()) w->SetActive(active);
}

void Player::SetRole_SkatingParticle(bool active) {
    auto* sparks = _roleSkating.get();
    if (!sparks) return;
    if (active)
        sparks->Play();
    else
        sparks->Stop();
}

void Player::ShowVfx_RefParticle(bool active) {
    ApplyEffect(_vfxRefNode.get(), _vfx_RefParticle.get(), _vfxParticleFlag, active);
}

void Player::ShowScene_TraParticle(bool active) {
    ApplyEffect(_sceneTraNode.get(), _sceneTraParticle.get(), _sceneTraParticleFlag, active);
}

// Each effect brings its own flag, which tells whether it is already on. Only switching on is
// guarded by it; switching off runs in full each time.
void Player::ApplyEffect(engine::Node* effectNode, engine::ParticleEmitter* effect, bool& flag, bool active) {
    if (active) {
        // Already playing: a restart would cut the effect short.
        if (flag) return;
        flag = true;
        // The node has to be active again before Play, because switching off deactivates it.
        if (effectNode) effectNode->SetActive(true);
        if (effect) effect->Play();
    } else {
        flag = false;
        if (effectNode) effectNode->SetActive(false);
        if (effect) effect->Stop();
    }
}

void Player::OnDestroy() {
    if (engine::Engine::HasInstance()) engine::Engine::Instance().RemoveDrawnPose(this);
}

void Player::ShowDrawn() {
    // Cleared before the early returns below, so that RestoreSimulated does not write back an old
    // pose after a frame in which nothing was moved.
    _drawnShown = false;
    const RunState* run = _run.get();
    const RoadCtr* road = _roadCtr.get();
    // A run length of zero or less would leave no range to turn the clock into a fraction of the
    // road. After the road's end the clock no longer places the root, so nothing is shifted then
    // either.
    if (!run || !road || !run->running() || _roadEndFlag || run->runLength() <= 0.0f) return;
    const float t = run->drawnTime();
    // With equal clocks the fixed step has already put the root on this very point.
    if (t == run->songTime()) return;
    engine::Node* root = node();
    // Both poses must be saved before the root and the rig are moved below. They are kept in local
    // terms, the same terms in which RestoreSimulated writes them back.
    _simulatedRoot = {root->localPosition(), root->localRotation()};
    lumo::CameraCtr* camera = CameraCtr.get();
    if (camera) _simulatedCamera = {camera->node()->localPosition(), camera->node()->localRotation()};
    const SplineSamplePoint point = road->GetSamplePoint(math::InverseLerp(0.0f, run->runLength(), t));
    root->SetPositionAndRotation(point.Position, point.Rotation);
    if (camera) camera->SetCameraPos(point.Position, root->localEulerAngles());
    _drawnShown = true;
}

void Player::RestoreSimulated() {
    // Does its work once for each shifted frame. Only the root and the camera rig are written
    // back, as PlayerX, PlayerY and the model are not touched by ShowDrawn.
    if (!_drawnShown) return;
    _drawnShown = false;
    engine::Node* root = node();
    root->SetLocalPosition(_simulatedRoot.position);
    root->SetLocalRotation(_simulatedRoot.rotation);
    if (lumo::CameraCtr* camera = CameraCtr.get()) {
        camera->node()->SetLocalPosition(_simulatedCamera.position);
        camera->node()->SetLocalRotation(_simulatedCamera.rotation);
    }
}

// The fixed step -------------------------------------------------------------------------------

void Player::FixedUpdate() {
    ExpandBehaviour::FixedUpdate();
    // The walk comes first because it settles IsJumping, which PlayerMove reads in the same step
    // to decide whether the height sinks back. PlayerMove in turn may set the road-end flag that
    // PlayerMoveEndRoad acts on at once. The follow camera is set inside the walk, so along the
    // road it sees the body where the previous step left it.
    CheckPlayerMoveStatus();
    PlayerMove();
    PlayerMoveEndRoad();
    MovePosX();
    if (auto* aim = _playerAimCtr.get()) aim->CheckScenePoint();
}

void Player::CheckPlayerMoveStatus() {
    const RunState* run = _run.get();
    RoadCtr* road = _roadCtr.get();
    if (!run || !road || !run->running() || !road->RoadPointList) return;
    const MusicPointList& events = *road->RoadPointList;
    // Past the last event the walk is over, and with it the per-step camera settings and the
    // follow call below.
    if (_statusCheckNum >= static_cast<std::int32_t>(events.size())) return;
    const MusicPoint& ev = events[static_cast<std::size_t>(_statusCheckNum)];
    const float t = run->songTime();
    // The camera's settings for this step come from the event before the runner acts on it: a
    // jump adds its own on top while the runner is in the air.
    lumo::CameraCtr* camera = CameraCtr.get();
    CameraSegmentStep look;
    if (camera) look = camera->SetRoadSegment(ev.tag, ev.startTime, ev.endTime, t);
    // Moves on by one event per step at most. If the next event is already due as well, it is
    // handled on the following step.
    if (WalkEvent(ev, t)) ++_statusCheckNum;
    if (!camera) return;
    // The look target: where the runner will be a second from now, unless the event chose another.
    const glm::vec3 target = look.lookAhead100
                                 ? node()->position() + node()->forward() * 100.0f
                                 : road->GetSamplePoint(math::InverseLerp(0.0f, run->runLength(), t + 1.0f)).Position;
    camera->SetFollowCamera(Model->position(), target);
}

// Tells whether the walk is done with an event. Since the camera settings come from the current
// event, a late release also keeps its settings longer: a wave ending at 12.0 s is held until
// 12.5, a turn ending there until 12.2, while a reset or a 360 degree angle is left as soon as it
// starts.
bool Player::WalkEvent(const MusicPoint& ev, float t) {
    const float s = ev.startTime, e = ev.endTime;
    const std::string_view tag = ev.tag;
    if (tag == RoadPointTag::Road_Reset || tag == RoadPointTag::Road_Ang360) return t >= s;
    if (tag == RoadPointTag::Road_Wave) return t >= e + 0.5f;
    if (tag == RoadPointTag::Road_Ring360 || tag == RoadPointTag::Road_Ang90L || tag == RoadPointTag::Road_Ang90R)
        return t >= e;
    if (tag == RoadPointTag::Road_TurnL || tag == RoadPointTag::Road_TurnR) return t >= e + 0.2f;
    if (tag == RoadPointTag::Road_Break) {
        // Fires a tenth of a second early: a break that starts at 20.0 s is played from 19.9 on.
        // As it returns true right after, the hit and the particles come once for each break.
        if (t < s - 0.1f) return false;
        framework::VibrationUtil::Vibration();
        // The runner plays a strong hit over the gap.
        framework::EventCenter::Instance().Notice(framework::EventID::PlayTempoAim, TempoTag::Tempo_sf);
        if (RoadCtr* road = _roadCtr.get()) road->ShowBreakRoadParticle();
        return true;
    }
    if (tag == RoadPointTag::Road_Jump) return WalkJump(ev, t);
    // Any other tag holds the walk here.
    return false;
}

// Stays on the jump event while the runner is in the air and returns true when it has landed or
// has given the jump up. Each way out adds one to _jumpTimes, which keeps that count in step with
// the road's list of jumps.
bool Player::WalkJump(const MusicPoint& ev, float t) {
    const float s = ev.startTime, e = ev.endTime;
    if (t < s) return false;
    if (t >= e) {
        if (auto* dust = _downParticleSystem.get()) dust->Play();
        IsJumping = false;
        ++_jumpTimes;
        return true;
    }
    // Used without a null test because CheckPlayerMoveStatus does not start the walk without a
    // road.
    RoadCtr* road = _roadCtr.get();
    const bool onRamp = road->CheckJumpRoadPos(_jumpTimes, LocalPosX());
    // The ramp decides only before take-off. Once IsJumping is set, steering off to the side no
    // longer ends the jump, and the runner stays up until the end time.
    if (!onRamp && !IsJumping) {
        // Off every landing spot: the jump is given up and the next one keeps its own ramp.
        IsJumping = false;
        ++_jumpTimes;
        return true;
    }
    if (onRamp && !IsJumping) {
        // Runs on the first step in the air only, since IsJumping is set just below. The time must
        // be stored before the notice goes out, because the controller works out the speed of the
        // jump clip from it.
        if (auto* aim = _playerAimCtr.get()) aim->ActionTime = e - s;
        framework::EventCenter::Instance().Notice(framework::EventID::PlayTempoAim, RoadPointTag::Road_Jump);
    }
    IsJumping = true;
    glm::vec3 y = _playerY->localPosition();
    // While airborne the road dictates the height, and PlayerMove leaves it alone.
    y.y = road->GetPlayerJumpPosY(_jumpTimes);
    _playerY->SetLocalPosition(y);
    if (lumo::CameraCtr* camera = CameraCtr.get()) camera->SetJumpSegment(s, e, t);
    return false;
}

void Player::PlayerMove() {
    RunState* run = _run.get();
    RoadCtr* road = _roadCtr.get();
    if (!run || !road || !run->running() || _roadEndFlag) return;
    // Turns the clock into a fraction of the run: 30 s into a run of 120 s gives 0.25. The place
    // depends on the clock alone, so a late step puts the runner where it belongs instead of
    // behind.
    const float f = math::InverseLerp(0.0f, run->runLength(), run->songTime());
    if (run->songTime() >= run->runLength()) {
        // Set before the win is reported, and it blocks this method from the next step on, so
        // GameWin is called once in a run. The rest of this step still places the root at the
        // road's end.
        _roadEndFlag = true;
        run->GameWin();
    }
    const SplineSamplePoint point = road->GetSamplePoint(f);
    engine::Node* root = node();
    root->SetPositionAndRotation(point.Position, point.Rotation);
    if (!IsJumping) {
        // After a jump the runner settles back onto the road, a tenth of the gap per step.
        glm::vec3 y = _playerY->localPosition();
        // From a height of 2.0 the next steps give 1.8, 1.62 and 1.458, so the runner sinks
        // quickly at first and then ever more gently.
        y.y = math::Lerp(y.y, 0.0f, 0.1f);
        _playerY->SetLocalPosition(y);
    }
    // The cloth's wind blows against the running direction.
    run->SetWindDir(math::LookRotation(-root->forward(), glm::vec3(0.0f, 1.0f, 0.0f)));
    // The rig gets the centre of the road, not the body's place. The sideways share reaches the
    // camera separately, through SetLocalPosX in MovePosX.
    if (lumo::CameraCtr* camera = CameraCtr.get()) camera->SetCameraPos(point.Position, root->localEulerAngles());
}

// Runs past the end by count instead of by clock, one sample per fixed step. It does not ask
// whether the run is still running, so the runner keeps moving after the win, and it stays on the
// last sample once the list is used up.
void Player::PlayerMoveEndRoad() {
    RoadCtr* road = _roadCtr.get();
    if (!_roadEndFlag || !road) return;
    const auto& samples = road->EndRoadSplineSampleList;
    if (_endRoadNum >= static_cast<std::int32_t>(samples.size())) return;
    const engine::SplineSample& sample = samples[static_cast<std::size_t>(_endRoadNum)];
    node()->SetPositionAndRotation(sample.position, sample.rotation);
    ++_endRoadNum;
}

// Moves the offset a tenth of the gap per step. With the offset at 0 and the target at 6, the
// steps are 0.6, 0.54 and 0.486: the first two reach kTurnStep and ask for a turn, the third does
// not. A turn therefore needs a gap of at least 5.
void Player::MovePosX() {
    const RunState* run = _run.get();
    if (!run || !run->running()) return;
    engine::Node* sideways = PlayerX.get();
    const float x = sideways->localPosition().x;
    float a = math::Lerp(x, TargetPosX, kSteerShare);
    // The body turns into its sideways movement.
    glm::vec3 euler = Model->localEulerAngles();
    // The yaw in degrees is a hundred times the step, so a step of 0.6 turns the body by 60
    // degrees. As the steps shrink, the body straightens by itself.
    euler.y = (a - x) * 100.0f;
    Model->SetLocalEulerAngles(euler);
    // Without the snap the offset would creep toward the target with ever smaller steps. From 4.98
    // toward 5 the step gives 4.982, which is within 0.02 and becomes 5.
    if (std::fabs(a - TargetPosX) <= kSnap) a = TargetPosX;
    const float d = a - x;
    if (auto* aim = _playerAimCtr.get()) {
        // TurnDir holds the name of the action last accepted, so a turn that is already playing is
        // not restarted on each step. The controller clears it when the turn clip ends.
        if (d >= kTurnStep && aim->TurnDir != PlayerAimName::TurnRight)
            aim->PlayerTurn(PlayerAimName::TurnRight);
        else if (d <= -kTurnStep && aim->TurnDir != PlayerAimName::TurnLeft)
            aim->PlayerTurn(PlayerAimName::TurnLeft);
    }
    glm::vec3 p = sideways->localPosition();
    p.x = a;
    sideways->SetLocalPosition(p);
    // The camera goes a tenth further sideways than the runner: at an offset of 5 it gets 5.5.
    if (lumo::CameraCtr* camera = CameraCtr.get()) camera->SetLocalPosX(1.1f * a);
}

}  // namespace lumo
