#pragma once

#include <string_view>

namespace lumo {

// The economy's calls into the sound effects.
namespace stand_in {

// SoundManager.Play(soundName, 0); nothing (logged) while the effects are not loaded. An unknown
// name throws std::invalid_argument.
void PlaySound(std::string_view soundName);

}  // namespace stand_in
}  // namespace lumo
