/*
 * Reads WAV audio either whole from memory or piecewise from EncodedAudio. Both ways go through
 * ParseWav, which takes a read function, walks the chunks and returns a WavLayout with the sample
 * position, storage format and frame count. DecodeWav converts all samples at once, while
 * WavReader keeps the layout and fetches just the bytes of the frames asked for. ConvertSamples
 * serves both and gives interleaved floats. Malformed or unsupported files end in an AudioError
 * from ParseWav, before any sample is touched.
 */
#include <algorithm>
#include <cstring>

#include "engine/audio/audio_error.h"
#include "engine/audio/decoders.h"

namespace engine::audio_detail {

namespace {

// Assembled byte by byte because WAV is little-endian and fields may sit at unaligned addresses:
// 44 AC 00 00 gives 44100 on any host.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

// Where a WAV file's samples are and how they are stored.
struct WavLayout {
    int channels = 0;
    int rate = 0;
    bool float32 = false;  // else 16-bit PCM
    std::int64_t dataOffset = 0;
    std::int64_t frames = 0;
    std::size_t blockAlign() const { return static_cast<std::size_t>(channels) * (float32 ? 4 : 2); }
};

// Walks the chunks of a WAV file of `size` bytes read through `read(offset, out, n)`, which
// returns how many bytes it copied.
template <class ReadFn>
WavLayout ParseWav(std::int64_t size, ReadFn read, const std::string& name) {
    std::uint8_t head[12];
    if (size < 12 || read(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        throw AudioError(name, "not a WAV file (no RIFF/WAVE header)");
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFmt = false, haveData = false;
    std::int64_t dataOffset = 0, dataSize = 0;
    std::int64_t at = 12;
    // Needs room for a whole chunk header, which also keeps avail from going negative. The 64-bit
    // position cannot wrap when a 32-bit chunk size is added.
    while (at + 8 <= size) {
        std::uint8_t chunk[8];
        if (read(at, chunk, 8) != 8) break;
        const std::int64_t chunkSize = U32(chunk + 4);
        const std::int64_t avail = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t fmt[40] = {};
            if (chunkSize < 16 || chunkSize > avail) throw AudioError(name, "WAV format chunk is truncated");
            // The chunk may be 16, 18, 40 or more bytes long; at most the 40 that fit the buffer
            // are read, and the rest is skipped with the chunk.
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(chunkSize, 40));
            if (read(at + 8, fmt, want) != want) throw AudioError(name, "WAV format chunk is truncated");
            format = U16(fmt);
            channels = U16(fmt + 2);
            rate = U32(fmt + 4);
            bits = U16(fmt + 14);
            // Extensible files keep the real format code further in, so it replaces the marker
            // before the format checks below.
            if (format == kExtensible) {
                if (chunkSize < 40) throw AudioError(name, "WAV extensible format chunk is truncated");
                format = U16(fmt + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The walk ends here, so the format chunk has to come before the data. A claimed size
            // of 0xFFFFFFFF with 1000 bytes left gives a dataSize of 1000.
            dataOffset = at + 8;
            dataSize = chunkSize <= avail ? chunkSize : avail;  // a writer that never patched the size: take what is there
            haveData = true;
            break;
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a 5-byte
        // chunk at 12 is followed by one at 26.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (!haveFmt) throw AudioError(name, "WAV file has no format chunk");
    if (!haveData) throw AudioError(name, "WAV file has no data chunk");
    if (channels != 1 && channels != 2)
        throw AudioError(name, "WAV file has " + std::to_string(channels) + " channels (only mono and stereo are supported)");
    if (rate == 0) throw AudioError(name, "WAV file has a sample rate of 0");
    const bool pcm16 = format == kPcm && bits == 16;
    const bool float32 = format == kFloat && bits == 32;
    if (!pcm16 && !float32)
        throw AudioError(name, "unsupported WAV sample format " + std::to_string(format) + " with " +
                                   std::to_string(bits) + " bits (16-bit PCM and 32-bit float are supported)");
    WavLayout layout;
    layout.channels = channels;
    layout.rate = static_cast<int>(rate);
    layout.float32 = float32;
    layout.dataOffset = dataOffset;
    // Rounds down, so a cut-off last frame is dropped: 1003 bytes of 16-bit stereo, 4 bytes a
    // frame, make 250 frames.
    layout.frames = dataSize / static_cast<std::int64_t>(layout.blockAlign());
    return layout;
}

// Samples as they are stored to float.
void ConvertSamples(const WavLayout& layout, const std::uint8_t* data, std::size_t count, float* out) {
    // Here count is in samples, that is frames times channels. Dividing by 32768 maps -32768 to
    // -1.0 and 16384 to 0.5, and 32767 stays just under 1.
    for (std::size_t i = 0; i < count; ++i) {
        if (!layout.float32) {
            out[i] = static_cast<float>(static_cast<std::int16_t>(U16(data + 2 * i))) / 32768.0f;
        } else {
            // Goes through U32 for the byte order, then copies the bits, so stored floats keep
            // their value, even beyond ±1.
            const std::uint32_t u = U32(data + 4 * i);
            std::memcpy(out + i, &u, sizeof(float));
        }
    }
}

class WavReader final : public FrameReader {
public:
    WavReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name) : bytes_(std::move(bytes)) {
        layout_ = ParseWav(
            bytes_->size(), [&](std::int64_t at, void* out, std::size_t n) { return bytes_->Read(at, out, n); }, name);
        rate_ = layout_.rate;
        channels_ = layout_.channels;
        frames_ = layout_.frames;
    }

    std::size_t Read(std::int64_t first, std::size_t count, float* out) override {
        if (first < 0 || first >= frames_) return 0;
        count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), frames_ - first));
        const std::size_t block = layout_.blockAlign();
        raw_.resize(count * block);
        // Division by the block size keeps whole frames only: 10 bytes obtained at 4 bytes a frame
        // count as 2 frames.
        const std::size_t got =
            bytes_->Read(layout_.dataOffset + first * static_cast<std::int64_t>(block), raw_.data(), raw_.size()) / block;
        ConvertSamples(layout_, raw_.data(), got * static_cast<std::size_t>(channels_), out);
        return got;
    }

private:
    std::shared_ptr<const EncodedAudio> bytes_;
    WavLayout layout_;
    // Undecoded bytes of the latest Read, kept as a member so that its capacity is reused from one
    // call to the next.
    std::vector<std::uint8_t> raw_;
};

}  // namespace

DecodedPcm DecodeWav(std::span<const std::uint8_t> b, const std::string& name) {
    const WavLayout layout = ParseWav(
        static_cast<std::int64_t>(b.size()),
        [&](std::int64_t at, void* out, std::size_t n) {
            // The subtraction cannot wrap, because ParseWav asks only for offsets within the size
            // it was given.
            const std::size_t got = std::min(n, b.size() - static_cast<std::size_t>(at));
            std::memcpy(out, b.data() + at, got);
            return got;
        },
        name);
    DecodedPcm out;
    out.channels = layout.channels;
    out.rate = layout.rate;
    out.samples.resize(static_cast<std::size_t>(layout.frames) * static_cast<std::size_t>(layout.channels));
    // Stays inside b, since ParseWav limited the frame count to the bytes present after
    // dataOffset.
    ConvertSamples(layout, b.data() + layout.dataOffset, out.samples.size(), out.samples.data());
    return out;
}

std::unique_ptr<FrameReader> OpenWavReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name) {
    return std::make_unique<WavReader>(std::move(bytes), name);
}

}  // namespace engine::audio_detail
