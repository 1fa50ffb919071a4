#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace lumo {
class GameController;
}

namespace lumo::app {

// Steers a run. Asked once per frame while the run is going; answers the sideways offset it
// wants the runner to aim for, or nothing to leave the steering alone.
class Bot {
public:
    virtual ~Bot() = default;
    virtual std::optional<float> Aim(const GameController& game) = 0;
    // Whether it touches the screen after the first start (to go on after a revival or a pause).
    virtual bool touchesAfterStart() const { return true; }
};

// "perfect": meets every tile and keeps clear of barriers. "lazy": holds its lane. "none": never
// touches after the start. Throws std::invalid_argument for another name.
std::unique_ptr<Bot> MakeBot(std::string_view name);

}  // namespace lumo::app
