#include "ownmusic/song_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

#include "ownmusic/aubio_library.h"
#include "ownmusic/song_audio.h"

namespace lumo::ownmusic {

namespace {

constexpr int kWindow = 1024;
constexpr int kHop = 256;
constexpr double kFps = static_cast<double>(kAnalysisRate) / kHop;  // novelty frames per second
// The spectrum of a frame describes the window that ends at the frame's last sample; a note
// shows up in the flux about this far before that end (measured on clicks).
constexpr double kFrameDelay = 0.5 * kWindow / kAnalysisRate - 0.5 * kHop / kAnalysisRate;

// Below this the song is silence: about -70 dBFS.
constexpr double kSilentRms = 3e-4;
// Periodicity of the novelty at the beat's period below which there is no pulse to follow
// (white noise gives about 0.02, a sparse click track above 0.8, the demo songs 0.3 to 0.6).
constexpr double kLeastPeriodicity = 0.12;
constexpr double kSlowestBpm = 55.0, kFastestBpm = 230.0;

struct AubioDeleter {
    void operator()(aubio_pvoc_t* p) const { Aubio().delPvoc(p); }
    void operator()(aubio_onset_t* p) const { Aubio().delOnset(p); }
    void operator()(aubio_tempo_t* p) const { Aubio().delTempo(p); }
    void operator()(fvec_t* p) const { Aubio().delFvec(p); }
    void operator()(cvec_t* p) const { Aubio().delCvec(p); }
};
template <class T>
using AubioPtr = std::unique_ptr<T, AubioDeleter>;

// What one pass over the samples gives: per frame novelty (log spectral flux, all bands and the
// low band where kicks and bass sit), loudness and brightness, and aubio's onsets and tempo.
struct Frames {
    std::vector<double> flux, lowFlux, energy, centroid;
    std::vector<double> onsets;  // aubio's, seconds
    std::vector<double> aubioBeats;
    double aubioBpm = 0.0;
};

Frames Measure(const std::vector<float>& mono) {
    Frames f;
    const AubioLibrary& aubio = Aubio();
    AubioPtr<aubio_pvoc_t> pv(aubio.newPvoc(kWindow, kHop));
    AubioPtr<aubio_onset_t> onset(aubio.newOnset("specflux", kWindow, kHop, kAnalysisRate));
    AubioPtr<aubio_tempo_t> tempo(aubio.newTempo("default", kWindow, kHop, kAnalysisRate));
    AubioPtr<fvec_t> in(aubio.newFvec(kHop)), out(aubio.newFvec(1)), tout(aubio.newFvec(2));
    AubioPtr<cvec_t> spectrum(aubio.newCvec(kWindow));
    if (!pv || !onset || !tempo || !in || !out || !tout || !spectrum) throw std::runtime_error("aubio could not be set up");
    aubio.onsetSetMinioiS(onset.get(), 0.05f);
    aubio.onsetSetSilence(onset.get(), -60.0f);
    aubio.onsetSetThreshold(onset.get(), 0.2f);

    const std::size_t bins = kWindow / 2 + 1;
    const std::size_t lowBins = static_cast<std::size_t>(180.0 * kWindow / kAnalysisRate) + 1;  // to 180 Hz
    std::vector<double> prev(bins, 0.0), now(bins);
    const std::size_t frames = mono.size() / kHop;
    f.flux.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        std::copy_n(mono.begin() + static_cast<std::ptrdiff_t>(i * kHop), kHop, in->data);
        aubio.pvocDo(pv.get(), in.get(), spectrum.get());
        double flux = 0.0, low = 0.0, energy = 0.0, weighted = 0.0;
        for (std::size_t b = 1; b < bins; ++b) {
            const double m = spectrum->norm[b];
            now[b] = std::log1p(100.0 * m);
            const double rise = std::max(0.0, now[b] - prev[b]);
            flux += rise;
            if (b < lowBins) low += rise;
            energy += m * m;
            weighted += m * static_cast<double>(b);
        }
        double sum = 0.0;
        for (std::size_t b = 1; b < bins; ++b) sum += spectrum->norm[b];
        prev.swap(now);
        f.flux.push_back(flux);
        f.lowFlux.push_back(low);
        f.energy.push_back(energy);
        f.centroid.push_back(sum > 0.0 ? weighted / sum * kAnalysisRate / kWindow : 0.0);

        aubio.onsetDo(onset.get(), in.get(), out.get());
        if (out->data[0] != 0.0f) f.onsets.push_back(aubio.onsetGetLastS(onset.get()));
        aubio.tempoDo(tempo.get(), in.get(), tout.get());
        if (tout->data[0] != 0.0f) f.aubioBeats.push_back(aubio.tempoGetLastS(tempo.get()));
    }
    f.aubioBpm = aubio.tempoGetBpm(tempo.get());
    return f;
}

// The novelty above its own local average, in standard deviations: what beats are tracked on.
std::vector<double> Novelty(const std::vector<double>& flux) {
    const std::size_t n = flux.size();
    const int half = static_cast<int>(0.25 * kFps);
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + flux[i];
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i >= static_cast<std::size_t>(half) ? i - static_cast<std::size_t>(half) : 0;
        const std::size_t b = std::min(n, i + static_cast<std::size_t>(half) + 1);
        out[i] = std::max(0.0, flux[i] - (prefix[b] - prefix[a]) / static_cast<double>(b - a));
    }
    double mean = 0.0, sq = 0.0;
    for (double v : out) mean += v;
    mean /= static_cast<double>(std::max<std::size_t>(n, 1));
    for (double v : out) sq += (v - mean) * (v - mean);
    const double sd = std::sqrt(sq / static_cast<double>(std::max<std::size_t>(n, 1)));
    if (sd > 0.0)
        for (double& v : out) v /= sd;
    return out;
}

