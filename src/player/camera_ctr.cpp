/*
 * Moves a camera rig made of this node, CameraPosTransform, which holds the offset, and the
 * camera's own node, which holds tilt and roll. SetRoadSegment and SetJumpSegment choose the
 * offset, angles and easing strength for the current stretch; SetFollowCamera and Set360RingCamera
 * then close part of the gap on each call. IsRing decides which of those two acts, and IsWave
 * holds back some rotations. Field of view and sky tint run apart from this as tweens, the sky's
 * being started by scene events.
 */
#include "player/camera_ctr.h"

#include <array>

#include "engine/math/math.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/tween/tweens.h"
#include "framework/core/static_utlis.h"

namespace lumo {

namespace m = engine::math;

namespace {
constexpr std::array<framework::EventID, 2> kEvents{framework::EventID::StartSence_Ref,
                                                    framework::EventID::EndSence_Ref};
constexpr float kSkyRetrySeconds = 0.1f;
constexpr float kSkyTweenSeconds = 0.3f;

// Lerp knows no wrap-around, so each current angle goes through AngleTo180 first. The target is
// used as given, and the ones set here are signed, such as -15 or 30. Going from 0 towards 15 with
// t = 0.02 adds 0.3 on the first call and a little less on each later one.
glm::vec3 EaseAngles(const glm::vec3& current, const glm::vec3& target, float t) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = m::Lerp(framework::StaticUtlis::AngleTo180(current[i]), target[i], t);
    return out;
}
}  // namespace

void CameraCtr::Fields(engine::FieldVisitor& v) {
    v.Field("IsWave", IsWave);
    v.Field("IsRing", IsRing);
}

void CameraCtr::Awake() { Create(); }

// Runs its body once, from whichever of Awake, Init or GameRevival comes first. References that
// are already set are kept; only empty ones are looked up by node name.
void CameraCtr::Create() {
    if (_created) return;
    _created = true;
    if (!CameraPosTransform) CameraPosTransform = node()->Find("CameraPosTransform");
    if (!CameraPosTransform)
        throw std::runtime_error("CameraCtr on '" + node()->name() + "': no child node 'CameraPosTransform'");
    if (!Camera) {
        engine::Node* cam = CameraPosTransform->Find("Camera");
        Camera = cam ? cam->GetComponent<engine::Camera>() : nullptr;
    }
    if (!Camera)
        throw std::runtime_error("CameraCtr on '" + node()->name() +
                                 "': no camera on 'CameraPosTransform/Camera'");
    _listener = std::make_unique<framework::EventListener>(this, true);
    FindSky();
}

void CameraCtr::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
    _fieldTween.Kill();
    _skyTween.Kill();
}

engine::MeshRenderer* CameraCtr::FindSkyRenderer() {
    engine::Node* sky = engine::Engine::HasInstance() ? engine::Engine::Instance().scene().Find(kSkyNode) : nullptr;
    return sky ? sky->GetComponent<engine::MeshRenderer>() : nullptr;
}

// Tries again after kSkyRetrySeconds until the sky node and its renderer exist. Until then
// _skyOwner is empty and TweenSky ignores scene events.
void CameraCtr::FindSky() {
    auto* renderer = FindSkyRenderer();
    if (!renderer) {
        WaitFixedUpdateTimeToDo(kSkyRetrySeconds, [this] { FindSky(); });
        return;
    }
    // _skyBox is a plain pointer to the renderer's material, so later uses test _skyOwner first.
    _skyOwner = renderer;
    _skyBox = &renderer->material();
    _skyBox->SetColor(kSkyTint, _startColor);
}

void CameraCtr::TweenSky(const glm::vec4& from, const glm::vec4& to) {
    if (!_skyOwner) return;
    // Without this, a tween still running would write the same tint as the new one. The new tween
    // starts at `from`, not at the tint currently shown.
    _skyTween.Kill();
    // Only `this` is captured (the tween is linked to it), so the setter needs no heap block; a
    // transition restarts this tween every frame.
    _skyTween = engine::tween::FromTo<glm::vec4>(from, to, kSkyTweenSeconds, [this](glm::vec4 c) {
                    if (_skyOwner) _skyBox->SetColor(kSkyTint, c);
                }).SetLink(this);
}

