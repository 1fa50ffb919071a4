/*
 * Converts between raw bytes and padded Base64 text on top of OpenSSL's block coder. The decoder
 * scans the whole text itself before OpenSSL sees it, because EVP_DecodeBlock tolerates
 * surrounding whitespace and does not report how many output bytes stand for padding.
 */
#include "persistence/base64.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace lumo {

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    // Each started group of three bytes takes four characters, so 4 bytes need 4 * (6 / 3) = 8.
    // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw std::invalid_argument("Base64 text must have a length that is a multiple of 4");
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        // After the first '=' nothing but '=' may follow, so "QQ=A" fails at offset 3.
        if (c == '=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            throw std::invalid_argument("Base64 text holds a character outside the alphabet at offset " +
                                        std::to_string(i));
        }
    }
    if (padding > 2) throw std::invalid_argument("Base64 text ends in more than two '='");
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    if (text.empty()) return out;
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) throw std::invalid_argument("Base64 text could not be decoded");
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace lumo
