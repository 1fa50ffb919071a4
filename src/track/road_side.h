#pragma once

#include <array>
#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/event_listener.h"
#include "track/color_cycle.h"

namespace lumo {

class RoadCtr;

// An edge strip beside a road surface piece. Hidden outside special stretches; inside one it
// glows through six colours and scrolls its texture sideways.
class RoadSide final : public engine::Component, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(RoadSide)

    static constexpr std::array<glm::vec4, 6> colorArr = {
        glm::vec4(64 / 255.0f, 164 / 255.0f, 164 / 255.0f, 1.0f), glm::vec4(64 / 255.0f, 164 / 255.0f, 64 / 255.0f, 1.0f),
        glm::vec4(164 / 255.0f, 164 / 255.0f, 64 / 255.0f, 1.0f), glm::vec4(164 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1.0f),
        glm::vec4(164 / 255.0f, 64 / 255.0f, 164 / 255.0f, 1.0f), glm::vec4(64 / 255.0f, 64 / 255.0f, 164 / 255.0f, 1.0f)};

    engine::Weak<lumo::RoadCtr> RoadCtr;
    engine::Weak<engine::MeshRenderer> meshRenderer;
    float uvOffsetX = 0.0f;

    bool shown() const;
    int colorNum() const { return colorTween.colorNum; }
    bool blending() const { return colorTween.running(); }
    // The strip's own material (its renderer's copy); null without a renderer.
    engine::Material* material() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 2> kEvents = {framework::EventID::StartSence_Ref,
                                                                  framework::EventID::EndSence_Ref};
    void SetShown(bool shown);

    std::unique_ptr<framework::EventListener> listener;
    ColorCycle colorTween;
};

}  // namespace lumo