std::span<const framework::EventID> CameraCtr::EventList() const { return kEvents; }

void CameraCtr::HandleEvent(framework::EventID eventId, const framework::EventData&) {
    if (eventId == framework::EventID::StartSence_Ref) TweenSky(_startColor, _endColor);
    else if (eventId == framework::EventID::EndSence_Ref) TweenSky(_endColor, _startColor);
}

engine::Node* CameraCtr::RootNode() const {
    return GameController ? GameController->runner() : nullptr;
}

void CameraCtr::Init() {
    Create();
    node()->SetPosition(glm::vec3(0.0f));
    node()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    Camera->node()->SetLocalEulerAngles(kDefaultEulerAngles);
    CameraPosTransform->SetLocalPosition({0.0f, 3.0f, -12.0f});
    CameraPosTransform->SetLocalEulerAngles(glm::vec3(0.0f));
}

// Unlike Init, leaves this node's pose and the camera's own tilt alone and resets only the offset,
// at the sideways position given.
void CameraCtr::GameRevival(float revivalLocalPosX) {
    Create();
    CameraPosTransform->SetLocalPosition({revivalLocalPosX, 3.0f, -12.0f});
    CameraPosTransform->SetLocalEulerAngles(glm::vec3(0.0f));
}

void CameraCtr::SetCameraPos(const glm::vec3& pos, const glm::vec3& euler) {
    node()->SetPosition(pos);
    // During a wave the pitch passed in is dropped, while yaw and roll still apply.
    node()->SetLocalEulerAngles({IsWave ? 0.0f : euler.x, euler.y, euler.z});
}

void CameraCtr::SetLocalPosX(float posX) {
    if (!IsWave && !IsRing) return;
    glm::vec3 p = CameraPosTransform->localPosition();
    // Covers a tenth of the remaining distance per call, so the pace depends on the call rate:
    // from 0 towards 2 it reaches 0.2, then 0.38.
    p.x = m::Lerp(p.x, posX, 0.1f);
    CameraPosTransform->SetLocalPosition(p);
}

void CameraCtr::EaseCameraAngles() {
    engine::Node* cam = Camera->node();
    cam->SetLocalEulerAngles(EaseAngles(cam->localEulerAngles(), TargetLocalEulerAngles, LerpNum));
}

void CameraCtr::SetFollowCamera(const glm::vec3& playerPos, const glm::vec3& targetPos) {
    if (IsRing) return;
    engine::Node* root = RootNode();
    const glm::vec3 up = root ? root->up() : glm::vec3(0.0f, 1.0f, 0.0f);
    // The aim lies 70% of the way sideways from player to target: x of 0 and 2 gives 1.4.
    const glm::vec3 aim{m::LerpUnclamped(playerPos.x, targetPos.x, 0.7f), targetPos.y, targetPos.z};
    const glm::vec3 d = m::Normalized(playerPos - aim);
    const glm::quat r = m::LookRotation(-d, up);
    // d points from the aim back to the player, so a negative OffsetPos.z such as -14 places the
    // camera 14 units behind the player, seen from the aim.
    const glm::vec3 desired = playerPos + (r * glm::vec3(1, 0, 0)) * OffsetPos.x +
                              (r * glm::vec3(0, 1, 0)) * OffsetPos.y - d * OffsetPos.z;
    const glm::quat look = m::LookRotation(m::Normalized(aim - desired), up);

    EaseCameraAngles();
    engine::Node* pos = CameraPosTransform.get();
    // Position eases with four times the factor of rotation: LerpNum 0.02 gives 0.08 here. In a
    // wave only the position follows.
    pos->SetPosition(m::Lerp(pos->position(), desired, 4.0f * LerpNum));
    if (!IsWave) pos->SetRotation(m::Slerp(pos->rotation(), look, LerpNum));
}

// Takes over from SetFollowCamera while IsRing is set: position stays as it is and only the yaw of
// CameraPosTransform eases to 0.
void CameraCtr::Set360RingCamera() {
    if (!IsRing) return;
    EaseCameraAngles();
    glm::vec3 e = CameraPosTransform->localEulerAngles();
    e.y = m::Lerp(framework::StaticUtlis::AngleTo180(e.y), 0.0f, LerpNum);
    CameraPosTransform->SetLocalEulerAngles(e);
}

