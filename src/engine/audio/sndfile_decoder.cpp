/*
 * Decodes clips through libsndfile out of EncodedAudio instead of a file path. SndfileReader opens
 * the stream over five callbacks, which get its Cursor as user pointer and read and move the byte
 * position there; Read then turns a frame range into interleaved floats, seeking when the range
 * does not follow on from the previous one. DecodeSndfile drives the same reader once over the
 * whole clip, so streamed and fully decoded audio take one path. Failures to open and unsupported
 * content surface as AudioError carrying the clip's name.
 */
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/audio/audio_error.h"
#include "engine/audio/decoders.h"

namespace engine::audio_detail {

namespace {

// Where libsndfile reads an encoded clip: a position in its bytes, in memory or in a file.
struct Cursor {
    std::shared_ptr<const EncodedAudio> bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) { return static_cast<Cursor*>(user)->bytes->size(); }

// Works out the target first and stores it last, so a refused seek leaves the position where it
// was. With 1000 bytes, offset -10 from SEEK_END lands on 990, while -10 from SEEK_SET returns -1.
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* c = static_cast<Cursor*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to += c->at;
    else if (whence == SEEK_END) to += c->bytes->size();
    else if (whence != SEEK_SET) return -1;
    if (to < 0) return -1;
    c->at = to;
    return to;
}

sf_count_t ReadBytes(void* out, sf_count_t n, void* user) {
    auto* c = static_cast<Cursor*>(user);
    if (n <= 0) return 0;
    const std::size_t got = c->bytes->Read(c->at, out, static_cast<std::size_t>(n));
    // Advances by the bytes obtained, not by n, so that Tell stays right after a short read.
    c->at += static_cast<sf_count_t>(got);
    return static_cast<sf_count_t>(got);
}

sf_count_t Tell(void* user) { return static_cast<Cursor*>(user)->at; }

sf_count_t NoWrite(const void*, sf_count_t, void*) { return 0; }

class SndfileReader final : public FrameReader {
public:
    SndfileReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name) : cursor_{std::move(bytes), 0} {
        static SF_VIRTUAL_IO io{Length, Seek, ReadBytes, NoWrite, Tell};
        SF_INFO info{};
        file_ = sf_open_virtual(&io, SFM_READ, &info, &cursor_);
        if (!file_) throw AudioError(name, std::string("not audio libsndfile can read: ") + sf_strerror(nullptr));
        // A constructor that throws never gets its destructor run, so this check and the next
        // close the handle themselves.
        if (info.channels < 1 || info.channels > 2) {
            sf_close(file_);
            throw AudioError(name, "it has " + std::to_string(info.channels) +
                                       " channels (only mono and stereo are supported)");
        }
        if (info.samplerate <= 0 || info.frames <= 0) {
            sf_close(file_);
            throw AudioError(name, "it holds no sound");
        }
        rate_ = info.samplerate;
        channels_ = info.channels;
        frames_ = info.frames;
        // Lossy formats may overshoot a little; never past the frames announced.
        sf_command(file_, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    }
    ~SndfileReader() override { sf_close(file_); }
    // libsndfile holds the address of cursor_ for as long as the file is open, so a reader must
    // stay where it was built.
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    std::size_t Read(std::int64_t first, std::size_t count, float* out) override {
        if (first < 0 || first >= frames_ || count == 0) return 0;
        // With 1000 frames, a request for 200 from frame 900 is cut to 100.
        count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), frames_ - first));
        // Consecutive reads skip the seek; position_ counts frames, unlike the cursor's bytes.
        if (first != position_) {
            if (sf_seek(file_, first, SEEK_SET) < 0) return 0;
            position_ = first;
        }
        const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(count));
        if (got <= 0) return 0;
        position_ += got;
        return static_cast<std::size_t>(got);
    }

private:
    Cursor cursor_;
    SNDFILE* file_ = nullptr;
    std::int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<FrameReader> OpenSndfileReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name) {
    return std::make_unique<SndfileReader>(std::move(bytes), name);
}

bool IsSndfileAudio(std::span<const std::uint8_t> magic) {
    auto starts = [&](const char* m, std::size_t n) { return magic.size() >= n && std::equal(m, m + n, magic.begin()); };
    // Ogg (Vorbis, Opus), FLAC, AIFF.
    return starts("OggS", 4) || starts("fLaC", 4) || starts("FORM", 4);
}

DecodedPcm DecodeSndfile(std::span<const std::uint8_t> bytes, const std::string& name) {
    auto reader = OpenSndfileReader(EncodedAudio::FromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name), name);
    DecodedPcm pcm;
    pcm.rate = reader->rate();
    pcm.channels = reader->channels();
    pcm.samples.resize(static_cast<std::size_t>(reader->frames()) * static_cast<std::size_t>(pcm.channels));
    const std::size_t got = reader->Read(0, static_cast<std::size_t>(reader->frames()), pcm.samples.data());
    // The buffer was sized by the announced frame count; a stream that decodes to fewer frames is
    // cut to those, so no silent tail remains.
    pcm.samples.resize(got * static_cast<std::size_t>(pcm.channels));
    if (got == 0) throw AudioError(name, "it holds no sound");
    return pcm;
}

}  // namespace engine::audio_detail
