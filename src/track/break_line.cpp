/*
 * Recolours the line when a ChangeColor event arrives and plays its burst on request. Awake looks
 * up the two children and creates the listener, which brings events to HandleEvent until OnDestroy
 * disposes of it.
 */
#include "track/break_line.h"

#include <spdlog/spdlog.h>

#include "framework/core/color_util.h"

namespace lumo {

const std::array<glm::vec4, 3> BreakLine::colors = {framework::ColorUtil::HexToColor("01ffff"),
                                                    framework::ColorUtil::HexToColor("feff00"),
                                                    framework::ColorUtil::HexToColor("ff01fe")};

// Null when the child or its renderer was not found; ChangeColor then leaves the colour alone
// without a warning.
engine::Material* BreakLine::material() const {
    auto* r = model.get();
    return r ? &r->material() : nullptr;
}

void BreakLine::Awake() {
    if (engine::Node* n = node()->Find("model")) model = n->GetComponent<engine::MeshRenderer>();
    if (engine::Node* n = node()->Find("particle")) particle = n->GetComponent<engine::ParticleEmitter>();
    listener = std::make_unique<framework::EventListener>(this, true);
}

void BreakLine::OnDestroy() {
    if (listener) listener->Dispose();
    listener.reset();
}

// The payload has to hold an integer, used as an index into colors: 0 to 2 are accepted, while 3
// or -1 only logs a warning.
void BreakLine::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::ChangeColor) return;
    if (auto n = data.AsInt()) ChangeColor(*n);
    else spdlog::warn("break line: ChangeColor without a number");
}

void BreakLine::ChangeColor(int n) {
    if (n < 0 || n >= static_cast<int>(colors.size())) {
        spdlog::warn("break line: there is no colour number {}", n);
        return;
    }
    if (engine::Material* m = material()) m->SetColor("_Color", colors[static_cast<std::size_t>(n)]);
}

void BreakLine::PlayParticle() {
    if (auto* p = particle.get()) p->Play();
}

}  // namespace lumo
