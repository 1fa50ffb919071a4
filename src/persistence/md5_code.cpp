/*
 * Computes the MD5 of a file by streaming it through OpenSSL's digest interface in 64 KiB chunks,
 * so memory use does not grow with the file. The helper throws the bare cause, and the public
 * method puts its fixed prefix in front.
 */
#include "persistence/md5_code.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace lumo {

namespace {

std::string Md5Hex(const std::filesystem::path& fileName) {
    std::error_code ec;
    // On some platforms a folder opens like a file and fails only when read, so it is refused
    // first with a clear message.
    if (std::filesystem::is_directory(fileName, ec)) throw std::runtime_error(fileName.string() + " is a folder");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error(fileName.string() + ": " + std::strerror(errno));

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        // OpenSSL's error queue belongs to the thread; entries left behind could be mistaken for
        // the failure of a later call.
        ERR_clear_error();
        throw std::runtime_error("MD5 is not available");
    }
    std::array<char, 64 * 1024> chunk;
    while (in) {
        in.read(chunk.data(), chunk.size());
        // gcount() is 0 for an empty file or after one that ends on a chunk boundary.
        if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), chunk.data(), static_cast<std::size_t>(in.gcount())) != 1) {
            ERR_clear_error();
            throw std::runtime_error("MD5 update failed");
        }
    }
    if (in.bad()) throw std::runtime_error(fileName.string() + ": read failed");

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) {
        ERR_clear_error();
        throw std::runtime_error("MD5 final failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first, so the byte 0x3C becomes "3c".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace

std::string MD5Code::GetMD5HashFromFile(const std::filesystem::path& fileName) {
    try {
        return Md5Hex(fileName);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
    }
}

}  // namespace lumo
