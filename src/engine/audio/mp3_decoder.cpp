#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/audio/audio_error.h"
#include "engine/audio/decoders.h"

namespace engine::audio_detail {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// A decoder that always hands out 32-bit float at the stream's own rate and channel count.
Handle NewHandle(const std::string& name) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) throw AudioError(name, std::string("cannot create an MP3 decoder: ") + mpg123_plain_strerror(err));
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return h;
}

const char* NoFrames() { return "not an MP3 file (no MPEG audio frames found)"; }

struct FileInfo {
    Handle h;
    int rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
};

FileInfo OpenFile(const std::filesystem::path& path, const std::string& name) {
    FileInfo info{NewHandle(name)};
    if (mpg123_open(info.h.get(), path.c_str()) != MPG123_OK)
        throw AudioError(name, std::string("cannot open: ") + mpg123_strerror(info.h.get()));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_scan(info.h.get()) != MPG123_OK || mpg123_getformat(info.h.get(), &rate, &channels, &encoding) != MPG123_OK)
        throw AudioError(name, NoFrames());
    const off_t length = mpg123_length(info.h.get());
    if (length <= 0) throw AudioError(name, NoFrames());
    info.rate = static_cast<int>(rate);
    info.channels = channels;
    info.frames = length;
    return info;
}

// Decodes a long file in chunks of output frames, kept in a small cache. The device thread only
// copies decoded chunks (or reads silence and asks for them); a decoder thread stays a few chunks
// ahead of the last read.
class Mp3Stream final : public AudioStream {
public:
    Mp3Stream(FileInfo info, std::int64_t outFrames)
        : h_(std::move(info.h)), rate_(info.rate), channels_(info.channels), srcFrames_(info.frames),
          outFrames_(outFrames), chunks_((outFrames + kChunk - 1) / kChunk) {
        slots_.resize(kSlots);
        for (auto& s : slots_) s.pcm.assign(static_cast<std::size_t>(kChunk) * 2, 0.0f);
        const double ratio = static_cast<double>(rate_) / kAudioSampleRate;
        srcBuf_.resize(static_cast<std::size_t>(std::ceil(kChunk * ratio) + 4) * static_cast<std::size_t>(channels_));
        thread_ = std::thread([this] { Run(); });
    }

