#pragma once

// Small songs synthesised in the test, with the beats they were written on, and a writer for the
// audio formats the game reads.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumo::ownmusic::test {

struct Fixture {
    std::vector<float> mono;  // at `rate`
    int rate = 44100;
    std::vector<double> beats;  // where the beats were written, seconds
};

// A fixed noise source, so every run hears the same song.
class Noise {
public:
    float Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(static_cast<double>(state_ >> 40) / static_cast<double>(1ull << 24) * 2.0 - 1.0);
    }

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

inline void AddTone(std::vector<float>& out, int rate, double at, double seconds, double hz, double gain, double decay) {
    const auto first = static_cast<std::size_t>(at * rate);
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[first + i] += static_cast<float>(gain * std::exp(-t / decay) * std::sin(2.0 * std::numbers::pi * hz * t));
    }
}

inline void AddNoise(std::vector<float>& out, int rate, double at, double seconds, double gain, double decay, Noise& noise) {
    const auto first = static_cast<std::size_t>(at * rate);
    const auto n = static_cast<std::size_t>(seconds * rate);
    float prev = 0.0f;
    for (std::size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float w = noise.Next();
        // A first difference: brighter noise, like a hi-hat.
        out[first + i] += static_cast<float>(gain * std::exp(-t / decay)) * (w - prev);
        prev = w;
    }
}

// A metronome: a click on every beat, the first of each bar higher and louder.
inline Fixture ClickTrack(double bpm, double seconds, int rate, double firstBeat = 0.5) {
    Fixture f;
    f.rate = rate;
    f.mono.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double beat = 60.0 / bpm;
    for (int i = 0; firstBeat + i * beat < seconds - 0.1; ++i) {
        const double t = firstBeat + i * beat;
        f.beats.push_back(t);
        AddTone(f.mono, rate, t, 0.05, i % 4 == 0 ? 1760.0 : 880.0, i % 4 == 0 ? 0.8 : 0.5, 0.01);
    }
    return f;
}

// A plain four-to-the-floor groove: a kick on every beat, a snare on two and four, quiet
// hi-hats on every eighth and a held bass note through each bar, louder in its second half.
inline Fixture FourOnTheFloor(double bpm, double seconds, int rate) {
    Fixture f;
    f.rate = rate;
    f.mono.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
    Noise noise;
    const double beat = 60.0 / bpm, start = 0.25;
    for (int i = 0; start + i * beat < seconds - 0.2; ++i) {
        const double t = start + i * beat;
        const double loud = t > seconds / 2 ? 1.0 : 0.6;
        f.beats.push_back(t);
        AddTone(f.mono, rate, t, 0.2, 55.0, 0.7 * loud, 0.06);
        if (i % 2 == 1) AddNoise(f.mono, rate, t, 0.12, 0.25 * loud, 0.03, noise);
        AddNoise(f.mono, rate, t + beat / 2, 0.03, 0.08 * loud, 0.01, noise);
        if (i % 4 == 0) AddTone(f.mono, rate, t, 3.5 * beat, 110.0, 0.2 * loud, 2.0 * beat);
    }
    for (float& s : f.mono) s = std::clamp(s, -1.0f, 1.0f);
    return f;
}

// A rock backbeat: a kick on one and three, a snare on two and four, hi-hats on every eighth.
// Fast, it is easily heard at half its tempo, the snare taken for the off-beat.
inline Fixture Backbeat(double bpm, double seconds, int rate) {
    Fixture f;
    f.rate = rate;
    f.mono.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
    Noise noise;
    const double beat = 60.0 / bpm, start = 0.3;
    for (int i = 0; start + i * beat < seconds - 0.2; ++i) {
        const double t = start + i * beat;
        f.beats.push_back(t);
        if (i % 2 == 0) AddTone(f.mono, rate, t, 0.2, 60.0, 0.7, 0.05);
        else AddNoise(f.mono, rate, t, 0.15, 0.35, 0.04, noise);
        AddNoise(f.mono, rate, t, 0.03, 0.06, 0.01, noise);
        AddNoise(f.mono, rate, t + beat / 2, 0.03, 0.06, 0.01, noise);
    }
    for (float& s : f.mono) s = std::clamp(s, -1.0f, 1.0f);
    return f;
}

// Writes interleaved samples (mono doubled to stereo when `channels` is 2) as `format`, e.g.
// SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS.
inline void WriteAudio(const std::filesystem::path& path, const std::vector<float>& mono, int rate, int channels, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error(path.string() + ": " + sf_strerror(nullptr));
    std::vector<float> frames;
    frames.reserve(mono.size() * static_cast<std::size_t>(channels));
    for (float s : mono)
        for (int c = 0; c < channels; ++c) frames.push_back(s);
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(f);
}

// The MIREX beat F-measure: estimated beats matched one to one within ±`tolerance` of the truth.
inline double BeatFMeasure(const std::vector<double>& estimated, const std::vector<double>& truth, double tolerance = 0.07) {
    if (estimated.empty() || truth.empty()) return 0.0;
    std::vector<bool> used(truth.size(), false);
    std::size_t hits = 0;
    for (double e : estimated) {
        for (std::size_t j = 0; j < truth.size(); ++j)
            if (!used[j] && std::fabs(truth[j] - e) <= tolerance) {
                used[j] = true;
                ++hits;
                break;
            }
    }
    const double p = static_cast<double>(hits) / static_cast<double>(estimated.size());
    const double r = static_cast<double>(hits) / static_cast<double>(truth.size());
    return p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0;
}

}  // namespace lumo::ownmusic::test
