/*
 * Turns a song plan into 16-bit mono samples and packs them as WAV or, through the external lame
 * program, as MP3. RenderSong adds each note into one of three buffers, echoes the lead, then
 * sums, limits, scales and fades the result. Oscillators and filters keep their state per note,
 * while the drums share one noise generator. EncodeMp3 feeds WavBytes' output to a child process
 * over a pipe.
 */
#include "content/synth.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include "content/random.h"

namespace lumo::content {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDt = 1.0 / kSynthRate;

// Equal temperament around note 69 at 440 Hz; twelve notes up doubles it, so 81 gives 880 Hz.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// One-pole low-pass; `Step` with a cutoff in Hz.
struct OnePole {
    double y = 0.0;
    // The coefficient is worked out on each call, so a caller may move the cutoff while the filter
    // runs, as the bass does. A higher cutoff brings y closer to x in one step.
    double Step(double x, double cutoff) {
        const double a = 1.0 - std::exp(-kTwoPi * cutoff * kDt);
        y += a * (x - y);
        return y;
    }
};

class Mixer {
public:
    explicit Mixer(std::size_t frames) : buf_(frames, 0.0) {}

    // Calls `sample` once per frame in rising time from 0, which the callers need because their
    // callbacks advance phases and filters. Voices add to what is already there, and whatever
    // passes the end of the buffer is dropped.
    template <class F>
    void Voice(double startSeconds, double seconds, F&& sample) {
        const auto first = static_cast<std::size_t>(std::llround(startSeconds * kSynthRate));
        const auto count = static_cast<std::size_t>(std::llround(seconds * kSynthRate));
        for (std::size_t i = 0; i < count && first + i < buf_.size(); ++i) buf_[first + i] += sample(i * kDt);
    }

    std::vector<double>& samples() { return buf_; }

private:
    std::vector<double> buf_;
};

// Hits draw from the one generator in list order, so adding, removing or moving a hit in the list
// changes the noise of those after it.
void Drums(const SongPlan& plan, Mixer& mix, Random& noise) {
    for (const DrumHit& h : plan.drums) {
        const double t0 = plan.Seconds(h.beat);
        const double v = h.velocity;
        switch (h.drum) {
            case Drum::Kick: {
                double phase = 0.0;
                mix.Voice(t0, 0.4, [&](double t) {
                    // The pitch falls from 139 Hz towards 44 Hz. Summing the phase step by step
                    // keeps the wave continuous while the frequency moves.
                    phase += kTwoPi * (44.0 + 95.0 * std::exp(-t * 28.0)) * kDt;
                    const double click = t < 0.003 ? (noise.Unit() * 2.0 - 1.0) * 0.3 : 0.0;
                    return v * (0.95 * std::sin(phase) * std::exp(-t * 8.0) + click);
                });
                break;
            }
            case Drum::Snare: {
                OnePole lp;
                mix.Voice(t0, 0.28, [&](double t) {
                    const double n = noise.Unit() * 2.0 - 1.0;
                    // Taking the low-passed noise away from the noise leaves its high part.
                    const double bright = n - lp.Step(n, 1200.0);
                    return v * (0.45 * bright * std::exp(-t * 16.0) +
                                0.35 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 30.0));
                });
                break;
            }
            case Drum::Hat:
            case Drum::OpenHat:
            case Drum::Crash: {
                // Decay and length belong together: at its cut-off the hat has fallen to
                // exp(-4.95), about 0.7 %, and the open hat and crash to about 2 %. A slower decay
                // needs a longer voice, or the end will click.
                const double decay = h.drum == Drum::Hat ? 55.0 : h.drum == Drum::OpenHat ? 11.0 : 2.2;
                const double len = h.drum == Drum::Hat ? 0.09 : h.drum == Drum::OpenHat ? 0.35 : 1.8;
                const double amp = h.drum == Drum::Crash ? 0.32 : 0.2;
                OnePole lp;
                mix.Voice(t0, len, [&](double t) {
                    const double n = noise.Unit() * 2.0 - 1.0;
                    return v * amp * (n - lp.Step(n, 5000.0)) * std::exp(-t * decay);
                });
                break;
            }
        }
    }
}

