#include "shared/game_config.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef LUMO_SOURCE_DIR
#error "LUMO_SOURCE_DIR must name the source tree"
#endif

namespace lumo {

namespace {

std::string Checked(std::string_view value) {
    if (!value.ends_with('/')) {
        throw std::invalid_argument("content URL must end in \"/\": " + std::string(value));
    }
    return std::string(value);
}

// Percent-encodes what may not stand bare in a URL path (spaces and the like).
std::string UrlPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string GameConfig::BundledContentUrl() {
    const char* env = std::getenv(kSourceDirEnv);
    std::filesystem::path dir = (env && *env) ? env : LUMO_SOURCE_DIR;
    std::string path = (std::filesystem::absolute(dir).lexically_normal() / "content").generic_string();
    path += '/';
    return "file://" + UrlPath(path);
}

std::string GameConfig::ResolveHeader(std::optional<std::string_view> explicitValue) {
    if (explicitValue) return Checked(*explicitValue);
    if (const char* env = std::getenv(kContentUrlEnv); env && *env) return Checked(env);
    return BundledContentUrl();
}

void GameConfig::SetHeader(std::optional<std::string_view> explicitValue) {
    header_ = ResolveHeader(explicitValue);
}

const std::string& GameConfig::Header() {
    if (!header_) header_ = ResolveHeader(std::nullopt);
    return *header_;
}

}  // namespace lumo
