#pragma once

#include <memory>
#include <span>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "shared/run_state.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "framework/core/event_listener.h"
#include "framework/core/expand_behaviour.h"

namespace lumo {


// What the runner's road-event walk does besides the camera's own settings for one step.
struct CameraSegmentStep {
    // Look at the point 100 units ahead of the runner root instead of the road a second ahead.
    bool lookAhead100 = false;
};

// Keeps the game camera behind the runner. The node this sits on is the rig, moved to the
// runner's road point every step; its child "CameraPosTransform" is placed by the follow mode and
// carries the child "Camera" with the camera, whose local Euler angles hold tilt and roll.
// Follow mode eases toward a point behind and above the runner; ring mode (loops, curves) rides
// rigidly with the rig and only eases roll and tilt. The runner's walk sets the per-step settings.
class CameraCtr final : public framework::ExpandBehaviour, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(CameraCtr)

    // Per-step defaults the walk starts from.
    static constexpr glm::vec3 kDefaultEulerAngles{3.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 kDefaultOffsetPos{0.0f, 3.0f, -11.0f};
    static constexpr float kDefaultLerpNum = 0.05f;
    // Sky tints outside and inside reflective stretches.
    static constexpr glm::vec4 kStartColor{31.0f / 255.0f, 1.0f / 255.0f, 39.0f / 255.0f, 1.0f};
    static constexpr glm::vec4 kEndColor{39.0f / 255.0f, 10.0f / 255.0f, 78.0f / 255.0f, 1.0f};
    static constexpr std::string_view kSkyTint = "_Tint";

    engine::Weak<engine::Node> CameraPosTransform;
    engine::Weak<engine::Camera> Camera;
    // Set by the run controller before Init.
    RunHandle GameController;  // the run
    // Per step: offset of the desired camera point from the runner (x right, y up, z back along
    // the look line).
    glm::vec3 OffsetPos = kDefaultOffsetPos;
    // Per step: angles the camera's local Euler angles ease toward, degrees.
    glm::vec3 TargetLocalEulerAngles = kDefaultEulerAngles;
    // Per step: easing factor.
    float LerpNum = 0.1f;
    bool IsRing = false;
    bool IsWave = false;  // scene data ("IsWave"); nothing in a run switches it on
    bool IsChangeFiled = false;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    void Init();
    // `revivalLocalPosX` is the runner's RevivalLocalPosX.
    void GameRevival(float revivalLocalPosX);
    // `pos`: the road centre at the clock; `euler`: the runner root's local Euler angles.
    void SetCameraPos(const glm::vec3& pos, const glm::vec3& euler);
    void SetLocalPosX(float posX);
    // `playerPos`: the body's world position; `targetPos`: the look target.
    void SetFollowCamera(const glm::vec3& playerPos, const glm::vec3& targetPos);
    void Set360RingCamera();
    // Dropped while a change runs.
    void SetCameraFiled(float targetNum, float time, engine::tween::Ease ease);

    // The walk's settings for one step: back to the defaults, then what the road event `tag`
    // (start s, end e) asks at clock t; calls the ring step where the segment does.
    CameraSegmentStep SetRoadSegment(std::string_view tag, float s, float e, float t);
    // The walk's extra settings while the runner is in the air over a jump segment: offset,
    // easing and the field-of-view swing (narrow on take-off, wide toward the landing).
    void SetJumpSegment(float s, float e, float t);
    void ResetStepSettings();

    std::span<const framework::EventID> EventList() const override;
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // The sky material once found, else null.
    engine::Material* skyBox() const { return _skyBox; }
    // The sky is the renderer on the open scene's top-level node "Sky".
    static constexpr std::string_view kSkyNode = "Sky";
    static engine::MeshRenderer* FindSkyRenderer();

private:
    void Create();
    void FindSky();
    void TweenSky(const glm::vec4& from, const glm::vec4& to);
    void EaseCameraAngles();
    engine::Node* RootNode() const;

    engine::Material* _skyBox = nullptr;
    engine::Weak<engine::Component> _skyOwner;  // keeps _skyBox from dangling
    glm::vec4 _startColor = kStartColor;
    glm::vec4 _endColor = kEndColor;
    std::unique_ptr<framework::EventListener> _listener;
    engine::tween::Tween _skyTween;
    engine::tween::Tween _fieldTween;
    bool _created = false;
};

}  // namespace lumo
