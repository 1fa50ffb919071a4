/*
 * Turns one audio file into a chart file and reports on it. RunChart settles the target path,
 * hands the audio to ownmusic::MakeChartFromFile with a progress callback, writes the finished
 * text through WriteFileAtomic, and only then prints either one JSON object or four lines of text.
 * Failures in these steps end in its handlers, which pick the exit code and write one message to
 * err.
 */
#include "app/chart_command.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/storage/atomic_file.h"
#include "ownmusic/song_maker.h"

namespace lumo::app {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// Despite the name the result is in seconds, rounded to whole milliseconds: 1.23456 becomes 1235 /
// 1000 = 1.235, which keeps the JSON short.
double Ms(double t) { return std::round(t * 1000.0) / 1000.0; }

nlohmann::json Times(const std::vector<double>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (double t : v) a.push_back(Ms(t));
    return a;
}

}  // namespace

int RunChart(const ChartOptions& options, std::ostream& out, std::ostream& err) {
    try {
        const std::filesystem::path audio = options.audio;
        std::filesystem::path target = options.out ? std::filesystem::path(*options.out) : audio;
        if (!options.out) target.replace_extension(".json");
        // Comparing canonical paths catches two spellings of one file, and works for a target that
        // does not exist yet. Audio named song.json without --out is refused here.
        if (std::filesystem::weakly_canonical(target) == std::filesystem::weakly_canonical(audio))
            throw std::invalid_argument(target.string() + ": the chart would overwrite its own audio");
        // A bar on a terminal only: a pipe gets the result alone.
        const bool bar = !options.json && isatty(STDOUT_FILENO) && &out == &std::cout;
        static constexpr const char* kSteps[] = {"decoding", "analysing", "making the chart"};
        const auto progress = [&](int step) {
            if (!bar) return;
            // Steps count from 0, so the 30-wide bar shows 10, 20, then 30 marks.
            const int filled = (step + 1) * 10;
            out << fmt::format("\r[{}{}] {}...            ", std::string(filled, '#'), std::string(30 - filled, '.'), kSteps[step])
                << std::flush;
        };
        const ownmusic::MadeChart made = ownmusic::MakeChartFromFile(audio, options.style, progress);
        // The longest bar shows 52 characters, so 60 blanks wipe it and the result starts on an
        // empty line.
        if (bar) out << "\r" << std::string(60, ' ') << "\r";
        engine::WriteFileAtomic(target, made.text);
        const ownmusic::SongAnalysis& a = made.analysis;
        if (options.json) {
            nlohmann::json j;
            j["bpm"] = std::round(a.bpm * 100.0) / 100.0;
            j["beats"] = Times(a.beats);
            j["downbeats"] = Times(a.downbeats);
            std::vector<double> sections;
            for (const auto& s : a.sections) sections.push_back(s.start);
            j["sections"] = Times(sections);
            j["tiles"] = made.tiles;
            j["style"] = options.style;
            j["seconds"] = Ms(a.seconds);
            j["analysisSeconds"] = Ms(made.analysisSeconds);
            out << j.dump() << "\n";
        } else {
            out << fmt::format("chart: {}\n", target.string())
                << fmt::format("song:  {}{}\n", made.tags.title, made.tags.artist.empty() ? "" : " by " + made.tags.artist)
                << fmt::format("tempo: {:.2f} bpm, {} beats, {} bars, {} sections (aubio's own tracker alone: {:.2f} bpm)\n",
                               a.bpm, a.beats.size(), a.downbeats.size(), a.sections.size(), a.aubioBpm)
                << fmt::format("tiles: {} ({} style) over {:.1f} s, made in {:.2f} s\n", made.tiles, options.style, a.seconds,
                               made.analysisSeconds);
        }
        return kExitOk;
    } catch (const std::invalid_argument& e) {  // SongInputError too
        err << "lumo chart: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught before the general handler
        // to get this message.
        err << "lumo chart: out of memory while making a chart of " << options.audio << "\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        err << "lumo chart: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace lumo::app