    ~Mp3Stream() override {
        {
            std::lock_guard lock(cacheMutex_);
            quit_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

    void Read(std::int64_t first, int count, float* out, bool mayBlock) override {
        while (count > 0) {
            const std::int64_t c = first / kChunk;
            const int off = static_cast<int>(first % kChunk);
            const int n = std::min(count, kChunk - off);
            bool missing;
            {
                std::lock_guard lock(cacheMutex_);
                missing = !CopyLocked(c, off, n, out);
                want_ = c;
            }
            cv_.notify_one();
            if (missing) {
                if (mayBlock) {
                    DecodeIfMissing(c);
                    std::lock_guard lock(cacheMutex_);
                    CopyLocked(c, off, n, out);
                } else {
                    std::fill(out, out + 2 * n, 0.0f);
                }
            }
            first += n;
            count -= n;
            out += 2 * n;
        }
    }

private:
    static constexpr int kChunk = 16384;  // output frames, about 0.37 s
    static constexpr int kSlots = 12;
    static constexpr int kAhead = 3;      // chunks kept ready from the last read on

    struct Slot {
        std::int64_t chunk = -1;
        bool filling = false;
        std::uint64_t lastUse = 0;
        std::vector<float> pcm;
    };

    Slot* FindLocked(std::int64_t c) {
        for (auto& s : slots_)
            if (s.chunk == c && !s.filling) return &s;
        return nullptr;
    }

    bool CopyLocked(std::int64_t c, int off, int n, float* out) {
        Slot* s = FindLocked(c);
        if (!s) return false;
        s->lastUse = ++useClock_;
        std::copy_n(s->pcm.data() + 2 * off, 2 * n, out);
        return true;
    }

    std::int64_t Ahead(std::int64_t base, int k) const { return (base + k) % chunks_; }  // wraps for loops

    bool NeededLocked(std::int64_t c) const {
        for (int k = 0; k < kAhead; ++k)
            if (Ahead(want_, k) == c) return true;
        return false;
    }

    // The first chunk from the last read on that is not decoded yet, or -1.
    std::int64_t NextMissingLocked() {
        if (want_ < 0) return -1;
        for (int k = 0; k < kAhead && k < chunks_; ++k) {
            const std::int64_t c = Ahead(want_, k);
            bool present = false;
            for (auto& s : slots_) present |= s.chunk == c;  // filling counts as present
            if (!present) return c;
        }
        return -1;
    }

    Slot* VictimLocked() {
        Slot* best = nullptr;
        for (auto& s : slots_) {
            if (s.filling || (s.chunk >= 0 && NeededLocked(s.chunk))) continue;
            if (!best || s.lastUse < best->lastUse) best = &s;
        }
        return best;
    }

    void DecodeIfMissing(std::int64_t c) {
        std::lock_guard decode(decodeMutex_);
        Slot* slot;
        {
            std::lock_guard lock(cacheMutex_);
            if (FindLocked(c)) return;
            slot = VictimLocked();
            if (!slot) return;
            slot->chunk = c;
            slot->filling = true;
        }
        DecodeChunk(c, slot->pcm);
        std::lock_guard lock(cacheMutex_);
        slot->filling = false;
        slot->lastUse = ++useClock_;
    }

    void Run() {
        for (;;) {
            std::int64_t c;
            {
                std::unique_lock lock(cacheMutex_);
                cv_.wait(lock, [&] { return quit_ || NextMissingLocked() >= 0; });
                if (quit_) return;
                c = NextMissingLocked();
            }
            DecodeIfMissing(c);
        }
    }

    // Decodes output chunk c: the source frames it covers, linearly resampled as whole clips are.
    void DecodeChunk(std::int64_t c, std::vector<float>& pcm) {
        const double ratio = static_cast<double>(rate_) / kAudioSampleRate;
        const std::int64_t outStart = c * kChunk;
        const int outN = static_cast<int>(std::min<std::int64_t>(kChunk, outFrames_ - outStart));
        const auto s0 = static_cast<std::int64_t>(static_cast<double>(outStart) * ratio);
        const auto s1 = static_cast<std::int64_t>(static_cast<double>(outStart + outN - 1) * ratio) + 1;
        const std::size_t need = static_cast<std::size_t>(s1 - s0 + 1);
        const std::size_t ch = static_cast<std::size_t>(channels_);
        std::size_t got = 0;
        if (mpg123_seek(h_.get(), static_cast<off_t>(s0), SEEK_SET) >= 0) {
            while (got < need) {
                std::size_t bytes = 0;
                const int r = mpg123_read(h_.get(), srcBuf_.data() + got * ch, (need - got) * ch * sizeof(float), &bytes);
                got += bytes / (ch * sizeof(float));
                if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;  // end of stream or a damaged frame
                if (bytes == 0 && r == MPG123_OK) break;
            }
        }
        std::fill(srcBuf_.begin() + static_cast<std::ptrdiff_t>(got * ch), srcBuf_.begin() + static_cast<std::ptrdiff_t>(need * ch), 0.0f);
        const std::int64_t last = std::min<std::int64_t>(srcFrames_ - 1 - s0, static_cast<std::int64_t>(need) - 1);
        auto at = [&](std::int64_t i, std::size_t side) {
            i = std::clamp<std::int64_t>(i, 0, std::max<std::int64_t>(last, 0));
            return srcBuf_[static_cast<std::size_t>(i) * ch + (ch == 1 ? 0 : side)];
        };
        for (int k = 0; k < outN; ++k) {
            const double p = static_cast<double>(outStart + k) * ratio - static_cast<double>(s0);
            const auto i = static_cast<std::int64_t>(p);
            const auto f = static_cast<float>(p - static_cast<double>(i));
            for (std::size_t side = 0; side < 2; ++side) {
                const float a = at(i, side), b = at(i + 1, side);
                pcm[2 * static_cast<std::size_t>(k) + side] = a + (b - a) * f;
            }
        }
        std::fill(pcm.begin() + 2 * outN, pcm.end(), 0.0f);
    }

    std::mutex decodeMutex_;  // guards the decoder handle and srcBuf_
    Handle h_;
    int rate_;
    int channels_;
    std::int64_t srcFrames_;
    std::int64_t outFrames_;
    std::int64_t chunks_;
    std::vector<float> srcBuf_;

    std::mutex cacheMutex_;  // guards the slots' bookkeeping, want_ and quit_
    std::condition_variable cv_;
    std::vector<Slot> slots_;
    std::uint64_t useClock_ = 0;
    std::int64_t want_ = -1;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace

DecodedPcm DecodeMp3(std::span<const std::uint8_t> bytes, const std::string& name) {
    Handle h = NewHandle(name);
    if (mpg123_open_feed(h.get()) != MPG123_OK)
        throw AudioError(name, std::string("cannot start the MP3 decoder: ") + mpg123_strerror(h.get()));
    if (!bytes.empty() && mpg123_feed(h.get(), bytes.data(), bytes.size()) != MPG123_OK)
        throw AudioError(name, std::string("MP3 decoder refused the data: ") + mpg123_strerror(h.get()));
    DecodedPcm out;
    std::vector<float> buf(16384);
    for (;;) {
        std::size_t done = 0;
        const int r = mpg123_read(h.get(), buf.data(), buf.size() * sizeof(float), &done);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            if (out.channels != 0 && (out.channels != channels || out.rate != rate))
                throw AudioError(name, "MP3 stream changes its format part-way");
            out.rate = static_cast<int>(rate);
            out.channels = channels;
        }
        out.samples.insert(out.samples.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(done / sizeof(float)));
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        throw AudioError(name, std::string("MP3 decoding failed: ") + mpg123_strerror(h.get()));
    }
    if (out.channels == 0 || out.samples.empty()) throw AudioError(name, NoFrames());
    out.samples.resize(out.samples.size() / static_cast<std::size_t>(out.channels) * static_cast<std::size_t>(out.channels));
    return out;
}

std::shared_ptr<AudioClip> OpenMp3Stream(const std::filesystem::path& path, std::string name, double minSeconds) {
    auto info = OpenFile(path, path.string());
    if (static_cast<double>(info.frames) / info.rate <= minSeconds) return nullptr;
    const double ratio = static_cast<double>(info.rate) / kAudioSampleRate;
    const auto outFrames = static_cast<std::int64_t>(std::llround(static_cast<double>(info.frames) / ratio));
    if (outFrames <= 0) throw AudioError(path.string(), NoFrames());
    return std::make_shared<AudioClip>(std::move(name), outFrames, std::make_unique<Mp3Stream>(std::move(info), outFrames));
}

}  // namespace engine::audio_detail
