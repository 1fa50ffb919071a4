#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/scene/component.h"
#include "framework/core/deferred_actions.h"

namespace framework {

// Base of components that schedule deferred actions on themselves. The waits advance only while
// the component gets its engine steps, so they pause while it is inactive and go with it when it
// is destroyed. A derived class that overrides Update or FixedUpdate runs the base step first.
class ExpandBehaviour : public engine::Component {
public:
    using Handle = DeferredActions::Handle;

    ExpandBehaviour() = default;
    // For a component that keeps more waits at once than most (see DeferredActions).
    explicit ExpandBehaviour(std::size_t firstCapacity) : _actions(firstCapacity) {}

    Handle WaitUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return _actions.WaitUpdateTimeToDo(waitTime, std::move(action));
    }
    Handle WaitUnScaleUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return _actions.WaitUnScaleUpdateTimeToDo(waitTime, std::move(action));
    }
    Handle WaitFrameToDo(std::int32_t frame, std::function<void()> action) {
        return _actions.WaitFrameToDo(frame, std::move(action));
    }
    Handle WaitFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return _actions.WaitFixedUpdateTimeToDo(waitTime, std::move(action));
    }
    Handle WaitUnScaleFixedUpdateTimeToDo(float waitTime, std::function<void()> action) {
        return _actions.WaitUnScaleFixedUpdateTimeToDo(waitTime, std::move(action));
    }

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override {}

    // The scheduler itself, for diagnostics.
    const DeferredActions& Actions() const { return _actions; }

private:
    DeferredActions _actions;
};

}  // namespace framework