// Attack-release envelope over a note of `len` seconds.
double Envelope(double t, double len, double attack, double release) {
    // The release falls linearly to 0 at len + release. Callers therefore render exactly that much
    // longer than `len`; a shorter tail would cut the note off before silence.
    double e = t < attack ? t / attack : 1.0;
    if (t > len) e *= std::max(0.0, 1.0 - (t - len) / release);
    return e;
}

void Bass(const SongPlan& plan, Mixer& mix) {
    for (const Note& n : plan.bass) {
        const double hz = NoteHz(n.pitch);
        const double len = plan.Span(n.beat, n.length);
        double phase = 0.0;
        OnePole lp;
        mix.Voice(plan.Seconds(n.beat), len + 0.03, [&](double t) {
            phase += hz * kDt;
            // Keeping the phase in [0, 1) lets the same value drive both the saw and the sine
            // below it.
            phase -= std::floor(phase);
            const double saw = 2.0 * phase - 1.0;
            // The cutoff slides from 1150 Hz down to 250 Hz, giving a bright start and a dull
            // tail.
            const double body = lp.Step(saw, 250.0 + 900.0 * std::exp(-t * 12.0));
            const double sub = std::sin(kTwoPi * phase);
            return n.velocity * 0.34 * (0.7 * body + 0.5 * sub) * std::exp(-t * 0.8) * Envelope(t, len, 0.005, 0.03);
        });
    }
}

void Chords(const SongPlan& plan, Mixer& mix) {
    for (const Note& n : plan.chords) {
        const double hz = NoteHz(n.pitch);
        const double len = plan.Span(n.beat, n.length);
        // Two saws 0.4 % above and below the note drift against each other: at 440 Hz they beat
        // about 3.5 times a second. Unequal starting phases keep them from beginning in step.
        double pa = 0.0, pb = 0.37;
        OnePole lp;
        mix.Voice(plan.Seconds(n.beat), len + 0.2, [&](double t) {
            pa += hz * 1.004 * kDt;
            pb += hz * 0.996 * kDt;
            pa -= std::floor(pa);
            pb -= std::floor(pb);
            const double saws = (2.0 * pa - 1.0) + (2.0 * pb - 1.0);
            return n.velocity * 0.075 * lp.Step(saws, 1400.0) * Envelope(t, len, 0.09, 0.2);
        });
    }
}

void Lead(const SongPlan& plan, Mixer& mix) {
    for (const Note& n : plan.lead) {
        const double hz = NoteHz(n.pitch);
        // A 0.5 s note is held for 0.46 s and is silent by 0.52 s, so repeated notes stay
        // distinct.
        const double len = plan.Span(n.beat, n.length) * 0.92;
        double phase = 0.0;
        OnePole lp;
        mix.Voice(plan.Seconds(n.beat), len + 0.06, [&](double t) {
            // Vibrato scales the phase step, not the phase, so it sets in after 0.18 s without a
            // jump in the wave.
            const double vibrato = t > 0.18 ? 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * t) : 1.0;
            phase += hz * vibrato * kDt;
            phase -= std::floor(phase);
            const double pulse = phase < 0.3 ? 1.0 : -1.0;
            const double tone = 0.6 * lp.Step(pulse, 2800.0) + 0.5 * std::sin(kTwoPi * phase);
            const double sustain = 0.7 + 0.3 * std::exp(-t * 6.0);
            return n.velocity * (n.accent ? 0.26 : 0.22) * tone * sustain * Envelope(t, len, 0.008, 0.06);
        });
    }
}

