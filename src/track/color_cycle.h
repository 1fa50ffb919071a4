#pragma once

#include <span>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/object.h"
#include "engine/tween/tween.h"

namespace engine {
class MeshRenderer;
}

namespace lumo {

// Blends one colour property of a renderer's material through a ring of colours, 0.1 s linear
// per colour, for as long as it runs. Used by the edge strips and the pipe.
class ColorCycle {
public:
    static constexpr float kBlendTime = 0.1f;

    // Restarts from the current colour towards colours[colorNum]; `owner` ends the cycle when it
    // is destroyed. The renderer and colours must outlive the cycle.
    void Start(engine::MeshRenderer* renderer, std::string property, std::span<const glm::vec4> colors,
               engine::Object* owner);
    void Stop() { tween_.Kill(); }
    bool running() const { return tween_.IsActive(); }
    int colorNum = 0;

private:
    void Next();
    engine::Weak<engine::MeshRenderer> renderer_;
    std::string property_;
    std::span<const glm::vec4> colors_;
    engine::Object* owner_ = nullptr;
    engine::tween::Tween tween_;
};

}  // namespace lumo
