/*
 * Writes the content tree for the bundled songs: charts, covers and audio song by song, then the
 * music table, then a copy of the design tables. Each song is composed from its recipe, and the
 * path functions supply both the files' places and the addresses in the table, so the two agree.
 * Files are first written under a temporary name beside their target and then renamed. A failure
 * throws and stops the run, leaving finished files in place.
 */
#include "content/content_writer.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "content/chart_maker.h"
#include "content/cover_maker.h"
#include "content/song_plan.h"
#include "content/synth.h"
#include "shared/game_config.h"

namespace lumo::content {

namespace {

constexpr const char* kSongFolder = "Game/Dovrelin/Music/";
constexpr const char* kChartFolder = "Game/Dovrelin/Chart/";

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    // Written beside the target and renamed over it, so an interrupted run leaves no torn file.
    const std::filesystem::path part = path.string() + ".part";
    {
        // The inner scope closes the stream, and so flushes it, before the rename below.
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // A stream that failed to open is caught here too, as writing to it leaves it failed. The
        // target keeps its former content.
        if (!f) throw std::runtime_error("cannot write " + part.string());
    }
    std::filesystem::rename(part, path);
}

void WriteText(const std::filesystem::path& path, const std::string& text) { WriteFile(path, text.data(), text.size()); }

// The preview starts at the first chorus.
double PreviewStart(const SongPlan& plan) {
    // Rounded to a tenth of a second: a chorus at bar 12 of an even 112 BPM song starts at 25.714
    // s and gives 25.7. A song with no chorus previews from the start.
    for (const Section& s : plan.sections)
        if (s.kind == SectionKind::Chorus) return std::round(plan.Seconds(s.firstBar * 4.0) * 10.0) / 10.0;
    return 0.0;
}

}  // namespace

std::string AudioPath(const SongRecipe& recipe) { return kSongFolder + recipe.id + ".mp3"; }
std::string CoverPath(const SongRecipe& recipe) { return kSongFolder + recipe.id + ".jpg"; }
std::string ChartPath(const SongRecipe& recipe) { return kChartFolder + recipe.id + ".json"; }

// Composes each song again just to find its preview start; the other columns come straight from
// the recipe. Order numbers count from 1 and are stored as text, while the unlock cost stays a
// number.
std::string MusicTableText() {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    int order = 1;
    for (const SongRecipe& recipe : SongCatalog()) {
        const SongPlan plan = ComposeSong(recipe);
        nlohmann::ordered_json row;
        row["musicId"] = recipe.id;
        row["orderNumber"] = std::to_string(order++);
        row["musicName"] = recipe.title;
        row["singerName"] = recipe.singer;
        row["coverFile"] = CoverPath(recipe);
        row["style"] = recipe.style;
        row["musicFile"] = AudioPath(recipe);
        row["unlockType"] = recipe.unlockCost > 0 ? "diamond" : "free";
        row["unlockCost"] = recipe.unlockCost;
        row["json_LUMO"] = ChartPath(recipe);
        row["ex_listen"] = PreviewStart(plan);
        row["ex_hot"] = recipe.hot ? "hot" : "";
        rows.push_back(std::move(row));
    }
    return rows.dump(2) + "\n";
}

void WriteContent(const WriteOptions& options, std::ostream* log) {
    const std::filesystem::path& out = options.out;
    for (const SongRecipe& recipe : SongCatalog()) {
        const SongPlan plan = ComposeSong(recipe);
        // The chart comes first: if it cannot be made, ChartText throws before anything of this
        // song is written.
        WriteText(out / ChartPath(recipe), ChartText(plan));
        if (options.covers) {
            const std::vector<std::uint8_t> jpeg = CoverJpeg(recipe);
            WriteFile(out / CoverPath(recipe), jpeg.data(), jpeg.size());
        }
        if (options.audio) {
            // The encoder is given a path, so the audio bypasses WriteFile and repeats its
            // directory and rename steps.
            const std::filesystem::path mp3 = out / AudioPath(recipe);
            std::filesystem::create_directories(mp3.parent_path());
            const std::filesystem::path part = mp3.string() + ".part";
            EncodeMp3(RenderSong(plan), kSynthRate, part);
            std::filesystem::rename(part, mp3);
        }
        if (log) {
            *log << recipe.id << "  " << recipe.title << "  " << recipe.bpm << " BPM  " << recipe.style << "  "
                 << plan.LengthSeconds() << " s\n";
        }
    }
    // Rows name covers and audio even when those options are off.
    WriteText(out / std::string(GameConfig::musicTableUrl), MusicTableText());

    // Read last, so a missing design-table file is reported after the songs and the music table
    // are written. Binary mode at both ends keeps the bytes unchanged.
    std::ifstream tables(options.designTables, std::ios::binary);
    if (!tables) throw std::runtime_error("cannot read the design tables " + options.designTables.string());
    const std::string text((std::istreambuf_iterator<char>(tables)), std::istreambuf_iterator<char>());
    WriteText(out / std::string(GameConfig::configUrl), text);
}

}  // namespace lumo::content
