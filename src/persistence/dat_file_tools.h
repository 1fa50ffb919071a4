#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/save_data.h"

namespace lumo {

// Bytes that are not a save object we can read: wrong magic or format version, truncated, a length
// that does not fit, a checksum mismatch, an unknown class or a field of the wrong type.
class SaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Binary save files. The layout is described in docs/save-format.md.
class DatFileTools {
public:
    static constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'S', 'A', 'V', 'E'};
    static constexpr std::uint16_t kFormatVersion = 1;
    static constexpr std::size_t kHeaderBytes = 20;
    static constexpr std::uint32_t kMaxPayloadBytes = 16u << 20;

    // The whole file. A missing file throws std::runtime_error "不存在路径：<path>!"; a file that
    // cannot be read throws std::runtime_error naming it.
    static std::vector<std::uint8_t> ReadFormDat(const std::filesystem::path& path);
    // Replaces the file whole (temporary file, sync, rename), readable by this user only.
    static void SaveToDat(const std::filesystem::path& path, std::span<const std::uint8_t> dataBytes);

    static std::vector<std::uint8_t> Object2Bytes(BaseSaveData& obj);
    // Makes an object of the class named in the bytes (one bound in SaveDataConfig) and fills its
    // fields; fields the class no longer has are skipped, ones the bytes lack keep their defaults.
    // Throws SaveFormatError; never reads outside `buff`.
    static std::unique_ptr<BaseSaveData> Bytes2Object(std::span<const std::uint8_t> buff);

    // CRC-32 (IEEE 802.3, as zlib and PNG use it).
    static std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
};

}  // namespace lumo
