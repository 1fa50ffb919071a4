#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumo::app {

struct ImportOptions {
    std::vector<std::string> paths;     // audio files and folders
    std::optional<std::string> style;   // only this style's chart, and the song plays in it
    bool list = false;
    std::optional<std::string> remove;  // a song identifier
    unsigned jobs = 0;                  // worker threads; 0: one per core
};

// `lumo import`: copies audio files (and every audio file under the folders given) into the
// library of the data folder, with their charts and covers, so they join the catalogue as the
// player's own free songs. Prints one line per file: imported, cached (already in the library,
// nothing analysed) or skipped with the reason. `--list` prints the library; `--remove ID` takes a
// song out. Exit codes: 0 every file imported (files of a folder that are no audio are skipped
// and reported, and count as nothing), 2 any file that could not be imported (the others are),
// an unknown song to remove or a damaged index (kept aside), 1 anything else.
int RunImport(const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumo::app
