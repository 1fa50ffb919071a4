#pragma once

#include <memory>

#include "framework/core/singleton.h"
#include "platform/dalvo_messages.h"

namespace lumo {

// The native side this process talks to, when there is one: the Android activity (JNI) on a
// phone, a child process (--native-side) on the desktop. Attached before the SDK facade is first
// used; the facade then runs on the Dalvo channel over it instead of "no channel".
class NativeChannel final : public framework::Singleton<NativeChannel> {
public:
    void Attach(std::shared_ptr<IAndroidBridge> bridge) { _bridge = std::move(bridge); }
    const std::shared_ptr<IAndroidBridge>& bridge() const { return _bridge; }

private:
    friend class framework::Singleton<NativeChannel>;
    NativeChannel() = default;
    std::shared_ptr<IAndroidBridge> _bridge;
};

}  // namespace lumo
