#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

// Typed wrappers over stored preferences. Sets stay in memory until the next Save by anyone.
class PlayerPrefTools {
public:
    // An absent key first gets `defaultValue` stored as 1 or 0; true when the stored integer is 1.
    static bool GetBool(std::string_view key, bool defaultValue);
    static void SetBool(std::string_view key, bool value);

    // The stored value, or `defaultValue` when absent; nothing is stored.
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    // Flushes the store to disk.
    static void Save();
};

}  // namespace lumo
