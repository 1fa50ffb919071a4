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
// glows through six colours and scrolls its texture sideways. A strip made while the run goes
// follows a lead strip's glow and scroll (the road's strips all glow as one), so that it never
// shows a colour out of step with the strips beside it.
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
    bool blending() const;
    // The strip's own material (its renderer's copy); null without a renderer.
    engine::Material* material() const;
    // From now on shows what `lead` shows (its colour, scroll and colour number) instead of
    // blending and scrolling on its own; it still shows and hides itself with the stretches.
    // Null goes back to its own glow.
    void Follow(RoadSide* lead);
    RoadSide* lead() const { return _lead.get(); }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    std::span<const framework::EventID> EventList() const override { return kEvents; }
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

private:
    static constexpr std::array<framework::EventID, 2> kEvents = {framework::EventID::StartSence_Ref,
                                                                  framework::EventID::EndSence_Ref};
    void SetShown(bool shown);

    void ShowLead(const RoadSide& lead);

    std::unique_ptr<framework::EventListener> listener;
    ColorCycle colorTween;
    engine::Weak<RoadSide> _lead;
};

}  // namespace lumo
