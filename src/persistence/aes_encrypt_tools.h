#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// AES in CBC mode with PKCS#7 padding over the whole input. Keys of 16, 24 or 32 bytes choose
// AES-128, -192 or -256; the IV is 16 bytes.
//
// Empty input, key or IV, and a key or IV of the wrong size, throw std::invalid_argument naming
// "plainText" / "cipherText", "Key" or "IV". Cipher text that does not decrypt (wrong key, damaged
// bytes) throws std::runtime_error. Messages never contain key or IV bytes.
class AesEncryptTools {
public:
    static std::vector<std::uint8_t> AesEncrypt(std::span<const std::uint8_t> plainText,
                                                std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);
    static std::vector<std::uint8_t> AesDecrypt(std::span<const std::uint8_t> cipherText,
                                                std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);

    // Key and IV as Base64 text: text in, Base64 cipher text out, and back.
    static std::string AesEncrypt(std::string_view plainText, std::string_view key, std::string_view iv);
    static std::string AesDecrypt(std::string_view cipherText, std::string_view key, std::string_view iv);
};

}  // namespace lumo
