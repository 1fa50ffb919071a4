/*
 * Turns save objects into a checksummed binary image and back, and moves such images to and from
 * disk. Writing collects the fields of an object, encodes them into a payload and puts a header
 * with its length and CRC in front. Reading goes the other way and checks header, length and CRC
 * before it parses the class name or a field. Both directions rely on the order of the types in
 * SaveFieldValue, which gives the type tags stored in the file. ReadFormDat and SaveToDat handle
 * plain bytes and do not look at the format.
 */
#include "persistence/dat_file_tools.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "engine/storage/atomic_file.h"
#include "persistence/save_data_config.h"
#include "persistence/save_fields.h"

namespace lumo {

namespace fs = std::filesystem;

std::vector<std::uint8_t> DatFileTools::ReadFormDat(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw std::runtime_error("不存在路径：" + path.string() + "!");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be opened: " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::array<char, 64 * 1024> chunk;
    // The last read usually comes up short and sets the fail bit, yet gcount() bytes are in the
    // chunk, so they are appended before the stream is tested again. A file of 100000 bytes
    // arrives as 65536 and then 34464; an empty file gives an empty vector.
    while (in) {
        in.read(chunk.data(), chunk.size());
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + in.gcount());
    }
    // Reaching the end sets the fail bit too, so the bad bit is what tells a read error from a
    // normal end.
    if (in.bad()) throw std::runtime_error(path.string() + ": read failed");
    return bytes;
}

void DatFileTools::SaveToDat(const fs::path& path, std::span<const std::uint8_t> dataBytes) {
    engine::WriteFileAtomic(path, std::as_bytes(dataBytes), engine::FileAccess::Private);
}

