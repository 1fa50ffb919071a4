#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::content {

enum class SectionKind { Intro, Verse, Chorus, Bridge, Outro };

struct SectionRecipe {
    SectionKind kind;
    int bars;
};

// One bundled song: what the music table says about it and what the composer needs to write it.
struct SongRecipe {
    std::string id;      // also the file name of its audio, cover and chart
    std::string title;
    std::string singer;
    std::string style;   // "easy", "normal" or "hard"
    double bpm = 120.0;
    int rootNote = 57;   // MIDI note of the key's tonic
    bool minor = false;
    std::uint64_t seed = 1;
    std::vector<SectionRecipe> form;
    int unlockCost = 0;
    bool hot = false;
};

// The bundled songs in table order.
const std::vector<SongRecipe>& SongCatalog();

// Null when no bundled song has that id.
const SongRecipe* FindSong(const std::string& id);

const char* SectionName(SectionKind kind);

}  // namespace lumo::content
