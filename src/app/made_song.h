#pragma once

#include <filesystem>
#include <string>

namespace lumo::app {

// A chart made on the spot from an audio file, in a folder of its own under the system's
// temporary folder for as long as the run needs it; the folder goes when this does.
class MadeSongChart {
public:
    // Throws ownmusic::SongInputError (an std::invalid_argument) naming the audio file when it
    // cannot become a chart.
    MadeSongChart(const std::filesystem::path& audio, const std::string& style);
    ~MadeSongChart();
    MadeSongChart(const MadeSongChart&) = delete;
    MadeSongChart& operator=(const MadeSongChart&) = delete;

    // The chart file, named after the song's identifier (from the audio's bytes, never its name).
    const std::filesystem::path& chart() const { return chart_; }
    const std::string& title() const { return title_; }

private:
    std::filesystem::path folder_, chart_;
    std::string title_;
};

}  // namespace lumo::app
