#pragma once

#include "framework/core/event_data.h"

namespace framework {

// A stateless command bound to an event for the life of the process.
class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(const EventData& data) = 0;
};

// Bound to SimpleCmd; exists so the command path is always exercised.
class SimpleCommand final : public ICommand {
public:
    void Execute(const EventData&) override {}
};

// The one place where global commands are bound; the center calls it when it is created.
struct EventBinder {
    static void BindGlobalCommand();
};

}  // namespace framework