// Lowest byte first, as WAV requires: 0x0102 in two bytes becomes 02 01.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::int16_t> RenderSong(const SongPlan& plan) {
    const auto frames = static_cast<std::size_t>(std::llround(plan.LengthSeconds() * kSynthRate));
    Random noise(plan.recipe->seed * 31u + 7u);

    // The lead has its own buffer so that the echo leaves drums, bass and chords dry.
    Mixer drums(frames), music(frames), lead(frames);
    Drums(plan, drums, noise);
    Bass(plan, music);
    Chords(plan, music);
    Lead(plan, lead);

    // The lead gets a dotted-eighth echo, which makes the little synth sound like a record.
    std::vector<double>& l = lead.samples();
    // (A fixed delay, as an echo unit keeps it, whatever the song's timing does.)
    const auto delay = static_cast<std::size_t>(std::llround(0.75 * plan.secondsPerBeat * kSynthRate));
    // Running forwards reads samples that already carry an echo, so the repeats go on and fade:
    // 0.28, then 0.078 and so on.
    for (std::size_t i = delay; i < l.size(); ++i) l[i] += 0.28 * l[i - delay];

    std::vector<double> mixed(frames);
    // The tiny start value keeps the scale below finite when the song is silent.
    double peak = 1e-9;
    for (std::size_t i = 0; i < frames; ++i) {
        // tanh rounds off loud sums instead of clipping them. The peak is taken after it, so the
        // scale brings the loudest sample to 0.89 before the fade.
        mixed[i] = std::tanh(1.1 * (drums.samples()[i] + music.samples()[i] + l[i]));
        peak = std::max(peak, std::fabs(mixed[i]));
    }
    // The last bar rings out and fades so the song ends without a click.
    const double fadeStart = plan.Seconds((plan.totalBars - 1) * 4.0);
    const double scale = 0.89 / peak;
    std::vector<std::int16_t> pcm(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = i * kDt;
        double g = scale;
        // The gain falls in a straight line over the last bar: halfway through it is half the
        // scale, and at the song's end 0.
        if (t > fadeStart) g *= std::max(0.0, 1.0 - (t - fadeStart) / (plan.LengthSeconds() - fadeStart));
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(mixed[i] * g, -1.0, 1.0) * 32767.0));
    }
    return pcm;
}

std::vector<std::uint8_t> WavBytes(const std::vector<std::int16_t>& pcm, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<std::uint8_t> out;
    // The header is 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk, 8 for the data
    // chunk's tag and size.
    out.reserve(44 + dataBytes);
    auto tag = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36.
    PutLe(out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 1, 2);  // mono
    PutLe(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame and bits per sample; all three follow from 16-bit
    // mono and must change together.
    PutLe(out, static_cast<std::uint32_t>(rate * 2), 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    tag("data");
    PutLe(out, dataBytes, 4);
    for (std::int16_t s : pcm) PutLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

void EncodeMp3(const std::vector<std::int16_t>& pcm, int rate, const std::filesystem::path& out) {
    // MP3 encoding delays the sound, and dropping samples at the front counters that shift. A song
    // shorter than the skip gives a WAV without samples.
    const std::size_t skip = std::min<std::size_t>(kMp3DelaySamples, pcm.size());
    const std::vector<std::uint8_t> wav =
        WavBytes(std::vector<std::int16_t>(pcm.begin() + static_cast<std::ptrdiff_t>(skip), pcm.end()), rate);
    // Fixed options: constant 48 kbit/s mono, no replay-gain scan and no ID3 tag, so the same WAV
    // always gives the same bytes. Run without a shell: the path is an argument, never a command.
    const std::string outPath = out.string();
    // The lone "-" makes lame read standard input. The array borrows outPath's characters, so that
    // string must outlive the exec.
    const char* argv[] = {"lame",  "--quiet", "--noreplaygain", "--cbr", "-b", "48", "-m", "m",
                          "-q",    "2",       "-",              outPath.c_str(), nullptr};
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // The pipe becomes the child's standard input. The child must also close its copy of the
        // write end, or lame would never see the end of its input.
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        execvp("lame", const_cast<char* const*>(argv));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 is the code the error message below looks for.
        _exit(127);
    }
    close(fds[0]);
    std::size_t done = 0;
    bool writeFailed = false;
    // A pipe may take only part of the data at once, so this goes on from `done`; a call
    // interrupted by a signal is simply repeated.
    while (done < wav.size()) {
        const ssize_t n = write(fds[1], wav.data() + done, wav.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeFailed = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Closing marks the end of the input. It must come before the wait, or lame would wait for
    // more data while this process waits for lame.
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An incomplete write counts as failure even if lame exits with 0, since its file would hold
    // only part of the song.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || writeFailed) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        throw std::runtime_error("lame failed writing " + outPath +
                                 (code == 127 ? " (is the lame encoder installed?)" : " (exit " + std::to_string(code) + ")"));
    }
}

}  // namespace lumo::content
