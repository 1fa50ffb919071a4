#pragma once

#include <filesystem>
#include <string>

#include "content/song_catalog.h"

namespace lumo::content {

// Where each file of a song sits in the content tree, relative to its root. The music table
// lists these same relative addresses, resolved by the game against the content base address.
std::string AudioPath(const SongRecipe& recipe);
std::string CoverPath(const SongRecipe& recipe);
std::string ChartPath(const SongRecipe& recipe);

// The music table's text, rows in catalogue order.
std::string MusicTableText();

struct WriteOptions {
    std::filesystem::path out;          // the content root
    std::filesystem::path designTables; // the local design-table document, served as it is
    bool audio = true;                  // synthesize and encode the songs
    bool covers = true;
};

// Writes the whole tree: songs, covers, charts, the music table and the design tables. Progress
// lines go to `log` when it is not null.
void WriteContent(const WriteOptions& options, std::ostream* log);

}  // namespace lumo::content
