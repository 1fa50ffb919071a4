#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_core.h"

namespace engine::tween {

// Owns and drives every tween of the running engine. It lives on a node of the persistent scene,
// made on first use, and goes with that node when the engine stops (it is no process service:
// tweens belong to the engine's frames). It advances its tweens once per frame in its Update by the frame's scaled or
// unscaled delta. A tween made during a frame before this update only shows its start that frame
// (time-0 callbacks run, no time passes); its clock starts with the next frame.
//
// Steady state allocates nothing: slots and the play list keep their capacity, and finished
// tweens are swept in place after the walk.
class TweenManager final : public Component {
public:
    static constexpr const char* kNodeName = "[Tweens]";

    // The running engine's manager, made if needed. Throws std::logic_error when no engine runs
    // or the engine is stopping.
    static TweenManager& Instance();
    // Whether the running engine has its manager. Never makes one.
    static bool HasInstance();

    // Takes ownership of a new tween and returns its handle.
    Tween Adopt(std::unique_ptr<detail::Core> core);
    detail::Core* Resolve(const Tween& handle) const;
    void Kill(detail::Core* core, bool complete);
    // Kills every tween whose target or link is `target`; returns how many.
    int KillTweensOf(const Object* target, bool complete = false);

    // Tweens that are playing or waiting for their delay (not counting those inside sequences).
    std::size_t activeCount() const;
    std::uint32_t id() const { return id_; }

    void Update() override;
    void OnDestroy() override;

private:
    static constexpr std::size_t kFirstRoom = 256;
    struct Slot {
        std::unique_ptr<detail::Core> core;
        std::uint32_t generation = 1;
    };
    void Retire(std::uint32_t slot);
    void Invalidate(detail::Core* core);

    std::uint32_t id_ = 0;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> roots_;  // play order: creation order
};

}  // namespace engine::tween