void CameraCtr::SetCameraFiled(float targetNum, float time, engine::tween::Ease ease) {
    // Requests made during a running change are ignored, so callers may ask on every step; the
    // first one's target, time and easing hold until OnComplete clears the flag.
    if (IsChangeFiled) return;
    IsChangeFiled = true;
    // The tween is linked to this controller, so `this` outlives it; a plain pointer keeps the
    // callback in place instead of on the heap.
    _fieldTween = engine::tween::FromTo<float>(Camera->fieldOfView, targetNum, time,
                                               [this](float v) {
                                                   if (engine::Camera* cam = Camera.get()) cam->fieldOfView = v;
                                               })
                      .SetEase(ease)
                      .SetLink(this)
                      .OnComplete([this] { IsChangeFiled = false; });
}

void CameraCtr::ResetStepSettings() {
    TargetLocalEulerAngles = kDefaultEulerAngles;
    OffsetPos = kDefaultOffsetPos;
    LerpNum = kDefaultLerpNum;
}

CameraSegmentStep CameraCtr::SetRoadSegment(std::string_view tag, float s, float e, float t) {
    // Each call starts from the defaults, so a tag that sets nothing falls back to them. IsRing
    // and IsWave are not reset and carry over between calls.
    ResetStepSettings();
    CameraSegmentStep step;
    if (tag == "Road_TurnL" || tag == "Road_TurnR") {
        const float roll = tag == "Road_TurnL" ? -15.0f : 15.0f;
        OffsetPos = {0.0f, 3.0f, -14.0f};
        LerpNum = 0.02f;
        TargetLocalEulerAngles = {3.0f, 0.0f, roll};
        if (t < s - 0.5f) {
            IsRing = true;
        } else if (t < s) {
            IsRing = false;
        } else if (t < e - 0.5f) {
            // With s = 10 and e = 20, the roll target applies up to 19.5 and is 0 from there up to
            // 20.2, where IsRing ends.
            IsRing = true;
        } else if (t < e + 0.2f) {
            IsRing = true;
            TargetLocalEulerAngles = {3.0f, 0.0f, 0.0f};
        } else {
            IsRing = false;
        }
        // Comes after the choice above, so the IsRing just set already counts in this call.
        Set360RingCamera();
    } else if (tag == "Road_Ring360") {
        // With s = 10 and e = 20, IsRing starts at 9, the pitch target is 4 from 10 and 8 from
        // 17.5, and IsRing ends at 20. The last quarter does not set IsRing itself but relies on
        // the value carried over.
        const float d = e - s;
        if (t < s - 1.0f) {
            LerpNum = 0.05f;
        } else if (t < s) {
            IsRing = true;
            LerpNum = 0.1f;
        } else if (t < e - 0.25f * d) {
            IsRing = true;
            TargetLocalEulerAngles = {4.0f, 0.0f, 0.0f};
        } else if (t < e) {
            TargetLocalEulerAngles = {8.0f, 0.0f, 0.0f};
            LerpNum = 0.2f;
        } else {
            IsRing = false;
        }
        Set360RingCamera();
    } else if (tag == "Road_Ang90L" || tag == "Road_Ang90R") {
        const float roll = tag == "Road_Ang90L" ? 30.0f : -30.0f;
        // The roll target ends 0.8 before e, so the camera is already easing back to the default
        // angles when the segment ends.
        if (t >= s && t < e - 0.8f) TargetLocalEulerAngles = {3.0f, 0.0f, roll};
    } else if (tag == "Road_Reset") {
        step.lookAhead100 = t < s;
    } else if (tag == "Road_Wave") {
        // This branch only ends a wave, 0.5 past the segment; it never starts one.
        if (t >= e + 0.5f) IsWave = false;
    }
    return step;
}

void CameraCtr::SetJumpSegment(float s, float e, float t) {
    OffsetPos = {0.0f, 3.0f, -12.0f};
    LerpNum = 0.3f;
    const float d = e - s;
    if (t < s + 0.2f) SetCameraFiled(40.0f, d / 2.0f, engine::tween::Ease::OutCirc);
    else SetCameraFiled(60.0f, d / 2.0f + 0.2f, engine::tween::Ease::InCirc);
}

}  // namespace lumo
