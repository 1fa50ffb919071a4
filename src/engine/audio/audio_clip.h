#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// The mixer's rate. Every clip is held as interleaved stereo float at this rate, so the mixer
// never converts formats while it plays.
inline constexpr int kAudioSampleRate = 44100;

class EncodedAudio;

// Samples of a clip that are made on demand rather than held in memory (songs, silence).
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Same contract as AudioClip::ReadFrames.
    virtual void Read(std::int64_t first, int count, float* out, bool mayBlock) = 0;
};

// A piece of sound: stereo PCM at kAudioSampleRate, either all in memory or streamed.
class AudioClip {
public:
    enum class LoadMode { Auto, Decompress, Stream };
    // Auto streams a file longer than this; shorter clips are decoded whole.
    static constexpr double kStreamAfterSeconds = 20.0;

    AudioClip(std::string name, std::vector<float> stereo);
    AudioClip(std::string name, std::int64_t frames, std::unique_ptr<AudioStream> stream);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    std::int64_t frames() const { return frames_; }  // samples per channel
    float length() const { return static_cast<float>(static_cast<double>(frames_) / kAudioSampleRate); }
    int frequency() const { return kAudioSampleRate; }
    int channels() const { return 2; }
    bool streamed() const { return stream_ != nullptr; }

    // Copies frames [first, first + count) as left/right pairs into out; frames outside the clip
    // read as silence. With mayBlock false (the device thread) a streamed clip never waits for
    // its decoder: frames not decoded yet read as silence and are asked for.
    void ReadFrames(std::int64_t first, int count, float* out, bool mayBlock = true) const;
    // Has a streamed clip decode the samples around `frame` now, so a play from there does not
    // start with a gap; nothing for a clip in memory.
    void Prefetch(std::int64_t frame) const;

    // PCM of any rate, mono or stereo, converted to the mixer's format (linear interpolation).
    static std::shared_ptr<AudioClip> FromPcm(std::string name, std::span<const float> interleaved,
                                              int channels, int rate);
    static std::shared_ptr<AudioClip> FromWav(std::span<const std::uint8_t> bytes, std::string name);
    static std::shared_ptr<AudioClip> FromMp3(std::span<const std::uint8_t> bytes, std::string name);
    // WAV when the bytes start with a RIFF header, Ogg (Vorbis, Opus), FLAC or AIFF by their own
    // headers (libsndfile), otherwise MP3; decoded whole (sound effects).
    static std::shared_ptr<AudioClip> FromBytes(std::span<const std::uint8_t> bytes, std::string name);
    // Any format FromBytes takes (told apart the same way), decoded as it plays, from bytes in memory or in a
    // file: a song of any length holds a few chunks of samples, never all of them. Its length,
    // samples and times are those of the same bytes decoded whole. Errors name bytes->where().
    static std::shared_ptr<AudioClip> Stream(std::shared_ptr<const EncodedAudio> bytes, std::string name);
    // An audio file of any format FromBytes takes, told apart by content; the name defaults to the file's stem.
    static std::shared_ptr<AudioClip> Load(const std::filesystem::path& path, std::string name = {},
                                           LoadMode mode = LoadMode::Auto);
    // `frames` of silence, made as it plays: an hour of it holds no samples.
    static std::shared_ptr<AudioClip> Silence(std::string name, std::int64_t frames);

private:
    std::string name_;
    std::int64_t frames_ = 0;
    std::vector<float> pcm_;
    std::unique_ptr<AudioStream> stream_;
};

// Linear-interpolation conversion of interleaved PCM (1 or 2 channels, any rate) to stereo at
// kAudioSampleRate. The output has round(frames × kAudioSampleRate / rate) frames.
std::vector<float> ConvertToMixerFormat(std::span<const float> interleaved, int channels, int rate);

}  // namespace engine
