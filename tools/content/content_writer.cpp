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
#include "run/game_config.h"

namespace lumo::content {

namespace {

constexpr const char* kSongFolder = "Game/Dovrelin/Music/";
constexpr const char* kChartFolder = "Game/Dovrelin/Chart/";

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    // Written beside the target and renamed over it, so an interrupted run leaves no torn file.
    const std::filesystem::path part = path.string() + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!f) throw std::runtime_error("cannot write " + part.string());
    }
    std::filesystem::rename(part, path);
}

void WriteText(const std::filesystem::path& path, const std::string& text) { WriteFile(path, text.data(), text.size()); }

// The preview starts at the first chorus.
double PreviewStart(const SongPlan& plan) {
    for (const Section& s : plan.sections)
        if (s.kind == SectionKind::Chorus) return std::round(plan.Seconds(s.firstBar * 4.0) * 10.0) / 10.0;
    return 0.0;
}

}  // namespace

std::string AudioPath(const SongSpec& spec) { return kSongFolder + spec.id + ".mp3"; }
std::string CoverPath(const SongSpec& spec) { return kSongFolder + spec.id + ".jpg"; }
std::string ChartPath(const SongSpec& spec) { return kChartFolder + spec.id + ".json"; }

std::string MusicTableText() {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    int order = 1;
    for (const SongSpec& spec : SongCatalog()) {
        const SongPlan plan = ComposeSong(spec);
        nlohmann::ordered_json row;
        row["musicId"] = spec.id;
        row["orderNumber"] = std::to_string(order++);
        row["musicName"] = spec.title;
        row["singerName"] = spec.singer;
        row["coverFile"] = CoverPath(spec);
        row["style"] = spec.style;
        row["musicFile"] = AudioPath(spec);
        row["unlockType"] = spec.unlockCost > 0 ? "diamond" : "free";
        row["unlockCost"] = spec.unlockCost;
        row["json_LUMO"] = ChartPath(spec);
        row["ex_listen"] = PreviewStart(plan);
        row["ex_hot"] = spec.hot ? "hot" : "";
        rows.push_back(std::move(row));
    }
    return rows.dump(2) + "\n";
}

void WriteContent(const WriteOptions& options, std::ostream* log) {
    const std::filesystem::path& out = options.out;
    for (const SongSpec& spec : SongCatalog()) {
        const SongPlan plan = ComposeSong(spec);
        WriteText(out / ChartPath(spec), ChartText(plan));
        if (options.covers) {
            const std::vector<std::uint8_t> jpeg = CoverJpeg(spec);
            WriteFile(out / CoverPath(spec), jpeg.data(), jpeg.size());
        }
        if (options.audio) {
            const std::filesystem::path mp3 = out / AudioPath(spec);
            std::filesystem::create_directories(mp3.parent_path());
            const std::filesystem::path part = mp3.string() + ".part";
            EncodeMp3(WavBytes(RenderSong(plan), kSynthRate), part);
            std::filesystem::rename(part, mp3);
        }
        if (log) {
            *log << spec.id << "  " << spec.title << "  " << spec.bpm << " BPM  " << spec.style << "  "
                 << plan.LengthSeconds() << " s\n";
        }
    }
    WriteText(out / std::string(GameConfig::musicTableUrl), MusicTableText());

    std::ifstream tables(options.designTables, std::ios::binary);
    if (!tables) throw std::runtime_error("cannot read the design tables " + options.designTables.string());
    const std::string text((std::istreambuf_iterator<char>(tables)), std::istreambuf_iterator<char>());
    WriteText(out / std::string(GameConfig::configUrl), text);
}

}  // namespace lumo::content
