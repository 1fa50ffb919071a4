/*
 * Encrypts and decrypts with AES in CBC mode through OpenSSL, for raw bytes and for text. The text
 * forms take key and IV as Base64, carry the cipher text as Base64 and pass the decoded bytes to
 * the same Run function as the byte forms. Arguments that cannot be used throw
 * std::invalid_argument before the cipher starts; a failure inside the cipher throws
 * std::runtime_error. No state is kept between calls.
 */
#include "persistence/aes_encrypt_tools.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "persistence/base64.h"

namespace lumo {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The key length alone selects the AES variant, so a 32-byte key gives AES-256. Lengths are in
// bytes after Base64 decoding, not in characters.
const EVP_CIPHER* CipherFor(std::string_view op, std::size_t keyBytes) {
    switch (keyBytes) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
    }
    throw std::invalid_argument(std::string(op) + ": Key must be 16, 24 or 32 bytes, not " + std::to_string(keyBytes));
}

// `op` and `inputName` serve only the messages, so that an error names the operation and argument
// the caller used. The IV is one AES block, 16 bytes, whatever the key length.
void CheckArguments(std::string_view op, std::string_view inputName, std::span<const std::uint8_t> input,
                    std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
    if (input.empty()) throw std::invalid_argument(std::string(op) + ": " + std::string(inputName) + " is empty");
    if (key.empty()) throw std::invalid_argument(std::string(op) + ": Key is empty");
    if (iv.empty()) throw std::invalid_argument(std::string(op) + ": IV is empty");
    if (iv.size() != 16) throw std::invalid_argument(std::string(op) + ": IV must be 16 bytes, not " + std::to_string(iv.size()));
    // One block of padding must still fit the library's int lengths.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - 32)
        throw std::invalid_argument(std::string(op) + ": " + std::string(inputName) + " is too long");
}

std::vector<std::uint8_t> Run(bool encrypt, std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> iv) {
    const std::string_view op = encrypt ? "AesEncrypt" : "AesDecrypt";
    CheckArguments(op, encrypt ? "plainText" : "cipherText", input, key, iv);
    const EVP_CIPHER* cipher = CipherFor(op, key.size());
    // Only decryption needs whole blocks. Encryption pads its input: 20 bytes become 32.
    if (!encrypt && input.size() % 16 != 0) {
        throw std::invalid_argument("AesDecrypt: cipherText must be a whole number of 16-byte blocks, not " +
                                    std::to_string(input.size()) + " bytes");
    }

    // The owning pointer frees the context on each way out, the throws below included.
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error(std::string(op) + ": out of memory");
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        // OpenSSL queues errors per thread; clearing them keeps this failure from being mistaken
        // for one of a later call.
        ERR_clear_error();
        throw std::runtime_error(std::string(op) + ": the cipher could not be set up");
    }
    // Padding adds 1 to 16 bytes, so one extra block is always enough: 16 bytes of input encrypt
    // to 32.
    std::vector<std::uint8_t> out(input.size() + 16);
    int written = 0;
    int tail = 0;
    // Final writes behind what Update produced. Encrypting 20 bytes, Update writes 16 and Final
    // the padded last 16. If Update fails, Final is not called.
    const bool ok = EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) == 1;
    if (!ok) {
        ERR_clear_error();
        // When decrypting, this is typically the last block's padding not coming out right, as
        // with a different key.
        throw std::runtime_error(encrypt ? "AesEncrypt: encryption failed"
                                         : "AesDecrypt: cipherText does not decrypt with this Key and IV");
    }
    // Cuts the buffer to the bytes written: 32 bytes that decrypt to 20 had a buffer of 48.
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

// Decodes a Base64 key or IV and puts the argument's name into any error. The length is left to
// Run, which checks the decoded bytes; a 16-byte value is 24 characters of padded Base64.
std::vector<std::uint8_t> DecodeSetting(std::string_view op, std::string_view name, std::string_view text) {
    if (text.empty()) throw std::invalid_argument(std::string(op) + ": " + std::string(name) + " is empty");
    try {
        return Base64Decode(text);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(op) + ": " + std::string(name) + " is not Base64 text (" + e.what() + ")");
    }
}

// A view without a copy, so the text must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::vector<std::uint8_t> AesEncryptTools::AesEncrypt(std::span<const std::uint8_t> plainText,
                                                      std::span<const std::uint8_t> key,
                                                      std::span<const std::uint8_t> iv) {
    return Run(true, plainText, key, iv);
}

std::vector<std::uint8_t> AesEncryptTools::AesDecrypt(std::span<const std::uint8_t> cipherText,
                                                      std::span<const std::uint8_t> key,
                                                      std::span<const std::uint8_t> iv) {
    return Run(false, cipherText, key, iv);
}

// Arguments are checked in the order text, Key, IV, so with several bad ones the first is
// reported.
std::string AesEncryptTools::AesEncrypt(std::string_view plainText, std::string_view key, std::string_view iv) {
    if (plainText.empty()) throw std::invalid_argument("AesEncrypt: plainText is empty");
    auto k = DecodeSetting("AesEncrypt", "Key", key);
    auto v = DecodeSetting("AesEncrypt", "IV", iv);
    return Base64Encode(Run(true, Bytes(plainText), k, v));
}

std::string AesEncryptTools::AesDecrypt(std::string_view cipherText, std::string_view key, std::string_view iv) {
    if (cipherText.empty()) throw std::invalid_argument("AesDecrypt: cipherText is empty");
    std::vector<std::uint8_t> bytes;
    try {
        // Decoded in its own try block so that the message blames the cipher text and not the Key
        // or IV.
        bytes = Base64Decode(cipherText);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("AesDecrypt: cipherText is not Base64 text (") + e.what() + ")");
    }
    auto k = DecodeSetting("AesDecrypt", "Key", key);
    auto v = DecodeSetting("AesDecrypt", "IV", iv);
    auto plain = Run(false, bytes, k, v);
    // The bytes are copied unchanged, zero bytes included, with no check of their text encoding.
    return std::string(plain.begin(), plain.end());
}

}  // namespace lumo
