/*
 * Holds the fixed list of bundled songs and looks them up by id. The list is built on first use
 * and lives until the program ends, so references and pointers into it can be kept, as a composed
 * plan does with its recipe. The section names defined here also label the chart's events.
 */
#include "content/song_catalog.h"

namespace lumo::content {

namespace {

using K = SectionKind;

// Rows are filled by position in SongRecipe's field order. Section lengths are multiples of four
// bars because melodies and road shapes are laid out in four-bar phrases. A changed seed alters
// the song's melody, road and cover together.
std::vector<SongRecipe> MakeCatalog() {
    // Ids match the design tables' top and free song lists (demo01..demo06).
    return {
        {"demo01", "Sunlit Steps", "Tamsin Vey", "easy", 84.0, 60, false, 0x51u,
         {{K::Intro, 4}, {K::Verse, 8}, {K::Chorus, 8}, {K::Bridge, 4}, {K::Chorus, 8}, {K::Outro, 4}}, 0, true},
        {"demo02", "Paper Moons", "The Paper Lanterns", "easy", 98.0, 62, false, 0x1337u,
         {{K::Intro, 4}, {K::Verse, 8}, {K::Chorus, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Outro, 4}}, 0, false},
        {"demo03", "Glass Avenue", "Oriel Banks", "normal", 112.0, 57, true, 0xA11CEu,
         {{K::Intro, 4}, {K::Verse, 8}, {K::Chorus, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Bridge, 4}, {K::Chorus, 8},
          {K::Outro, 4}}, 0, false},
        {"demo04", "Midnight Relay", "Kestrel Nine", "normal", 126.0, 59, true, 0xBEEFu,
         {{K::Intro, 4}, {K::Verse, 8}, {K::Chorus, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Bridge, 8}, {K::Chorus, 8},
          {K::Outro, 4}}, 200, true},
        {"demo05", "Voltage Bloom", "Vanta Moth", "hard", 148.0, 64, true, 0xF00Du,
         {{K::Intro, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Bridge, 8}, {K::Chorus, 8},
          {K::Chorus, 8}, {K::Outro, 4}}, 300, false},
        {"demo06", "Hyperlane", "Lio & the Static", "hard", 168.0, 61, false, 0xC0FFEEu,
         {{K::Intro, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Verse, 8}, {K::Chorus, 8}, {K::Bridge, 8}, {K::Chorus, 8},
          {K::Verse, 8}, {K::Chorus, 8}, {K::Outro, 4}}, 500, true},
    };
}

}  // namespace

const std::vector<SongRecipe>& SongCatalog() {
    static const std::vector<SongRecipe> catalog = MakeCatalog();
    return catalog;
}

// The result points into the catalogue, so the caller does not own it.
const SongRecipe* FindSong(const std::string& id) {
    for (const SongRecipe& s : SongCatalog())
        if (s.id == id) return &s;
    return nullptr;
}

const char* SectionName(SectionKind kind) {
    switch (kind) {
        case SectionKind::Intro: return "intro";
        case SectionKind::Verse: return "verse";
        case SectionKind::Chorus: return "chorus";
        case SectionKind::Bridge: return "bridge";
        case SectionKind::Outro: return "outro";
    }
    // Reached just for a value outside the enum; leaving out a default case lets compilers warn
    // when a new kind has no name.
    return "?";
}

}  // namespace lumo::content