// Autocorrelation of the mean-free novelty, normalised by lag 0, for lags lo..hi.
std::vector<double> Autocorrelation(const std::vector<double>& x, int lo, int hi) {
    const std::size_t n = x.size();
    double mean = 0.0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(n);
    std::vector<double> c(x.size());
    for (std::size_t i = 0; i < n; ++i) c[i] = x[i] - mean;
    double zero = 0.0;
    for (double v : c) zero += v * v;
    std::vector<double> r(static_cast<std::size_t>(hi + 1), 0.0);
    if (zero <= 0.0) return r;
    for (int lag = lo; lag <= hi && static_cast<std::size_t>(lag) < n; ++lag) {
        double s = 0.0;
        for (std::size_t i = static_cast<std::size_t>(lag); i < n; ++i) s += c[i] * c[i - static_cast<std::size_t>(lag)];
        // Unbiased: long lags see fewer pairs.
        r[static_cast<std::size_t>(lag)] = s / zero * static_cast<double>(n) / static_cast<double>(n - static_cast<std::size_t>(lag));
    }
    return r;
}

double At(const std::vector<double>& r, double lag) {
    const auto i = static_cast<std::size_t>(lag);
    if (i + 1 >= r.size()) return 0.0;
    const double f = lag - static_cast<double>(i);
    return r[i] * (1.0 - f) + r[i + 1] * f;
}

// Dynamic-programming beat tracking: beats on strong novelty, spaced close to `period` frames,
// free to drift with the song. Returns frame indices.
std::vector<int> TrackBeats(const std::vector<double>& nov, double period) {
    const int n = static_cast<int>(nov.size());
    constexpr double kTightness = 300.0;
    std::vector<double> score(nov.begin(), nov.end());
    std::vector<int> back(static_cast<std::size_t>(n), -1);
    const int from = static_cast<int>(std::round(period * 0.5)), to = static_cast<int>(std::round(period * 2.0));
    for (int t = 0; t < n; ++t) {
        double best = -1e300;
        int arg = -1;
        for (int d = from; d <= to && t - d >= 0; ++d) {
            const double l = std::log(static_cast<double>(d) / period);
            const double s = score[static_cast<std::size_t>(t - d)] - kTightness * l * l;
            if (s > best) {
                best = s;
                arg = t - d;
            }
        }
        if (arg >= 0 && best > 0.0) {
            score[static_cast<std::size_t>(t)] += best;
            back[static_cast<std::size_t>(t)] = arg;
        }
    }
    // End on the best-scoring frame within the last period.
    int end = n - 1;
    double best = -1e300;
    for (int t = std::max(0, n - static_cast<int>(period) - 1); t < n; ++t)
        if (score[static_cast<std::size_t>(t)] > best) {
            best = score[static_cast<std::size_t>(t)];
            end = t;
        }
    std::vector<int> beats;
    for (int t = end; t >= 0; t = back[static_cast<std::size_t>(t)]) beats.push_back(t);
    std::reverse(beats.begin(), beats.end());
    return beats;
}

