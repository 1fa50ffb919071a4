/*
 * Forwards typed preference access to engine::PlayerPrefs and adds a bool type, kept there as the
 * integer 1 or 0.
 */
#include "persistence/player_pref_tools.h"

#include "engine/storage/player_prefs.h"

namespace lumo {

using engine::PlayerPrefs;

bool PlayerPrefTools::GetBool(std::string_view key, bool defaultValue) {
    // Because the first read stores its default, later defaults have no effect: GetBool(key, true)
    // on an absent key makes a following GetBool(key, false) return true as well.
    if (!PlayerPrefs::HasKey(key)) SetBool(key, defaultValue);
    // Integers other than 1 count as false, so a stored 2 reads as false.
    return PlayerPrefs::GetInt(key, 0) == 1;
}

void PlayerPrefTools::SetBool(std::string_view key, bool value) { PlayerPrefs::SetInt(key, value ? 1 : 0); }

std::int32_t PlayerPrefTools::GetInt(std::string_view key, std::int32_t defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue);
}

float PlayerPrefTools::GetFloat(std::string_view key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}

std::string PlayerPrefTools::GetString(std::string_view key, std::string_view defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}

void PlayerPrefTools::SetInt(std::string_view key, std::int32_t value) { PlayerPrefs::SetInt(key, value); }

void PlayerPrefTools::SetFloat(std::string_view key, float value) { PlayerPrefs::SetFloat(key, value); }

void PlayerPrefTools::SetString(std::string_view key, std::string_view value) { PlayerPrefs::SetString(key, value); }

void PlayerPrefTools::Save() { PlayerPrefs::Save(); }

}  // namespace lumo
