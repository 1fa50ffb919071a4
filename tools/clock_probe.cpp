// Measures the run clock against the sound the audio device has actually consumed.
//
//   lumo_clock_probe --device null|disk [--seconds 300] [--bpm 120] [--out DIR] [--csv FILE] [--breaks N] [--raw FILE]
//
// Plays a click track (a click on every beat, a tile on every beat) with the perfect bot on the
// real-time clock at 60 frames per second, through the null device on real time or through SDL's
// "disk" driver, which writes the output to a file at real-time pace with no sound card. Every
// frame the drawn run clock, the fixed-step run clock and the channel's time are compared with the
// song time of the audio the device has consumed by then:
//   null: the device consumes on the main thread, so the mixer's rendered frames are the truth;
//   disk: a watcher thread notes when the output file grows; a block written at wall time w is
//         taken as heard from w on, at the nominal rate, and song time is read off the clicks
//         found in the file (so resampling or a wrong start show up too).
// The second check (disk) takes, for each tile, the frame where the drawn clock passes it and
// compares what was heard then with where its click is in the file. Prints median, 99th
// percentile, worst and drift (the median of the last 30 s minus that of the first 30 s).
// --breaks N pauses the run (the settings screen's way) and crashes and revives it in turn, N
// times in all, for a second each; the two seconds after each are reported on their own.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "app/stop_signals.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "music/audio_manager.h"
#include "run/game_controller.h"
#include "shared/game_config.h"

namespace {

using lumo::app::Simulation;
constexpr int kRate = engine::kAudioSampleRate;
constexpr double kFirstBeat = 2.0;  // seconds of song before the first click and tile

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void WriteClickTrack(const std::filesystem::path& wav, double seconds, double bpm) {
    const auto frames = static_cast<std::int64_t>(seconds * kRate);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(2 * frames), 0);
    const double beat = 60.0 / bpm;
    for (double t = kFirstBeat; t < seconds - 1.0; t += beat) {
        const auto start = static_cast<std::int64_t>(std::llround(t * kRate));
        // Full scale on its first sample, so the onset is found to the sample.
        for (int n = 0; n < 200 && start + n < frames; ++n) {
            const double v = 0.9 * std::cos(2.0 * M_PI * 3000.0 * n / kRate) * std::exp(-n / 40.0);
            const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
            pcm[static_cast<std::size_t>(2 * (start + n))] = s;
            pcm[static_cast<std::size_t>(2 * (start + n) + 1)] = s;
        }
    }
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

std::vector<double> BeatTimes(double seconds, double bpm) {
    std::vector<double> beats;
    for (double t = kFirstBeat; t < seconds - 1.0; t += 60.0 / bpm) beats.push_back(std::round(t * kRate) / kRate);
    return beats;
}

void WriteChart(const std::filesystem::path& file, const std::vector<double>& beats, double seconds) {
    nlohmann::json road = nlohmann::json::array(), tempo = nlohmann::json::array();
    road.push_back({{"tag", "Road_Reset"}, {"startTime", 0.0}, {"endTime", 0.0}});
    road.push_back({{"tag", "Road_Reset"}, {"startTime", seconds - 1.0}, {"endTime", seconds - 1.0}});
    for (double t : beats) tempo.push_back({{"tag", "Tempo_n"}, {"startTime", t}, {"endTime", t}});
    nlohmann::json chart = {{"PointData", {{{"title", "Road"}, {"data", road}}, {{"title", "Tempo"}, {"data", tempo}}}}};
    std::ofstream(file) << chart.dump();
}

// When the disk driver's output file grew, as (wall seconds, frames written).
class FileWatcher {
public:
    explicit FileWatcher(std::filesystem::path file) : file_(std::move(file)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~FileWatcher() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<std::pair<double, std::int64_t>> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    void Run() {
        std::int64_t last = -1;
        while (!stop_) {
            struct stat st {};
            if (::stat(file_.c_str(), &st) == 0 && st.st_size != last) {
                last = st.st_size;
                std::lock_guard lock(mutex_);
                log_.emplace_back(Now(), static_cast<std::int64_t>(st.st_size) / 8);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    std::filesystem::path file_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<double, std::int64_t>> log_;
};

struct Frame {
    double wall = 0.0;
    double drawn = 0.0;    // the clock the frame is drawn at
    double fixed = 0.0;    // the fixed-step run clock
    double channel = 0.0;  // the music channel's time
    double truth = 0.0;    // song time consumed by the device (null device: its rendered frames)
    double sinceResume = 1e9;  // wall seconds since the run carried on after a pause or revival
};

// The clock the frame is drawn at.
double DrawnClock(const lumo::GameController& gc) { return gc.drawnTime(); }

struct Stats {
    double median = 0, p1 = 0, p99 = 0, worst = 0, drift = 0;
    std::size_t n = 0;
};

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::clamp(q, 0.0, 1.0) * static_cast<double>(v.size() - 1))];
}

// Errors in seconds against when they happened (song seconds).
Stats Summarise(const std::vector<std::pair<double, double>>& errors) {
    Stats s;
    std::vector<double> all, abs, head, tail;
    if (errors.empty()) return s;
    const double end = errors.back().first;
    for (auto [t, e] : errors) {
        all.push_back(e);
        abs.push_back(std::fabs(e));
        if (t < errors.front().first + 30.0) head.push_back(e);
        if (t > end - 30.0) tail.push_back(e);
        if (std::fabs(e) > std::fabs(s.worst)) s.worst = e;
    }
    s.n = all.size();
    s.median = Quantile(all, 0.5);
    s.p1 = Quantile(all, 0.01);
    s.p99 = Quantile(abs, 0.99);
    s.drift = Quantile(tail, 0.5) - Quantile(head, 0.5);
    return s;
}

void Print(const std::string& what, const Stats& s) {
    fmt::print("{:<34} n={:<6} median {:+7.2f} ms  p1 {:+7.2f} ms  p99|e| {:6.2f} ms  worst {:+7.2f} ms  drift {:+6.2f} ms\n",
               what, s.n, s.median * 1e3, s.p1 * 1e3, s.p99 * 1e3, s.worst * 1e3, s.drift * 1e3);
}

// Output frames of the disk file onto which each click starts.
std::vector<std::int64_t> FindClicks(const std::filesystem::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<std::int64_t> clicks;
    std::vector<float> buf(2 * 4096);
    // A click is a sound after at least 10 ms of quiet that reaches half scale within its first
    // three frames (a click played from between two frames starts a little lower).
    std::int64_t frame = 0, lastLoud = -kRate, start = -1;
    while (in) {
        in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size() * sizeof(float)));
        const auto got = static_cast<std::int64_t>(in.gcount() / 8);
        for (std::int64_t i = 0; i < got; ++i, ++frame) {
            const float v = std::fabs(buf[static_cast<std::size_t>(2 * i)]);
            if (v <= 0.01f) continue;
            if (frame - lastLoud > kRate / 100) start = frame;
            lastLoud = frame;
            if (start >= 0 && v > 0.45f && frame - start < 3) {
                clicks.push_back(start);
                start = -1;
            }
        }
    }
    return clicks;
}

}  // namespace

