/*
 * Runs the framework's launch once: the event center and the language manager are built in turn,
 * then the interface manager is awaited. A flag kept in a service of its own records the launch,
 * and both functions read it.
 */
#include "framework/ui/corvane_framework.h"

#include <spdlog/spdlog.h>

#include "framework/core/event_center.h"
#include "framework/core/language_manager.h"
#include "framework/core/singleton.h"
#include "framework/ui/ui_manager.h"

namespace framework {

namespace {
// Whether the launch ran: a plain service, so a new owner of the services starts unlaunched.
class LaunchState final : public Singleton<LaunchState> {
public:
    bool launched = false;

private:
    friend class Singleton<LaunchState>;
    LaunchState() = default;
};
}  // namespace

// HasInstance is tested first, so a query made before any launch answers false without calling
// Instance.
bool CorvaneFramework::Launched() { return LaunchState::HasInstance() && LaunchState::Instance().launched; }

engine::Task<void> CorvaneFramework::Launch() {
    if (Launched()) co_return;
    // Set before the first suspension, so a second call made while the interface still loads
    // returns at once and does not wait for it.
    LaunchState::Instance().launched = true;
    spdlog::info("Table initialize completed!");
    spdlog::info("Framework be launching...");
    EventCenter::Instance().Build();
    spdlog::info("EventCenter initialize done");
    LanguageManager::Instance().Build();
    spdlog::info("LanguageManager initialize done");
    co_await UIManager::Instance().Initialize();
    spdlog::info("UIManager initialize done");
    spdlog::info("Framework completed!");
}

}  // namespace framework
