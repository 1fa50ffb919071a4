/*
 * Builds stereo float clips at the mixer's rate from PCM or encoded bytes, and reads frames back
 * out of them. Decoding whole ends in FromPcm and ConvertToMixerFormat, whose samples stay in
 * pcm_; streaming opens a FrameReader and wraps it in a decoding stream held in stream_.
 * ReadFrames serves both kinds and trims each request to the clip's range. Whole and streamed
 * decoding test the leading bytes in the same order, so they agree on the format.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_error.h"
#include "engine/audio/decoders.h"
#include "engine/audio/encoded_audio.h"

namespace engine {

// frames_ is declared before pcm_, so the size is read before the vector is moved from. A leftover
// odd sample is not counted as a frame.
AudioClip::AudioClip(std::string name, std::vector<float> stereo)
    : name_(std::move(name)), frames_(static_cast<std::int64_t>(stereo.size() / 2)), pcm_(std::move(stereo)) {}

AudioClip::AudioClip(std::string name, std::int64_t frames, std::unique_ptr<AudioStream> stream)
    : name_(std::move(name)), frames_(frames), stream_(std::move(stream)) {}

AudioClip::~AudioClip() = default;

void AudioClip::ReadFrames(std::int64_t first, int count, float* out, bool mayBlock) const {
    if (count <= 0) return;
    // Silence before and after the clip; only the overlap is read.
    const std::int64_t lo = std::max<std::int64_t>(first, 0);
    // With 100 frames, first = 98 and count = 5 give lo = 98 and hi = 100: two frames are read and
    // the last three are silence. With first = -2, lo is 0 and hi is 3, and the two silent frames
    // come first.
    const std::int64_t hi = std::min<std::int64_t>(first + count, frames_);
    // No overlap. Without this return, hi - lo could be negative and turn into a huge size_t
    // below.
    if (hi <= lo) {
        std::fill(out, out + 2 * count, 0.0f);
        return;
    }
    const auto head = static_cast<std::size_t>(lo - first);
    const auto body = static_cast<std::size_t>(hi - lo);
    std::fill(out, out + 2 * head, 0.0f);
    if (stream_)
        stream_->Read(lo, static_cast<int>(body), out + 2 * head, mayBlock);
    else
        std::memcpy(out + 2 * head, pcm_.data() + 2 * lo, body * 2 * sizeof(float));
    std::fill(out + 2 * (head + body), out + 2 * static_cast<std::size_t>(count), 0.0f);
}

void AudioClip::Prefetch(std::int64_t frame) const {
    if (!stream_ || frame < 0 || frame >= frames_) return;
    // The pair is discarded; the read is made because mayBlock is true, so it waits for the
    // decoder.
    float pair[2];
    stream_->Read(frame, 1, pair, true);
}

// channels and rate must be positive, since the frame count is divided by one and by a ratio made
// from the other; FromPcm checks both first. Samples that don't fill a last frame are dropped.
std::vector<float> ConvertToMixerFormat(std::span<const float> in, int channels, int rate) {
    const std::size_t frames = in.size() / static_cast<std::size_t>(channels);
    auto at = [&](std::size_t frame, int ch) {
        return in[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels == 1 ? 0 : ch)];
    };
    if (rate == kAudioSampleRate) {
        std::vector<float> out(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = at(i, 0);
            out[2 * i + 1] = at(i, 1);
        }
        return out;
    }
    const double ratio = static_cast<double>(rate) / kAudioSampleRate;  // source frames per output frame
    // Three frames at 22050 Hz give ratio 0.5 and six output frames. Output 1 sits at p = 0.5,
    // halfway between source frames 0 and 1.
    const auto outFrames = static_cast<std::size_t>(std::llround(static_cast<double>(frames) / ratio));
    std::vector<float> out(outFrames * 2);
    if (frames == 0) return out;
    for (std::size_t k = 0; k < outFrames; ++k) {
        const double p = static_cast<double>(k) * ratio;
        const auto i = std::min(static_cast<std::size_t>(p), frames - 1);
        // The last source frame has no right neighbour, so its value is held: output 5 of that
        // example, at p = 2.5, is plain frame 2.
        const std::size_t j = std::min(i + 1, frames - 1);
        const auto f = static_cast<float>(p - static_cast<double>(i));
        for (int ch = 0; ch < 2; ++ch) out[2 * k + static_cast<std::size_t>(ch)] = at(i, ch) + (at(j, ch) - at(i, ch)) * f;
    }
    return out;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, std::span<const float> interleaved, int channels,
                                              int rate) {
    if (channels != 1 && channels != 2)
        throw AudioError(name, std::to_string(channels) + " channels (only mono and stereo are supported)");
    if (rate <= 0) throw AudioError(name, "sample rate " + std::to_string(rate) + " is not positive");
    return std::make_shared<AudioClip>(std::move(name), ConvertToMixerFormat(interleaved, channels, rate));
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::span<const std::uint8_t> bytes, std::string name) {
    auto pcm = audio_detail::DecodeWav(bytes, name);
    return FromPcm(std::move(name), pcm.samples, pcm.channels, pcm.rate);
}

std::shared_ptr<AudioClip> AudioClip::FromMp3(std::span<const std::uint8_t> bytes, std::string name) {
    auto pcm = audio_detail::DecodeMp3(bytes, name);
    return FromPcm(std::move(name), pcm.samples, pcm.channels, pcm.rate);
}

namespace {

bool IsRiff(std::span<const std::uint8_t> b) {
    return b.size() >= 4 && std::memcmp(b.data(), "RIFF", 4) == 0;
}

std::unique_ptr<audio_detail::FrameReader> OpenReader(std::shared_ptr<const EncodedAudio> bytes) {
    // Taken before the move, which leaves bytes empty.
    const std::string where = bytes->where();
    return audio_detail::OpenAnyReader(std::move(bytes), where);
}

// MP3 is the fallback, so bytes that match neither test go to its decoder.
audio_detail::DecodedPcm DecodeWhole(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (IsRiff(bytes)) return audio_detail::DecodeWav(bytes, name);
    if (audio_detail::IsSndfileAudio(bytes)) return audio_detail::DecodeSndfile(bytes, name);
    return audio_detail::DecodeMp3(bytes, name);
}

std::shared_ptr<AudioClip> StreamFrom(std::unique_ptr<audio_detail::FrameReader> reader, std::string name,
                                      const std::string& where) {
    const std::int64_t frames = audio_detail::MixerFrames(reader->frames(), reader->rate());
    // A stream without frames is refused here, while FromPcm turns empty input into an empty clip.
    if (frames <= 0) throw AudioError(where, "it holds no sound");
    return std::make_shared<AudioClip>(std::move(name), frames, audio_detail::MakeDecodingStream(std::move(reader)));
}

// Silence has nothing to decode.
class SilentStream final : public AudioStream {
public:
    void Read(std::int64_t, int count, float* out, bool) override {
        std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(count), 0.0f);
    }
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::span<const std::uint8_t> bytes, std::string name) {
    auto pcm = DecodeWhole(bytes, name);
    return FromPcm(std::move(name), pcm.samples, pcm.channels, pcm.rate);
}

std::shared_ptr<AudioClip> AudioClip::Stream(std::shared_ptr<const EncodedAudio> bytes, std::string name) {
    const std::string where = bytes->where();
    return StreamFrom(OpenReader(std::move(bytes)), std::move(name), where);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& path, std::string name, LoadMode mode) {
    if (name.empty()) name = path.stem().string();
    // Errors name the file; the clip keeps the name it was asked to carry.
    auto bytes = EncodedAudio::FromFile(path);
    if (mode != LoadMode::Decompress) {
        // OpenReader gets a copy of the pointer, because decoding whole still needs bytes below.
        auto reader = OpenReader(bytes);
        const double seconds = static_cast<double>(reader->frames()) / reader->rate();
        // Auto has to open the reader to learn the length. The test is strict: exactly 20 seconds,
        // 882000 frames at 44100 Hz, is decoded whole.
        if (mode == LoadMode::Stream || seconds > kStreamAfterSeconds) return StreamFrom(std::move(reader), std::move(name), path.string());
    }
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(bytes->size()));
    // A short read is an error, so a truncated buffer never reaches the decoder.
    if (bytes->Read(0, whole.data(), whole.size()) != whole.size()) throw AudioError(path.string(), "the file could not be read whole");
    auto pcm = DecodeWhole(whole, path.string());
    return FromPcm(std::move(name), pcm.samples, pcm.channels, pcm.rate);
}

std::shared_ptr<AudioClip> AudioClip::Silence(std::string name, std::int64_t frames) {
    // A negative count becomes 0, an empty clip. streamed() is true for silence, since it has a
    // stream_.
    return std::make_shared<AudioClip>(std::move(name), std::max<std::int64_t>(frames, 0), std::make_unique<SilentStream>());
}

}  // namespace engine

namespace engine::audio_detail {

std::unique_ptr<FrameReader> OpenAnyReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name) {
    std::uint8_t magic[4] = {};
    const std::size_t got = bytes->Read(0, magic, sizeof magic);
    // head covers just the bytes that were read, so input under four bytes is not matched against
    // the zero padding.
    const std::span<const std::uint8_t> head(magic, got);
    if (IsRiff(head)) return OpenWavReader(std::move(bytes), name);
    if (IsSndfileAudio(head)) return OpenSndfileReader(std::move(bytes), name);
    return OpenMp3Reader(std::move(bytes), name);
}

}  // namespace engine::audio_detail