int main(int argc, char** argv) {
    std::string device = "null";
    double seconds = 300.0, bpm = 120.0;
    std::filesystem::path out = std::filesystem::temp_directory_path() / "lumo-clock-probe";
    std::string csv;  // every frame, for a closer look
    int breaks = 0;   // pauses and revivals (taking turns), a second each, spread over the song
    std::filesystem::path rawFile;  // the disk driver's output; a memory folder keeps disk stalls out of it
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--device") device = next();
        else if (a == "--seconds") seconds = std::stod(next());
        else if (a == "--bpm") bpm = std::stod(next());
        else if (a == "--out") out = next();
        else if (a == "--csv") csv = next();
        else if (a == "--breaks") breaks = std::stoi(next());
        else if (a == "--raw") rawFile = next();
        else {
            std::cerr << "usage: lumo_clock_probe --device null|disk [--seconds 300] [--bpm 120] [--out DIR] [--csv FILE] [--breaks N] [--raw FILE]\n";
            return 2;
        }
    }
    if (device != "null" && device != "disk") {
        std::cerr << "lumo_clock_probe: --device must be null or disk\n";
        return 2;
    }
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out / "data");
    const auto chart = out / "clicks.json", wav = out / "clicks.wav";
    const auto raw = rawFile.empty() ? out / "disk.raw" : rawFile;
    const std::vector<double> beats = BeatTimes(seconds, bpm);
    WriteClickTrack(wav, seconds, bpm);
    WriteChart(chart, beats, seconds);
    if (device == "disk") {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    }
    // Ctrl-C or SIGTERM ends the run at its next frame, the device closed and nothing measured.
    const lumo::app::StopSignals stopSignals;
    engine::DataFolder::SetOverride(out / "data");
    engine::log::Init({.level = engine::log::ParseLevel("warn")});
    lumo::GameConfig::SetHeader(std::nullopt);

    std::vector<Frame> frames;
    std::vector<std::pair<double, std::int64_t>> writes;
    std::vector<double> breakWalls;   // when each pause or crash began
    std::vector<double> resumeWalls;  // when the run carried on after it
    const unsigned cores = std::thread::hardware_concurrency();
    {
        engine::Services services;
        std::unique_ptr<engine::AudioDevice> dev;
        if (device == "disk") dev = engine::SdlAudioDevice::Open();
        else dev = engine::NullAudioDevice::RealTime();
        const std::string devName = dev->name();
        engine::AudioMixer::Instance().SetDevice(std::move(dev));
        std::unique_ptr<FileWatcher> watcher;
        if (device == "disk") watcher = std::make_unique<FileWatcher>(raw);

        Simulation sim({.timeout = 60.0, .engine = {.headless = true, .realClock = true}});
        engine::Engine& eng = sim.engine();
        const double frameSeconds = 1.0 / 60.0;
        double last = Now(), deadline = last;
        enum class Break { None, Held, Resuming } held = Break::None;
        int breaksDone = 0;
        double heldAt = 0.0, resumedAt = -1e9;
        sim.SetFrameDriver([&] {
            const double now = Now();
            eng.Tick(std::clamp(now - last, 0.0, 0.1));
            last = now;
            if (lumo::GameController::HasInstance()) {
                lumo::GameController& g = lumo::GameController::Instance();
                const bool pause = breaksDone % 2 == 0;
                if (held == Break::None && g.GameStartFlag && breaksDone < breaks &&
                    g.drawnTime() >= seconds * (breaksDone + 1) / (breaks + 1)) {
                    if (pause) {
                        g.PauseGame();
                    } else {
                        const auto next = std::upper_bound(beats.begin(), beats.end(), g.MusicCurrentTime);
                        g.CrashTempo(static_cast<int>(next - beats.begin()));
                        g.StopForCrash();
                    }
                    held = Break::Held;
                    heldAt = now;
                    breakWalls.push_back(now);
                } else if (held == Break::Held && now - heldAt >= 1.0) {
                    // The bot's tap carries on, as a player's does.
                    if (pause) g.ResumeGame();
                    else g.GameRevival();
                    held = Break::Resuming;
                } else if (held == Break::Resuming && g.GameStartFlag) {
                    held = Break::None;
                    resumedAt = now;
                    resumeWalls.push_back(now);
                    ++breaksDone;
                }
            }
            // Read before the frame's sleep: this is what the frame shows, as of its start.
            if (lumo::GameController::HasInstance() && lumo::GameController::Instance().GameStartFlag) {
                const lumo::GameController& g = lumo::GameController::Instance();
                Frame f;
                f.wall = now;
                f.sinceResume = now - resumedAt;
                f.drawn = DrawnClock(g);
                f.fixed = g.MusicCurrentTime;
                f.channel = lumo::AudioManager::Instance().GetCurrentTime();
                f.truth = f.channel;  // exact on the null device; replaced from the file for the disk
                frames.push_back(f);
            }
            deadline += frameSeconds;
            if (deadline < Now() - 0.1) deadline = Now();  // fell far behind: start over
            std::this_thread::sleep_for(std::chrono::duration<double>(deadline - Now()));
            return true;
        });
        sim.StartUp();
        const std::string song = sim.AddChartSong(chart.string(), wav);
        lumo::GameController& gc = sim.LoadSong(song);
        auto bot = lumo::app::MakeBot("perfect");
        fmt::print("playing {:.0f} s of clicks at {:g} BPM on {} ({} cores)\n", seconds, bpm, devName, cores);
        const lumo::app::RunResult result = sim.Play(*bot, lumo::app::ReviveChoice::Diamonds);
        (void)gc;
        fmt::print("run: score {} of {}, {} tiles met, {} missed, {} crashes, {:.1f} s of song\n", result.score,
                   result.allScore, result.tilesMet, result.tilesMissed, result.crashes, result.songSeconds);
        if (watcher) {
            watcher->Stop();
            // A write caught halfway by the watcher shows up twice within a fraction of a
            // millisecond: one write, at the time it was first seen.
            for (const auto& seen : watcher->log()) {
                if (!writes.empty() && seen.first - writes.back().first < 0.002) writes.back().second = seen.second;
                else writes.push_back(seen);
            }
        }
        engine::AudioMixer::Instance().SetDevice(nullptr);
    }

    if (lumo::app::StopSignals::Received() != 0) {
        std::cerr << "lumo_clock_probe: " << lumo::app::StopSignals::ReceivedName() << " received, stopped\n";
        return 1;
    }
    std::vector<std::pair<double, double>> drawnErr, fixedErr, channelErr, tileErr, resumeErr;
    if (device == "disk") {
        // Frames consumed by the device at wall time w: the last block written before w, heard
        // from its write on at the nominal rate.
        auto consumed = [&](double w) -> double {
            auto it = std::upper_bound(writes.begin(), writes.end(), w,
                                       [](double x, const auto& p) { return x < p.first; });
            if (it == writes.begin()) return 0.0;
            const auto& [at, total] = *(it - 1);
            const std::int64_t before = it - 1 == writes.begin() ? 0 : (it - 2)->second;
            return static_cast<double>(before) + std::min(static_cast<double>(total - before), (w - at) * kRate);
        };
        // A pause replays what was handed to the device but not yet heard: a click just before a
        // break that shows up again just after it is the same beat, counted once.
        std::vector<std::int64_t> clicks;
        for (const std::int64_t c : FindClicks(raw)) {
            bool again = false;
            for (std::size_t b = 0; b < std::min(breakWalls.size(), resumeWalls.size()) && !clicks.empty(); ++b) {
                const double paused = consumed(breakWalls[b]), resumed = consumed(resumeWalls[b]);
                again |= std::abs(static_cast<double>(clicks.back()) - paused) < 0.1 * kRate &&
                         static_cast<double>(c) > resumed - 0.05 * kRate && static_cast<double>(c) < resumed + 0.15 * kRate;
            }
            if (!again) clicks.push_back(c);
        }
        fmt::print("disk: {} clicks found of {} in the chart, {} writes seen\n", clicks.size(), beats.size(), writes.size());
        if (clicks.size() < 2 || writes.size() < 2) {
            std::cerr << "lumo_clock_probe: too few clicks or writes to measure\n";
            return 1;
        }
        // The song's clicks are the last clicks.size() beats heard, matched from the first.
        const std::size_t n = std::min(clicks.size(), beats.size());
        // Song time at output frame `f`, heard at wall time `w`, read off the clicks on either side.
        // Where a break's silence lies between two clicks, from the click on the same side of it.
        auto songAt = [&](double f, double w) {
            auto it = std::upper_bound(clicks.begin(), clicks.begin() + static_cast<std::ptrdiff_t>(n), f);
            std::size_t k = it == clicks.begin() ? 0 : static_cast<std::size_t>(it - clicks.begin() - 1);
            k = std::min(k, n - 2);
            const double span = static_cast<double>(clicks[k + 1] - clicks[k]);
            const double beatFrames = (beats[k + 1] - beats[k]) * kRate;
            if (span > 1.2 * beatFrames) {
                const bool after = std::any_of(breakWalls.begin(), breakWalls.end(),
                                               [&](double b) { return b < w && w - b < 3.0; });
                if (after) return beats[k + 1] - (static_cast<double>(clicks[k + 1]) - f) / kRate;
                return beats[k] + (f - static_cast<double>(clicks[k])) / kRate;
            }
            return beats[k] + (f - static_cast<double>(clicks[k])) / span * (beats[k + 1] - beats[k]);
        };
        for (Frame& f : frames) f.truth = songAt(consumed(f.wall), f.wall);
        // For each tile, the first frame whose drawn clock has reached it.
        std::size_t k = 0;
        for (const Frame& f : frames) {
            while (k < n && f.drawn >= beats[k]) {
                // A break's silence between the click and the crossing is no error of the clock.
                const bool broken = std::any_of(breakWalls.begin(), breakWalls.end(),
                                                [&](double b) { return b < f.wall && f.wall - b < 3.0; });
                if (broken) {
                    ++k;
                    continue;
                }
                const double heard = beats[k] + (consumed(f.wall) - static_cast<double>(clicks[k])) / kRate;
                tileErr.emplace_back(beats[k], (f.drawn - beats[k]) - (heard - beats[k]));
                ++k;
            }
        }
    }
    if (!csv.empty()) {
        std::ofstream file(csv);
        file << "wall,truth,drawn,fixed,channel\n";
        for (const Frame& f : frames)
            file << fmt::format("{:.6f},{:.6f},{:.6f},{:.6f},{:.6f}\n", f.wall, f.truth, f.drawn, f.fixed, f.channel);
        std::ofstream seen(csv + ".writes");
        for (const auto& [at, total] : writes) seen << fmt::format("{:.6f},{}\n", at, total);
    }
    for (const Frame& f : frames) {
        // The first beat's worth of song is the channel starting up.
        if (f.truth < kFirstBeat) continue;
        drawnErr.emplace_back(f.truth, f.drawn - f.truth);
        if (f.sinceResume < 2.0) resumeErr.emplace_back(f.truth, f.drawn - f.truth);
        fixedErr.emplace_back(f.truth, f.fixed - f.truth);
        channelErr.emplace_back(f.truth, f.channel - f.truth);
    }
    fmt::print("errors, clock minus the song time consumed by the device ({} cores):\n", cores);
    Print("drawn clock, every frame", Summarise(drawnErr));
    Print("fixed-step clock, every frame", Summarise(fixedErr));
    if (breaks > 0) Print("drawn clock, 2 s after each break", Summarise(resumeErr));
    if (device == "disk") {
        Print("channel time, every frame", Summarise(channelErr));
        Print("drawn clock at each tile's click", Summarise(tileErr));
        if (rawFile.empty()) std::filesystem::remove(raw);  // ~50 MB a minute; a file named with --raw is kept
    }
    return 0;
}