double MeanAt(const std::vector<double>& nov, double frame) {
    // The strongest novelty within a frame either side.
    double m = 0.0;
    for (int d = -1; d <= 1; ++d) {
        const long i = std::lround(frame) + d;
        if (i >= 0 && static_cast<std::size_t>(i) < nov.size()) m = std::max(m, nov[static_cast<std::size_t>(i)]);
    }
    return m;
}

// Novelty at the beats and halfway between them, and on every other beat.
struct GridStrength {
    double onBeats = 0.0, between = 0.0, even = 0.0, odd = 0.0;
};

GridStrength Strength(const std::vector<double>& nov, const std::vector<int>& beats) {
    GridStrength g;
    if (beats.size() < 4) return g;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const double v = MeanAt(nov, beats[i]);
        g.onBeats += v;
        (i % 2 ? g.odd : g.even) += v;
        if (i + 1 < beats.size()) g.between += MeanAt(nov, 0.5 * (beats[i] + beats[i + 1]));
    }
    const double n = static_cast<double>(beats.size());
    g.onBeats /= n;
    g.between /= n - 1.0;
    g.even /= std::ceil(n / 2.0);
    g.odd /= std::floor(n / 2.0);
    return g;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

double FrameTime(double frame) { return (frame + 1.0) * kHop / kAnalysisRate - kFrameDelay; }
double TimeFrame(double t) { return (t + kFrameDelay) * kAnalysisRate / kHop - 1.0; }

// Beat frames refined to the novelty's peak within a frame, as times.
std::vector<double> BeatTimes(const std::vector<double>& nov, const std::vector<int>& frames) {
    std::vector<double> times;
    for (int f : frames) {
        double at = f;
        const auto i = static_cast<std::size_t>(f);
        if (i > 0 && i + 1 < nov.size()) {
            const double a = nov[i - 1], b = nov[i], c = nov[i + 1];
            const double d = a - 2.0 * b + c;
            if (d < 0.0 && b >= a && b >= c) at += std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
        }
        times.push_back(std::max(0.0, FrameTime(at)));
    }
    return times;
}

double Mean(const std::vector<double>& v, std::size_t a, std::size_t b) {
    b = std::min(b, v.size());
    if (a >= b) return 0.0;
    return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(a), v.begin() + static_cast<std::ptrdiff_t>(b), 0.0) /
           static_cast<double>(b - a);
}

// The slope of a line through beats [a, b) and the furthest any of them lies off it.
std::pair<double, double> LineThrough(const std::vector<double>& beats, std::size_t a, std::size_t b) {
    const double n = static_cast<double>(b - a);
    double mi = 0.0, mt = 0.0;
    for (std::size_t i = a; i < b; ++i) {
        mi += static_cast<double>(i);
        mt += beats[i];
    }
    mi /= n;
    mt /= n;
    double sit = 0.0, sii = 0.0;
    for (std::size_t i = a; i < b; ++i) {
        sit += (static_cast<double>(i) - mi) * (beats[i] - mt);
        sii += (static_cast<double>(i) - mi) * (static_cast<double>(i) - mi);
    }
    const double slope = sit / sii;
    double worst = 0.0;
    for (std::size_t i = a; i < b; ++i) worst = std::max(worst, std::fabs(beats[i] - (mt + slope * (static_cast<double>(i) - mi))));
    return {slope, worst};
}

