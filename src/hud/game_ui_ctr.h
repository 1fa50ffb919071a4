#pragma once

#include <array>
#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "shared/run_state.h"
#include "engine/anim/animation.h"
#include "engine/render/material.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/core/event_listener.h"
#include "framework/core/expand_behaviour.h"


namespace lumo {

// The run's overlay on "Game_2D": score with pulse and colour flash, combo, perfect effect, finger
// hint, pause button and the light of reflective stretches. It shows what the run controller tells
// it and keeps no game state.
//
// The run controller may call in before this component has woken (both wake with the scene), so
// every entry point sets the HUD up first if that has not happened yet.
class GameUiCtr final : public framework::ExpandBehaviour, public framework::IHandleEvent {
public:
    LUMO_COMPONENT(GameUiCtr)

    // Flash colours of the score, in the order they play; the last is where each award ends.
    static const std::array<glm::vec4, 6>& ScoreColors();
    // Combo colour, beyond 1 in red so the glow blooms.
    static constexpr glm::vec3 kComboColor{4.909804f, 0.92941177f, 0.73333335f};
    static constexpr float kColorStep = 0.08f;

    // The run whose score it shows and whose pause button it is; set by the run controller.
    RunHandle Run;

    void Awake() override;
    void OnDestroy() override;

    void RefreshScore();
    void ShowPerfect();
    void SetCombo(int num);
    void SetFingerActive(bool active);

    std::span<const framework::EventID> EventList() const override;
    void HandleEvent(framework::EventID eventId, const framework::EventData& data) override;

    // The material of "backLight" as the HUD set it up.
    const engine::Material& backLightMaterial() const { return _backLightMaterial; }
    engine::ui::Text* scoreText() const { return _scoreText.get(); }
    engine::ui::Text* comboText() const { return _comboText.get(); }
    engine::ui::Image* comboImg() const { return _comboImg.get(); }
    engine::ui::Button* pauseBtn() const { return _pauseBtn.get(); }
    engine::Node* light() const { return _light.get(); }
    engine::Node* finger() const { return _finger.get(); }

private:
    void Create();

    bool _created = false;
    std::unique_ptr<framework::EventListener> _listener;
    engine::Material _backLightMaterial{"backLight"};
    engine::Weak<engine::ParticleEmitter> _perfectParticle;
    engine::Weak<engine::ui::Text> _scoreText;
    engine::Weak<engine::Node> _perfectText;
    engine::Weak<engine::ui::Text> _comboText;
    engine::Weak<engine::ui::Image> _comboImg;
    engine::Weak<engine::ui::Button> _pauseBtn;
    engine::tween::Sequence _colorSequence;
    engine::tween::Sequence _scaleSequence;
    engine::Weak<engine::Node> _light;
    engine::Weak<engine::Node> _finger;
    engine::tween::Sequence _comboSequence;
};

}  // namespace lumo
