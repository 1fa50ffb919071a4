/*
 * Makes a chart from an audio file, writes it into a temporary folder named by song identifier and
 * process id, and deletes that folder with the object.
 */
#include "app/made_song.h"

#include <unistd.h>

#include <system_error>

#include "engine/storage/atomic_file.h"
#include "ownmusic/song_maker.h"

namespace lumo::app {

MadeSongChart::MadeSongChart(const std::filesystem::path& audio, const std::string& style) {
    const ownmusic::MadeChart made = ownmusic::MakeChartFromFile(audio, style);
    const std::string id = ownmusic::OwnSongId(audio);
    title_ = made.tags.title;
    folder_ = std::filesystem::temp_directory_path() / ("lumo-" + id + "-" + std::to_string(::getpid()));
    engine::CreateFolders(folder_);
    chart_ = folder_ / (id + ".json");
    engine::WriteFileAtomic(chart_, made.text);
}

MadeSongChart::~MadeSongChart() {
    // The error_code overload keeps a failed delete from throwing in the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace lumo::app
