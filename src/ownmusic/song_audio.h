#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumo::ownmusic {

// An audio file that cannot be made into a chart; the message names the file and what is wrong.
class SongInputError : public std::invalid_argument {
public:
    SongInputError(const std::filesystem::path& file, const std::string& reason)
        : std::invalid_argument(file.string() + ": " + reason) {}
};

// Every analysis runs at this rate, whatever the file's own: the beat and onset work needs
// nothing above 11 kHz, and half the CD rate halves its cost.
inline constexpr int kAnalysisRate = 22050;
// Longer files are refused: a run of more than 20 minutes is no song, and the analysis of a
// whole audio book would hold the player up for minutes.
inline constexpr double kLongestSongSeconds = 20.0 * 60.0;

struct SongTags {
    std::string title;   // the file's stem when the tags have none
    std::string artist;  // empty when the tags have none
    std::vector<std::uint8_t> cover;  // the embedded picture's bytes (JPEG or PNG), empty without one
    std::string coverMime;
};

struct SongAudio {
    std::vector<float> mono;  // at kAnalysisRate, -1 to 1
    double seconds = 0.0;     // the file's own length
    int sourceRate = 0, sourceChannels = 0;
    SongTags tags;
};

// Decodes MP3 (mpg123), WAV, Ogg Vorbis, Opus and FLAC (libsndfile) at any rate, mono or stereo,
// to mono analysis samples, and reads its tags. Throws SongInputError for an empty, truncated or
// over-long file, or one that is no audio.
SongAudio DecodeSong(const std::filesystem::path& file);

// Throws SongInputError for a path that is no file, or an empty or unreadable one.
void CheckSongFile(const std::filesystem::path& file);

// The file's length in seconds from its headers, without decoding it; throws SongInputError for
// bytes that are no audio.
double SongSeconds(const std::filesystem::path& file);

// The tags alone (TagLib). Tags that cannot be read leave the stem as the title and no artist.
SongTags ReadTags(const std::filesystem::path& file);

// Mono of interleaved samples at any rate, resampled to kAnalysisRate (a moving average as wide
// as the rate step, then linear interpolation), fed a chunk at a time.
class AnalysisResampler {
public:
    AnalysisResampler(int channels, int rate);
    void Push(const float* interleaved, std::size_t frames);
    // The analysis samples of everything pushed: floor(frames × kAnalysisRate / rate) of them.
    std::vector<float> Finish();

private:
    int channels_;
    double step_;
    std::size_t width_ = 1, seen_ = 0;
    std::vector<float> window_;
    double acc_ = 0.0;
    float last_ = 0.0f;
    std::vector<float> out_;
};

// The same for samples held whole.
std::vector<float> ToAnalysisMono(const std::vector<float>& interleaved, int channels, int rate);

}  // namespace lumo::ownmusic
