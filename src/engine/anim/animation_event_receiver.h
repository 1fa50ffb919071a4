#pragma once

#include <string_view>

namespace engine {

// Implemented by components that answer clip events. Every receiver on the animated node hears
// every event and acts on the function names it knows.
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(std::string_view function, int parameter) = 0;
};

}  // namespace engine