// Takes one byte per step through a table for the bit-reversed polynomial. Start value and final
// XOR are both all ones, so empty input gives 0; the usual check text "123456789" gives
// 0xCBF43926.
std::uint32_t DatFileTools::Crc32(std::span<const std::uint8_t> bytes) {
    static constexpr auto kTable = [] {
        // Entry i holds what eight single-bit steps make of the byte i; the table is built at
        // compile time.
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return table;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

namespace {

// Little-endian throughout.
class Writer {
public:
    std::vector<std::uint8_t> out;
    void U8(std::uint8_t v) { out.push_back(v); }
    void U16(std::uint16_t v) { Uint(v, 2); }
    void U32(std::uint32_t v) { Uint(v, 4); }
    void U64(std::uint64_t v) { Uint(v, 8); }
    void Str(std::string_view s) {
        // Keeps the size within the 32-bit length prefix written next. Object2Bytes checks the
        // payload as a whole later.
        if (s.size() > DatFileTools::kMaxPayloadBytes) throw std::length_error("save data: a text is too long to save");
        U32(static_cast<std::uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }

private:
    // Puts out the lowest byte first, whatever the byte order of the machine: 0x0102 as a U16
    // becomes 02 01.
    void Uint(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// Every read checks the bytes left first, so nothing past the end of the buffer is touched.
class Reader {
public:
    // `base` is the position of the span within the whole file. It shifts the offsets in error
    // messages and has no effect on reading.
    explicit Reader(std::span<const std::uint8_t> bytes, std::size_t base = 0) : bytes_(bytes), base_(base) {}

    std::size_t left() const { return bytes_.size() - pos_; }
    std::size_t offset() const { return base_ + pos_; }

    // The other reads all end up here. Comparing `n` with left() avoids the overflow that pos_ + n
    // could have, and since pos_ never passes the size, left() cannot wrap. The result is a view
    // into the buffer, not a copy; a failed call leaves the position where it was.
    std::span<const std::uint8_t> Take(std::size_t n, std::string_view what) {
        if (n > left()) {
            throw SaveFormatError("save data is truncated: " + std::string(what) + " needs " + std::to_string(n) +
                                  " bytes at offset " + std::to_string(offset()) + ", " + std::to_string(left()) +
                                  " left");
        }
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::uint64_t Uint(int n, std::string_view what) {
        auto s = Take(static_cast<std::size_t>(n), what);
        std::uint64_t v = 0;
        // The byte is widened before the shift, because as a plain int it could not be shifted by
        // 32 or more.
        for (int i = 0; i < n; ++i) v |= std::uint64_t(s[static_cast<std::size_t>(i)]) << (8 * i);
        return v;
    }
    std::uint8_t U8(std::string_view what) { return static_cast<std::uint8_t>(Uint(1, what)); }
    std::uint16_t U16(std::string_view what) { return static_cast<std::uint16_t>(Uint(2, what)); }
    std::uint32_t U32(std::string_view what) { return static_cast<std::uint32_t>(Uint(4, what)); }
    std::uint64_t U64(std::string_view what) { return Uint(8, what); }
    std::string Str(std::string_view what) {
        const std::uint32_t n = U32(what);
        // A damaged length fails here, before memory for the string is allocated.
        auto s = Take(n, what);
        return std::string(s.begin(), s.end());
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    std::size_t pos_ = 0;
};

// Each value must be one more than the index of the same type in SaveFieldValue. The numbers are
// stored in files, so new types belong at the end; reordering would make existing files read
// wrongly.
enum class Tag : std::uint8_t { Bool = 1, Int32, Int64, Float32, Float64, String };

void WriteValue(Writer& w, const SaveFieldValue& value) {
    // An int32 has variant index 1 and is written with tag 2, Tag::Int32.
    w.U8(static_cast<std::uint8_t>(value.index() + 1));
    // Signed integers and floating-point values go out as their bit patterns, so an int32 of -1
    // becomes FF FF FF FF and -0.0 keeps its sign.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) w.U8(v ? 1 : 0);
            else if constexpr (std::is_same_v<T, std::int32_t>) w.U32(static_cast<std::uint32_t>(v));
            else if constexpr (std::is_same_v<T, std::int64_t>) w.U64(static_cast<std::uint64_t>(v));
            else if constexpr (std::is_same_v<T, float>) w.U32(std::bit_cast<std::uint32_t>(v));
            else if constexpr (std::is_same_v<T, double>) w.U64(std::bit_cast<std::uint64_t>(v));
            else w.Str(v);
        },
        value);
}

SaveFieldValue ReadValue(Reader& r, const std::string& field) {
    const std::string what = "field " + field;
    // Taken before the tag is read, so the error at the end points at the tag byte itself.
    const std::size_t at = r.offset();
    switch (static_cast<Tag>(r.U8(what))) {
        case Tag::Bool: {
            const std::uint8_t b = r.U8(what);
            if (b > 1) throw SaveFormatError("save data: field " + field + " holds " + std::to_string(b) + ", not a bool");
            return b == 1;
        }
        case Tag::Int32: return static_cast<std::int32_t>(r.U32(what));
        case Tag::Int64: return static_cast<std::int64_t>(r.U64(what));
        case Tag::Float32: return std::bit_cast<float>(r.U32(what));
        case Tag::Float64: return std::bit_cast<double>(r.U64(what));
        case Tag::String: return r.Str(what);
    }
    // Reached when the tag matches no case, such as 0 or 7.
    throw SaveFormatError("save data: field " + field + " has an unknown type tag at offset " + std::to_string(at));
}

// Takes the variant index, not the tag, which is one higher. The index is not checked, so it must
// come from a SaveFieldValue.
std::string_view TypeLabel(std::size_t index) {
    static constexpr std::string_view kLabels[] = {"bool", "int32", "int64", "float32", "float64", "string"};
    return kLabels[index];
}

}  // namespace

// The payload is the class name, the field count, then name, tag and value for each field. A
// SaveDataV11 with its one float takes 15 + 4 + 8 + 5 = 32 bytes, and 52 with the header.
std::vector<std::uint8_t> DatFileTools::Object2Bytes(BaseSaveData& obj) {
    Writer payload;
    payload.Str(obj.ClassName());
    // Gathered first because the count has to be written ahead of the fields.
    std::vector<std::pair<std::string, SaveFieldValue>> fields;
    ForEachField(obj, [&](std::string_view name, auto& v) { fields.emplace_back(std::string(name), SaveFieldValue(v)); });
    payload.U32(static_cast<std::uint32_t>(fields.size()));
    for (const auto& [name, value] : fields) {
        payload.Str(name);
        WriteValue(payload, value);
    }
    // Bytes2Object refuses anything larger, so this stops a file from being written that could not
    // be loaded again.
    if (payload.out.size() > kMaxPayloadBytes) {
        throw std::length_error("save data: " + std::to_string(payload.out.size()) + " bytes is over the limit of " +
                                std::to_string(kMaxPayloadBytes));
    }

    // Magic 8, version 2, flags 2, length 4 and CRC 4 add up to kHeaderBytes. The CRC covers the
    // payload alone; the reader checks the other header fields one by one.
    Writer file;
    file.out.insert(file.out.end(), std::begin(kMagic), std::end(kMagic));
    file.U16(kFormatVersion);
    file.U16(0);
    file.U32(static_cast<std::uint32_t>(payload.out.size()));
    file.U32(Crc32(payload.out));
    file.out.insert(file.out.end(), payload.out.begin(), payload.out.end());
    // A member of a local object is not moved implicitly on return, so without std::move the
    // buffer would be copied.
    return std::move(file.out);
}

std::unique_ptr<BaseSaveData> DatFileTools::Bytes2Object(std::span<const std::uint8_t> buff) {
    Reader header(buff);
    auto magic = header.Take(sizeof kMagic, "the header");
    if (!std::equal(magic.begin(), magic.end(), std::begin(kMagic)))
        throw SaveFormatError("save data does not start with the save file magic \"LUMOSAVE\"");
    const std::uint16_t format = header.U16("the header");
    if (format != kFormatVersion) {
        throw SaveFormatError("save data has format version " + std::to_string(format) + "; this build reads " +
                              std::to_string(kFormatVersion));
    }
    const std::uint16_t flags = header.U16("the header");
    if (flags != 0) throw SaveFormatError("save data has unknown header flags " + std::to_string(flags));
    const std::uint32_t length = header.U32("the header");
    const std::uint32_t checksum = header.U32("the header");
    if (length > kMaxPayloadBytes) {
        throw SaveFormatError("save data declares a payload of " + std::to_string(length) +
                              " bytes, over the limit of " + std::to_string(kMaxPayloadBytes));
    }
    // Must match exactly, so both a cut-off file and one with extra bytes at the end are refused.
    if (length != header.left()) {
        throw SaveFormatError("save data declares a payload of " + std::to_string(length) + " bytes but holds " +
                              std::to_string(header.left()));
    }
    auto payloadBytes = header.Take(length, "the payload");
    if (Crc32(payloadBytes) != checksum) throw SaveFormatError("save data is damaged: its checksum does not match");

    // Starting from kHeaderBytes makes the offsets in errors count from the start of the file.
    Reader r(payloadBytes, kHeaderBytes);
    const std::string className = r.Str("the class name");
    std::unique_ptr<BaseSaveData> obj;
    // The class is found by its stored name; the version key of the dictionary plays no part.
    for (const auto& [version, binder] : SaveDataConfig::VersionDictionary()) {
        if (binder.ClassName == className) {
            obj = binder.SaveDataClass();
            break;
        }
    }
    if (!obj) throw SaveFormatError("save data holds an object of the unknown class \"" + className + "\"");

    // Collecting the values by name first makes the order of fields in the file irrelevant. If a
    // name occurs twice, the later value wins.
    std::map<std::string, SaveFieldValue, std::less<>> values;
    const std::uint32_t count = r.U32("the field count");
    // The count is not used to reserve memory. One that is too high ends in a truncation error
    // once the bytes run out.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = r.Str("a field name");
        SaveFieldValue value = ReadValue(r, name);
        values.insert_or_assign(std::move(name), std::move(value));
    }
    if (r.left() != 0) {
        throw SaveFormatError("save data has " + std::to_string(r.left()) + " stray bytes after its last field");
    }

    ForEachField(*obj, [&](std::string_view name, auto& v) {
        auto it = values.find(name);
        if (it == values.end()) return;
        using T = std::remove_cvref_t<decltype(v)>;
        // The stored type must be the very type of the field: an int32 is not widened to an int64.
        // If this throws, the partly filled object is destroyed and the caller gets nothing.
        const T* stored = std::get_if<T>(&it->second);
        if (!stored) {
            throw SaveFormatError("save data: field " + std::string(name) + " of " + className + " is stored as " +
                                  std::string(TypeLabel(it->second.index())) + ", the class holds " +
                                  std::string(TypeLabel(SaveFieldValue(T{}).index())));
        }
        v = *stored;
    });
    return obj;
}

}  // namespace lumo
