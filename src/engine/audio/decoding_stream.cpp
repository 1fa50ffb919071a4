#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/audio/decoders.h"

namespace engine::audio_detail {

std::int64_t MixerFrames(std::int64_t frames, int rate) {
    if (rate == kAudioSampleRate) return frames;
    const double ratio = static_cast<double>(rate) / kAudioSampleRate;
    return static_cast<std::int64_t>(std::llround(static_cast<double>(frames) / ratio));
}

namespace {

// Decodes in chunks of output frames, kept in a small cache. The device thread only copies
// decoded chunks (or reads silence and asks for them); a decoder thread stays a few chunks ahead
// of the last read. A chunk's samples are allocated the first time it is filled, so a clip that
// is held but never played costs no more than its reader.
class DecodingStream final : public AudioStream {
public:
    explicit DecodingStream(std::unique_ptr<FrameReader> reader)
        : reader_(std::move(reader)), outFrames_(MixerFrames(reader_->frames(), reader_->rate())),
          chunks_((outFrames_ + kChunk - 1) / kChunk) {
        slots_.resize(kSlots);
        const double ratio = static_cast<double>(reader_->rate()) / kAudioSampleRate;
        srcBuf_.resize(static_cast<std::size_t>(std::ceil(kChunk * ratio) + 4) * static_cast<std::size_t>(reader_->channels()));
        thread_ = std::thread([this] { Run(); });
    }

    ~DecodingStream() override {
        {
            std::lock_guard lock(cacheMutex_);
            quit_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

    std::int64_t frames() const { return outFrames_; }

    void Read(std::int64_t first, int count, float* out, bool mayBlock) override {
        while (count > 0) {
            const std::int64_t c = first / kChunk;
            const int off = static_cast<int>(first % kChunk);
            const int n = std::min(count, kChunk - off);
            bool missing, moved;
            {
                std::lock_guard lock(cacheMutex_);
                missing = !CopyLocked(c, off, n, out);
                moved = want_ != c;
                want_ = c;
            }
            // The decoder only has more to do when the read moved on to another chunk (a wake-up
            // per read would cost a switch to its thread each time).
            if (moved) cv_.notify_one();
            if (missing) {
                if (mayBlock) {
                    DecodeIfMissing(c);
                    std::lock_guard lock(cacheMutex_);
                    if (!CopyLocked(c, off, n, out)) std::fill(out, out + 2 * n, 0.0f);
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
        // Filling: no reader touches the slot's samples until it is marked done.
        if (slot->pcm.empty()) slot->pcm.assign(static_cast<std::size_t>(kChunk) * 2, 0.0f);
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
        const double ratio = static_cast<double>(reader_->rate()) / kAudioSampleRate;
        const std::int64_t outStart = c * kChunk;
        const int outN = static_cast<int>(std::min<std::int64_t>(kChunk, outFrames_ - outStart));
        const auto s0 = static_cast<std::int64_t>(static_cast<double>(outStart) * ratio);
        const auto s1 = static_cast<std::int64_t>(static_cast<double>(outStart + outN - 1) * ratio) + 1;
        const std::size_t need = static_cast<std::size_t>(s1 - s0 + 1);
        const std::size_t ch = static_cast<std::size_t>(reader_->channels());
        const std::size_t got = std::min(need, reader_->Read(s0, need, srcBuf_.data()));
        std::fill(srcBuf_.begin() + static_cast<std::ptrdiff_t>(got * ch), srcBuf_.begin() + static_cast<std::ptrdiff_t>(need * ch), 0.0f);
        const std::int64_t last = std::min<std::int64_t>(reader_->frames() - 1 - s0, static_cast<std::int64_t>(need) - 1);
        auto at = [&](std::int64_t i, std::size_t side) {
            i = std::clamp<std::int64_t>(i, 0, std::max<std::int64_t>(last, 0));
            return srcBuf_[static_cast<std::size_t>(i) * ch + (ch == 1 ? 0 : side)];
        };
        const float* src = srcBuf_.data();
        float* dst = pcm.data();
        for (int k = 0; k < outN; ++k) {
            const double p = static_cast<double>(outStart + k) * ratio - static_cast<double>(s0);
            const auto i = static_cast<std::int64_t>(p);
            const auto f = static_cast<float>(p - static_cast<double>(i));
            if (i >= 0 && i < last) {  // both neighbours inside: no clamping (most frames)
                const float* a = src + static_cast<std::size_t>(i) * ch;
                const float* b = a + ch;
                const std::size_t right = ch == 1 ? 0 : 1;
                dst[2 * k] = a[0] + (b[0] - a[0]) * f;
                dst[2 * k + 1] = a[right] + (b[right] - a[right]) * f;
                continue;
            }
            for (std::size_t side = 0; side < 2; ++side) {
                const float a = at(i, side), b = at(i + 1, side);
                dst[2 * static_cast<std::size_t>(k) + side] = a + (b - a) * f;
            }
        }
        std::fill(pcm.begin() + 2 * outN, pcm.end(), 0.0f);
    }

    std::mutex decodeMutex_;  // guards the reader and srcBuf_
    std::unique_ptr<FrameReader> reader_;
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

std::unique_ptr<AudioStream> MakeDecodingStream(std::unique_ptr<FrameReader> reader) {
    return std::make_unique<DecodingStream>(std::move(reader));
}

}  // namespace engine::audio_detail