// The tempo of a beat grid: the slope of a line through the beats where the song keeps one
// tempo; where it does not (a step, a ramp, a player's drift), the tempo it keeps longest: of
// the slopes through every run of 12 beats, the one most others agree with (within 1 %),
// averaged with those.
double GridBpm(const std::vector<double>& beats) {
    const std::size_t n = beats.size();
    if (n < 2) return 0.0;
    const auto [slope, worst] = LineThrough(beats, 0, n);
    constexpr std::size_t kRun = 12;
    if (worst < 0.025 || n < 2 * kRun) return 60.0 / slope;
    std::vector<double> slopes;
    for (std::size_t a = 0; a + kRun <= n; ++a) slopes.push_back(LineThrough(beats, a, a + kRun).first);
    std::sort(slopes.begin(), slopes.end());
    std::size_t bestFrom = 0, bestTo = 0, to = 0;
    for (std::size_t from = 0; from < slopes.size(); ++from) {
        while (to < slopes.size() && slopes[to] <= slopes[from] * 1.01) ++to;
        if (to - from > bestTo - bestFrom) {
            bestFrom = from;
            bestTo = to;
        }
    }
    return 60.0 / Mean(slopes, bestFrom, bestTo);
}

// A song's rhythm sits on a few places within the beat (the beat, its halves or a swung
// off-beat, maybe its quarters); onsets elsewhere, where together they weigh little, are repeats
// of a delay effect, a reverb's tail or a note's own wobble rather than notes anyone plays.
// Returns where the off-beat falls: the place from half to three quarters of the beat that weighs
// most, 0.5 where none is part of the rhythm.
double DropOffTheRhythm(std::vector<Onset>& onsets, const std::vector<double>& beats) {
    constexpr int kPlaces = 24;  // a beat's halves, thirds, quarters and sixths all fall on one
    constexpr double kLeastShare = 0.12;
    // Each onset weighs its strength up to the song's median: a place is as much the rhythm's
    // for many plain hits as for a few loud ones.
    std::vector<double> strengths;
    for (const Onset& o : onsets) strengths.push_back(o.strength);
    const double cap = Percentile(strengths, 0.5);
    std::array<double, kPlaces> weight{};
    std::vector<int> place(onsets.size(), -1);
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const auto it = std::upper_bound(beats.begin(), beats.end(), onsets[i].time);
        if (it == beats.begin() || it == beats.end()) continue;
        const double phase = (onsets[i].time - *(it - 1)) / (*it - *(it - 1));
        place[i] = static_cast<int>(std::lround(phase * kPlaces)) % kPlaces;
        weight[static_cast<std::size_t>(place[i])] += std::min<double>(onsets[i].strength, cap);
    }
    // Found a little early or late, an onset still counts for its place.
    std::array<double, kPlaces> around{};
    for (int k = 0; k < kPlaces; ++k)
        around[static_cast<std::size_t>(k)] = weight[static_cast<std::size_t>(k)] +
                                               0.5 * (weight[static_cast<std::size_t>((k + 1) % kPlaces)] + weight[static_cast<std::size_t>((k + kPlaces - 1) % kPlaces)]);
    const double most = *std::max_element(around.begin(), around.end());
    if (most <= 0.0) return 0.5;
    int offBeat = kPlaces / 2;
    for (int k = kPlaces / 2; k <= kPlaces * 3 / 4; ++k)
        if (weight[static_cast<std::size_t>(k)] > weight[static_cast<std::size_t>(offBeat)]) offBeat = k;
    double swing = 0.5;
    if (around[static_cast<std::size_t>(offBeat)] >= kLeastShare * most && offBeat != kPlaces / 2) {
        // The off-beat's mean place, from the onsets found there.
        double sum = 0.0, count = 0.0;
        for (std::size_t i = 0; i < onsets.size(); ++i)
            if (std::abs(place[i] - offBeat) <= 1) {
                const auto it = std::upper_bound(beats.begin(), beats.end(), onsets[i].time);
                sum += (onsets[i].time - *(it - 1)) / (*it - *(it - 1));
                count += 1.0;
            }
        swing = std::clamp(sum / count, 0.5, 0.75);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        if (place[i] < 0 || around[static_cast<std::size_t>(place[i])] >= kLeastShare * most) onsets[kept++] = onsets[i];
    onsets.resize(kept);
    return swing;
}

}  // namespace

