#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Fixed configuration of the game. Everything is fixed at build time except the content server
// base address (`Header`), which is a setting.
class GameConfig {
public:
    // Content subfolder under the persistent data folder.
    static constexpr std::string_view gameName = "lumo";
    static constexpr std::string_view gameVersion = "1.0.2";
    static constexpr std::string_view musicTableUrl = "Game/Dovrelin/MusicTable/musicTable_1.json";
    static constexpr std::string_view configUrl = "Game/Dovrelin/Config/allInOne_1.json";

    // Environment variables read when no explicit value is given.
    static constexpr const char* kContentUrlEnv = "LUMO_CONTENT_URL";
    static constexpr const char* kSourceDirEnv = "LUMO_SOURCE_DIR";

    // The content server base address, always ending in "/". Resolved on first use when
    // SetHeader was never called.
    static const std::string& Header();

    // Resolves and keeps the base address: `explicitValue` (the --content-url option) if given,
    // else $LUMO_CONTENT_URL if set and not empty, else the bundled content folder.
    // Throws std::invalid_argument, naming the value (and the variable when it came from there),
    // unless the value is an http:// or https:// address with a host, or a file:// address of a
    // folder of this machine, ending in "/", without a query, a fragment or blanks.
    static void SetHeader(std::optional<std::string_view> explicitValue);

    // The same resolution without keeping the result.
    static std::string ResolveHeader(std::optional<std::string_view> explicitValue);

    // file:// address of <source dir>/content/; the source dir is $LUMO_SOURCE_DIR if set, else
    // the checkout the game was built from.
    static std::string BundledContentUrl();

    static std::string MusicTableAddress() { return Header() + std::string(musicTableUrl); }
    static std::string ConfigAddress() { return Header() + std::string(configUrl); }

private:
    static inline std::optional<std::string> header_;
};

}  // namespace lumo
