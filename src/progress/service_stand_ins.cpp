#include "progress/service_stand_ins.h"

#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "music/sound_manager.h"

namespace lumo::stand_in {

void PlaySound(std::string_view soundName) {
    auto name = ParseSoundName(soundName);
    if (!name) throw std::invalid_argument("no sound effect is named \"" + std::string(soundName) + "\"");
    // Screens built without start-up (tools, tests) have no effects loaded; they play nothing.
    if (!SoundManager::HasInstance() || !SoundManager::Instance().initialized()) {
        spdlog::debug("sound {} (the sound manager is not initialised)", soundName);
        return;
    }
    SoundManager::Instance().Play(*name, 0.0f);
}

}  // namespace lumo::stand_in