SongAnalysis AnalyseSong(const std::vector<float>& mono, const std::string& name) {
    SongAnalysis a;
    a.seconds = static_cast<double>(mono.size()) / kAnalysisRate;
    double sq = 0.0;
    for (float s : mono) sq += static_cast<double>(s) * s;
    const double rms = mono.empty() ? 0.0 : std::sqrt(sq / static_cast<double>(mono.size()));
    if (rms < kSilentRms) throw SongInputError(name, "no beat found: the file is silent");
    if (a.seconds < 10.0) throw SongInputError(name, "no beat found: the song is shorter than 10 seconds");

    const Frames f = Measure(mono);
    a.aubioBpm = f.aubioBpm;
    a.aubioBeats = f.aubioBeats;
    const std::vector<double> nov = Novelty(f.flux), lowNov = Novelty(f.lowFlux);
    // Tempo is found on the whole spectrum and the low band together: kicks and bass tell the beat
    // from the hi-hats' eighths.
    std::vector<double> both(nov.size());
    for (std::size_t i = 0; i < nov.size(); ++i) both[i] = nov[i] + lowNov[i];

    const int lo = static_cast<int>(std::floor(kFps * 60.0 / kFastestBpm));
    const int hi = static_cast<int>(std::ceil(kFps * 60.0 / kSlowestBpm));
    const std::vector<double> r = Autocorrelation(both, lo, 2 * hi + 2);
    // The candidate period: the autocorrelation backed by its own multiples (a pulse repeats),
    // with a gentle preference for the tempos people tap along to.
    double bestScore = -1.0, period = 0.0;
    for (int lag = lo; lag <= hi; ++lag) {
        const double bpm = kFps * 60.0 / lag;
        const double octaves = std::log2(bpm / 120.0);
        const double prior = std::exp(-0.5 * octaves * octaves / (0.8 * 0.8));
        const double s = (r[static_cast<std::size_t>(lag)] + 0.5 * At(r, 2.0 * lag)) * prior;
        if (s > bestScore) {
            bestScore = s;
            period = lag;
        }
    }
    // Parabolic refinement of the peak.
    if (const auto i = static_cast<std::size_t>(period); i > 0 && i + 1 < r.size()) {
        const double y0 = r[i - 1], y1 = r[i], y2 = r[i + 1];
        const double d = y0 - 2.0 * y1 + y2;
        if (d < 0.0) period += std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5);
    }
    a.beatStrength = std::max(0.0, At(r, period));
    if (a.beatStrength < kLeastPeriodicity)
        throw SongInputError(name, "no beat found: nothing in it repeats at a steady tempo (noise, speech or free rhythm)");

    std::vector<int> frames = TrackBeats(both, period);
    // The metrical level: where every other beat is much weaker, the grid counts eighths, so it
    // halves; where the points between beats are as strong as the beats, a slow grid doubles, and
    // any grid doubles where they are more than half as strong (the snare's backbeat of a fast
    // song heard as the off-beat of a slow one: on the beat's own level the points between hold
    // hi-hats, at most half as strong in the demo songs and the test grooves, and the backbeat
    // of a halved grid is 0.6 to 0.85 of its beats).
    GridStrength g = Strength(both, frames);
    const double bpmNow = kFps * 60.0 / period;
    if (bpmNow > 150.0 && std::min(g.even, g.odd) < 0.45 * std::max(g.even, g.odd)) {
        period *= 2.0;
        frames = TrackBeats(both, period);
    } else if ((bpmNow < 80.0 && g.between > 0.8 * g.onBeats) || (2.0 * bpmNow <= kFastestBpm && g.between > 0.57 * g.onBeats)) {
        period *= 0.5;
        frames = TrackBeats(both, period);
    }
    g = Strength(both, frames);
    if (frames.size() < 8 || g.onBeats < 1.0)
        throw SongInputError(name, "no beat found: the pulse is too weak to follow");

    a.beats = BeatTimes(both, frames);
    a.bpm = GridBpm(a.beats);

    // Downbeats: the beat of the bar (four to the bar) where the low band and the crashes land.
    double bestBar = -1.0;
    std::size_t barPhase = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        double s = 0.0;
        for (std::size_t i = k; i < frames.size(); i += 4) s += 2.0 * MeanAt(lowNov, frames[i]) + MeanAt(nov, frames[i]);
        if (s > bestBar) {
            bestBar = s;
            barPhase = k;
        }
    }
    for (std::size_t i = barPhase; i < a.beats.size(); i += 4) a.downbeats.push_back(a.beats[i]);

    // Phrases: four bars, starting on the bar where the loudness changes most often.
    std::vector<double> barDb;
    for (std::size_t b = 0; b < a.downbeats.size(); ++b) {
        const double t0 = a.downbeats[b];
        const double t1 = b + 1 < a.downbeats.size() ? a.downbeats[b + 1] : a.seconds;
        const auto f0 = static_cast<std::size_t>(std::max(0.0, TimeFrame(t0)));
        const auto f1 = static_cast<std::size_t>(std::max(0.0, TimeFrame(t1)));
        barDb.push_back(10.0 * std::log10(Mean(f.energy, f0, f1) + 1e-12));
    }
    std::size_t phrasePhase = 0;
    double bestChange = -1.0;
    for (std::size_t k = 0; k < 4; ++k) {
        double s = 0.0;
        for (std::size_t b = k; b < barDb.size(); b += 4)
            if (b > 0) s += std::fabs(barDb[b] - barDb[b - 1]);
        if (s > bestChange + 1e-9) {
            bestChange = s;
            phrasePhase = k;
        }
    }
    std::vector<std::size_t> phraseBars;
    for (std::size_t b = phrasePhase; b < a.downbeats.size(); b += 4) {
        phraseBars.push_back(b);
        a.phrases.push_back(a.downbeats[b]);
    }

    // Sections: phrases grouped while their loudness, brightness and busyness stay alike.
    struct PhraseLook {
        double db, centroid, busy;
    };
    std::vector<PhraseLook> looks;
    for (std::size_t p = 0; p < phraseBars.size(); ++p) {
        const double t0 = a.phrases[p];
        const double t1 = p + 1 < a.phrases.size() ? a.phrases[p + 1] : a.seconds;
        const auto f0 = static_cast<std::size_t>(std::max(0.0, TimeFrame(t0)));
        const auto f1 = static_cast<std::size_t>(std::max(0.0, TimeFrame(t1)));
        const double busy =
            static_cast<double>(std::count_if(f.onsets.begin(), f.onsets.end(), [&](double t) { return t >= t0 && t < t1; })) /
            std::max(t1 - t0, 1e-3);
        looks.push_back({10.0 * std::log10(Mean(f.energy, f0, f1) + 1e-12), Mean(f.centroid, f0, f1), busy});
    }
    a.sections.push_back({0.0, 1});
    std::vector<double> sectionDb;
    std::vector<std::size_t> sectionFirst{0};
    for (std::size_t p = 1; p < looks.size(); ++p) {
        const PhraseLook& x = looks[p - 1];
        const PhraseLook& y = looks[p];
        const bool louder = std::fabs(y.db - x.db) > 2.5;
        const bool brighter = std::fabs(y.centroid - x.centroid) > 0.2 * std::max(x.centroid, 1.0);
        const bool busier = std::fabs(y.busy - x.busy) > 0.35 * std::max(x.busy, 0.5);
        if (louder || brighter || busier) {
            a.sections.push_back({a.phrases[p], 1});
            sectionFirst.push_back(p);
        }
    }
    // Levels: the loudness of each section against the song's, in thirds of its range.
    for (std::size_t s = 0; s < a.sections.size(); ++s) {
        const std::size_t p0 = sectionFirst[s], p1 = s + 1 < sectionFirst.size() ? sectionFirst[s + 1] : looks.size();
        double db = 0.0;
        for (std::size_t p = p0; p < p1; ++p) db += looks[p].db;
        sectionDb.push_back(p1 > p0 ? db / static_cast<double>(p1 - p0) : -120.0);
    }
    if (!sectionDb.empty()) {
        const double lo = *std::min_element(sectionDb.begin(), sectionDb.end());
        const double hi = *std::max_element(sectionDb.begin(), sectionDb.end());
        for (std::size_t s = 0; s < a.sections.size(); ++s) {
            const double share = hi - lo > 1.5 ? (sectionDb[s] - lo) / (hi - lo) : 0.5;
            a.sections[s].level = share > 0.67 ? 2 : share < 0.33 ? 0 : 1;
        }
    }

    // The steady loudness: each frame's the least within 50 ms either side, so that a drum's hit
    // (gone within that) leaves only what rings on beneath it.
    std::vector<double> steady(f.energy.size());
    {
        const std::size_t w = static_cast<std::size_t>(0.05 * kFps);
        for (std::size_t k = 0; k < f.energy.size(); ++k) {
            const std::size_t a0 = k >= w ? k - w : 0, a1 = std::min(f.energy.size(), k + w + 1);
            steady[k] = *std::min_element(f.energy.begin() + static_cast<std::ptrdiff_t>(a0), f.energy.begin() + static_cast<std::ptrdiff_t>(a1));
        }
    }
    // Onsets: aubio's times, each with its novelty and how long it rings on.
    const double beat = 60.0 / a.bpm;
    std::vector<double> strengths;
    for (double t : f.onsets) {
        if (t < 0.0 || t >= a.seconds) continue;
        // aubio reports an onset a little after the flux rises; the novelty peak nearby says where.
        const double frame = TimeFrame(t);
        double peak = 0.0, at = frame;
        for (int d = -3; d <= 2; ++d) {
            const double fr = std::round(frame) + d;
            if (fr < 0 || fr >= static_cast<double>(nov.size())) continue;
            if (nov[static_cast<std::size_t>(fr)] > peak) {
                peak = nov[static_cast<std::size_t>(fr)];
                at = fr;
            }
        }
        if (peak <= 0.0) continue;
        const double time = std::max(0.0, FrameTime(at));
        if (!a.onsets.empty() && time - a.onsets.back().time < 0.04) {
            if (peak > a.onsets.back().strength) a.onsets.back() = {time, static_cast<float>(peak)};
            continue;
        }
        a.onsets.push_back({time, static_cast<float>(peak)});
    }
    a.swing = DropOffTheRhythm(a.onsets, a.beats);
    for (const Onset& o : a.onsets) strengths.push_back(o.strength);
    const double loud = Percentile(strengths, 0.8);
    for (std::size_t i = 0; i < a.onsets.size(); ++i) {
        Onset& o = a.onsets[i];
        // Accents stand out from their neighbourhood (four seconds either side) and the song.
        std::vector<double> around;
        for (std::size_t j = i; j-- > 0 && a.onsets[j].time > o.time - 4.0;) around.push_back(a.onsets[j].strength);
        for (std::size_t j = i + 1; j < a.onsets.size() && a.onsets[j].time < o.time + 4.0; ++j) around.push_back(a.onsets[j].strength);
        o.accent = o.strength >= loud && o.strength >= 1.5 * Percentile(around, 0.5);
        // Sustain: a note that raises the steady loudness (the frames' loudness with the drums'
        // short hits filtered out) rings on until that falls to a third of what it rose to.
        const long f0 = std::lround(TimeFrame(o.time));
        const auto steadyAt = [&](long k) { return k >= 0 && static_cast<std::size_t>(k) < steady.size() ? steady[static_cast<std::size_t>(k)] : 0.0; };
        double before = 1e300, after = 0.0;
        // Measured once the hit itself is gone: 100 to 150 ms on.
        const long settled = f0 + static_cast<long>(0.1 * kFps);
        for (long k = f0 - 8; k <= f0 - 2; ++k) before = std::min(before, steadyAt(k));
        after = 1e300;
        for (long k = settled; k <= settled + static_cast<long>(0.05 * kFps); ++k) after = std::min(after, steadyAt(k));
        o.sustain = 0.0;
        if (after > 2.0 * before && after > 1e-6) {
            long k = settled;
            const long last = std::min<long>(static_cast<long>(steady.size()), f0 + static_cast<long>(8.0 * kFps));
            while (k < last && steadyAt(k) >= after / 3.0) ++k;
            o.sustain = std::max(0.0, FrameTime(static_cast<double>(k)) - o.time);
        }
        if (o.sustain < 0.5 * beat) o.sustain = 0.0;
    }
    return a;
}

}  // namespace lumo::ownmusic
