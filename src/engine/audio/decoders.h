#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/encoded_audio.h"

namespace engine::audio_detail {

struct DecodedPcm {
    std::vector<float> samples;  // interleaved
    int channels = 0;
    int rate = 0;
};

// Each throws AudioError naming `name` when the data is not what it should be.
DecodedPcm DecodeWav(std::span<const std::uint8_t> bytes, const std::string& name);
DecodedPcm DecodeMp3(std::span<const std::uint8_t> bytes, const std::string& name);
// Ogg Vorbis, Opus, FLAC and AIFF through libsndfile.
DecodedPcm DecodeSndfile(std::span<const std::uint8_t> bytes, const std::string& name);
// Whether the first bytes of a file start one of the formats libsndfile decodes for us.
bool IsSndfileAudio(std::span<const std::uint8_t> magic);

// The samples of encoded audio read on demand at the source's own rate and channel count, as
// interleaved float. Used by one thread at a time.
class FrameReader {
public:
    virtual ~FrameReader() = default;
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }  // exact, known on opening
    // Up to `count` frames from source frame `first` into out (count × channels floats); returns
    // how many were read: fewer at the end, or where the data is damaged.
    virtual std::size_t Read(std::int64_t first, std::size_t count, float* out) = 0;

protected:
    int rate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
};

// Each throws AudioError naming `name` when the bytes are not audio of their kind.
std::unique_ptr<FrameReader> OpenWavReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name);
std::unique_ptr<FrameReader> OpenMp3Reader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name);
std::unique_ptr<FrameReader> OpenSndfileReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name);
// The reader for the format the bytes start with: WAV (RIFF), a libsndfile format, else MP3.
std::unique_ptr<FrameReader> OpenAnyReader(std::shared_ptr<const EncodedAudio> bytes, const std::string& name);

// How many frames at the mixer's rate `frames` at `rate` become: what ConvertToMixerFormat makes.
std::int64_t MixerFrames(std::int64_t frames, int rate);

// A clip's samples decoded from `reader` on demand, in chunks, resampled as whole clips are; see
// AudioClip::Stream.
std::unique_ptr<AudioStream> MakeDecodingStream(std::unique_ptr<FrameReader> reader);

}  // namespace engine::audio_detail
