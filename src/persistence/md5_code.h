#pragma once

#include <filesystem>
#include <string>

namespace lumo {

class MD5Code {
public:
    // MD5 of the file's bytes as 32 lower-case hexadecimal digits. Any failure throws
    // std::runtime_error "GetMD5HashFromFile() fail,error:" + the cause.
    static std::string GetMD5HashFromFile(const std::filesystem::path& fileName);
};

}  // namespace lumo
