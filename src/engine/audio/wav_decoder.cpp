#include <cstring>

#include "engine/audio/audio_error.h"
#include "engine/audio/decoders.h"

namespace engine::audio_detail {

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

}  // namespace

DecodedPcm DecodeWav(std::span<const std::uint8_t> b, const std::string& name) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw AudioError(name, "not a WAV file (no RIFF/WAVE header)");
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFmt = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint8_t* chunk = b.data() + at;
        const std::size_t size = U32(chunk + 4);
        const std::size_t avail = b.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > avail) throw AudioError(name, "WAV format chunk is truncated");
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = U32(chunk + 12);
            bits = U16(chunk + 22);
            if (format == kExtensible) {
                if (size < 40) throw AudioError(name, "WAV extensible format chunk is truncated");
                format = U16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = size <= avail ? size : avail;  // a writer that never patched the size: take what is there
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (!haveFmt) throw AudioError(name, "WAV file has no format chunk");
    if (!data) throw AudioError(name, "WAV file has no data chunk");
    if (channels != 1 && channels != 2)
        throw AudioError(name, "WAV file has " + std::to_string(channels) + " channels (only mono and stereo are supported)");
    if (rate == 0) throw AudioError(name, "WAV file has a sample rate of 0");
    const bool pcm16 = format == kPcm && bits == 16;
    const bool float32 = format == kFloat && bits == 32;
    if (!pcm16 && !float32)
        throw AudioError(name, "unsupported WAV sample format " + std::to_string(format) + " with " +
                                   std::to_string(bits) + " bits (16-bit PCM and 32-bit float are supported)");

    DecodedPcm out;
    out.channels = channels;
    out.rate = static_cast<int>(rate);
    const std::size_t bytesPerSample = bits / 8;
    const std::size_t count = dataSize / bytesPerSample / channels * channels;
    out.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + i * bytesPerSample;
        if (pcm16) {
            out.samples[i] = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
        } else {
            const std::uint32_t u = U32(p);
            float f;
            std::memcpy(&f, &u, sizeof f);
            out.samples[i] = f;
        }
    }
    return out;
}

}  // namespace engine::audio_detail
