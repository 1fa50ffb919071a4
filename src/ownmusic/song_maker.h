#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ownmusic/song_analysis.h"
#include "ownmusic/song_audio.h"
#include "ownmusic/song_chart.h"

namespace lumo::ownmusic {

// A chart made from an audio file, with what was learnt on the way.
struct MadeChart {
    std::string text;  // the chart file
    SongAnalysis analysis;
    SongTags tags;
    std::size_t tiles = 0;
    double analysisSeconds = 0.0;  // decoding, analysis and chart making, wall clock
};

// The steps of MakeChartFromFile, for a progress bar: 0 decoding, 1 analysing, 2 making the chart.
using MakeProgress = std::function<void(int step)>;

// Decodes, analyses and charts one audio file in `style`. Throws SongInputError for a file that
// cannot become a chart (the message names the file and why), std::invalid_argument for an
// unknown style.
MadeChart MakeChartFromFile(const std::filesystem::path& audio, std::string_view style, const MakeProgress& progress = {});

// The song identifier of an audio file's bytes: "own_" and the first 16 hex digits of their
// SHA-256, so the same song under any name is the same song, and no file name reaches a path.
std::string OwnSongId(const std::filesystem::path& audio);

}  // namespace lumo::ownmusic
