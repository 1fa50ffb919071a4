/*
 * Chooses, checks and keeps the base address that content is loaded from. A value from the caller
 * or the environment must pass ContentUrlProblem or it is refused with an exception, while the
 * bundled folder's address is built and percent-encoded here and skips that check. The result
 * stays in header_, which SetHeader replaces and Header fills on first use; neither takes a lock.
 */
#include "shared/game_config.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef LUMO_SOURCE_DIR
#error "LUMO_SOURCE_DIR must name the source tree"
#endif

namespace lumo {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// What keeps `value` from being a content server base address, or nothing.
std::optional<std::string> ContentUrlProblem(std::string_view value) {
    const auto sep = value.find("://");
    const std::string scheme = sep == std::string_view::npos ? std::string() : Lower(value.substr(0, sep));
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return "content URL must be an http://, https:// or file:// address";
    // Unsigned, so bytes from 0x80 up are let through instead of comparing as negative numbers.
    for (unsigned char c : value)
        if (c <= 0x20 || c == 0x7F) return "content URL holds a blank or a control character (a space is written %20)";
    if (!value.ends_with('/')) return "content URL must end in \"/\"";
    if (value.find_first_of("?#") != std::string_view::npos)
        return "content URL must not hold a query or a fragment (\"?\", \"#\")";
    // `sep` is a real position here, since a value without "://" has an empty scheme and was
    // refused above. With rest "host:8080/a/" the authority is "host:8080".
    const std::string_view rest = value.substr(sep + 3);
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (scheme == "file") {
        if (!authority.empty() && Lower(authority) != "localhost")
            return "content URL names a file host; a file:// address is a folder of this machine";
        if (rest.size() <= authority.size()) return "content URL names no folder";
        return std::nullopt;
    }
    // User info in front of the last "@" is not part of the host.
    const auto at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::optional<std::string_view> port;
    // A bracketed IPv6 host holds colons of its own, so the search starts at "]": "[::1]:80"
    // splits into "[::1]" and "80". Without a "]" the search finds nothing and the next test
    // reports it.
    const auto colon = host.find(':', host.starts_with('[') ? host.find(']') : 0);
    if (host.starts_with('[') && host.find(']') == std::string_view::npos)
        return "content URL has an unclosed \"[\" in its host";
    if (colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.empty() || host == "[]") return "content URL has no host";
    // Length and digits are tested before std::stoi, which therefore gets one to five digits and
    // cannot throw; "99999" is converted and then refused as above 65535.
    if (port && (port->empty() || port->size() > 5 || port->find_first_not_of("0123456789") != std::string_view::npos ||
                 std::stoi(std::string(*port)) < 1 || std::stoi(std::string(*port)) > 65535))
        return "content URL has a port that is not a number from 1 to 65535";
    return std::nullopt;
}

std::string Checked(std::string_view value, std::string_view source) {
    if (auto problem = ContentUrlProblem(value)) {
        std::string message = source.empty() ? std::string() : std::string(source) + ": ";
        throw std::invalid_argument(message + *problem + ": " + std::string(value));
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
            // `c` is unsigned, so both halves index 0 to 15; a space (0x20) becomes "%20".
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
    // The joined path ends in "content" without a slash, and the addresses made from Header() rely
    // on one.
    path += '/';
    return "file://" + UrlPath(path);
}

std::string GameConfig::ResolveHeader(std::optional<std::string_view> explicitValue) {
    // A value that is given but empty is checked and refused; it does not fall back to the
    // environment.
    if (explicitValue) return Checked(*explicitValue, "");
    if (const char* env = std::getenv(kContentUrlEnv); env && *env) return Checked(env, kContentUrlEnv);
    return BundledContentUrl();
}

void GameConfig::SetHeader(std::optional<std::string_view> explicitValue) {
    // Resolution comes before the assignment, so a refused value throws and leaves the kept
    // address as it was.
    header_ = ResolveHeader(explicitValue);
}

const std::string& GameConfig::Header() {
    if (!header_) header_ = ResolveHeader(std::nullopt);
    return *header_;
}

}  // namespace lumo
