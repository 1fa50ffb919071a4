/*
 * Decodes MP3 data to interleaved float through mpg123, in two ways. DecodeMp3 feeds the whole
 * input at once and collects every sample, while Mp3Reader lets mpg123 pull bytes through a cursor
 * and decodes only the frames asked for. Both take their handle from NewHandle, so they share the
 * same output format and gapless setting.
 */
#include <mpg123.h>

#include <cstdio>
#include <mutex>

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
    // Library setup runs once per process, even if several threads open their first clip together.
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) throw AudioError(name, std::string("cannot create an MP3 decoder: ") + mpg123_plain_strerror(err));
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Clears the accepted output formats, then allows only float at each supported rate. The byte
    // counts below are divided by sizeof(float), so another encoding would be misread.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return h;
}

const char* NoFrames() { return "not an MP3 file (no MPEG audio frames found)"; }

// Where mpg123 reads an encoded clip: a position in its bytes, in memory or in a file.
struct Cursor {
    std::shared_ptr<const EncodedAudio> bytes;
    std::int64_t at = 0;
};

// Returning 0 at the end of the bytes is how mpg123 learns that the stream is over.
mpg123_ssize_t CursorRead(void* handle, void* out, std::size_t n) {
    auto* cursor = static_cast<Cursor*>(handle);
    const std::size_t got = cursor->bytes->Read(cursor->at, out, n);
    cursor->at += static_cast<std::int64_t>(got);
    return static_cast<mpg123_ssize_t>(got);
}

// Follows lseek: with 1000 bytes, SEEK_END and -128 give 872. A negative target is refused and
// leaves the cursor where it was; one past the end is accepted, and reads there return 0.
off_t CursorSeek(void* handle, off_t offset, int whence) {
    auto* cursor = static_cast<Cursor*>(handle);
    std::int64_t to = offset;
    if (whence == SEEK_CUR) to += cursor->at;
    else if (whence == SEEK_END) to += cursor->bytes->size();
    else if (whence != SEEK_SET) return -1;
    if (to < 0) return -1;
    cursor->at = to;
    return static_cast<off_t>(to);
}

// An MP3 read through its cursor; the length comes from a scan of every frame, so it is exact
// (and the same as decoding the whole clip gives).
class Mp3Reader final : public FrameReader {
public:
    Mp3Reader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name)
        : cursor_{std::move(bytes)}, h_(NewHandle(name)) {
        // The callbacks must be in place before the handle is opened. mpg123 keeps the address of
        // cursor_, so this object must stay where it was built.
        if (mpg123_replace_reader_handle(h_.get(), CursorRead, CursorSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(h_.get(), &cursor_) != MPG123_OK)
            throw AudioError(name, std::string("cannot open: ") + mpg123_strerror(h_.get()));
        long rate = 0;
        int channels = 0, encoding = 0;
        // The scan has to come before mpg123_length, which may otherwise only estimate from the
        // part seen so far.
        if (mpg123_scan(h_.get()) != MPG123_OK || mpg123_getformat(h_.get(), &rate, &channels, &encoding) != MPG123_OK)
            throw AudioError(name, NoFrames());
        const off_t length = mpg123_length(h_.get());
        if (length <= 0 || rate <= 0) throw AudioError(name, NoFrames());
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        frames_ = length;
    }

    std::size_t Read(std::int64_t first, std::size_t count, float* out) override {
        const auto ch = static_cast<std::size_t>(channels_);
        std::size_t got = 0;
        // Seeks on each call, in frames rather than bytes, so requests may come in any order.
        if (mpg123_seek(h_.get(), static_cast<off_t>(first), SEEK_SET) < 0) return 0;
        while (got < count) {
            std::size_t bytes = 0;
            const int r = mpg123_read(h_.get(), out + got * ch, (count - got) * ch * sizeof(float), &bytes);
            // Counted before the status is checked, so samples delivered along with an end or
            // error status are kept. In stereo a frame is 8 bytes: 9216 bytes make 1152 frames.
            got += bytes / (ch * sizeof(float));
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;  // end of stream or a damaged frame
            // Success without data would otherwise repeat this loop forever.
            if (bytes == 0 && r == MPG123_OK) break;
        }
        return got;
    }

private:
    Cursor cursor_;
    Handle h_;  // after its cursor: the handle closes before the cursor goes
};

}  // namespace

DecodedPcm DecodeMp3(std::span<const std::uint8_t> bytes, const std::string& name) {
    Handle h = NewHandle(name);
    if (mpg123_open_feed(h.get()) != MPG123_OK)
        throw AudioError(name, std::string("cannot start the MP3 decoder: ") + mpg123_strerror(h.get()));
    // Empty input skips the feed and ends in the "no frames" error below.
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
            // All samples go into one buffer with a single rate and channel count, so a real
            // change is refused; a repeated report of the same format passes.
            if (out.channels != 0 && (out.channels != channels || out.rate != rate))
                throw AudioError(name, "MP3 stream changes its format part-way");
            out.rate = static_cast<int>(rate);
            out.channels = channels;
        }
        // Appended before the status is examined, because the last samples can arrive together
        // with a final status.
        out.samples.insert(out.samples.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(done / sizeof(float)));
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
        // Everything was fed up front, so a request for more input means the end here, just as
        // DONE does.
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        throw AudioError(name, std::string("MP3 decoding failed: ") + mpg123_strerror(h.get()));
    }
    if (out.channels == 0 || out.samples.empty()) throw AudioError(name, NoFrames());
    // Rounds down to whole frames: 9 floats in stereo become 8.
    out.samples.resize(out.samples.size() / static_cast<std::size_t>(out.channels) * static_cast<std::size_t>(out.channels));
    return out;
}

std::unique_ptr<FrameReader> OpenMp3Reader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name) {
    return std::make_unique<Mp3Reader>(std::move(bytes), name);
}

}  // namespace engine::audio_detail
