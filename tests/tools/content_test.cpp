// The bundled content tree: its charts play, its music table holds, and the generator still makes
// exactly what is committed.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chart_report.h"
#include "chart/tile_reach.h"
#include "content/chart_maker.h"
#include "content/content_writer.h"
#include "content/song_catalog.h"
#include "content/song_plan.h"
#include "content/synth.h"
#include "engine/audio/decoders.h"
#include "shared/game_config.h"
#include "shared/music_json.h"
#include "shared/name_tables.h"
#include "test_support.h"

namespace lumo::content {
namespace {

namespace fs = std::filesystem;

// These tests hold the committed content tree against the code that makes and plays it. Most start
// from the music table and follow each row's relative paths to its chart and audio, checking the
// files, the chart's timing and the reach of its tiles. The others run the generator again,
// comparing its text byte for byte with the committed files and its rendered sound with the
// decoded mp3 by finding the lag between them.
fs::path ContentRoot() { return fs::path(LUMO_SOURCE_DIR) / "content"; }

// Binary mode keeps the bytes exact for the comparison with the generator. An unreadable file
// records a failure but does not stop the test: the caller gets an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

nlohmann::json MusicTable() {
    return nlohmann::json::parse(ReadBytes(ContentRoot() / std::string(GameConfig::musicTableUrl)));
}

engine::audio_detail::DecodedPcm DecodeMp3File(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    return engine::audio_detail::DecodeMp3(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), path.string());
}

// Samples are interleaved, so the count is divided by channels as well as rate: 5,292,000 samples
// in stereo at 44,100 Hz last 60 s. The cast comes first to keep the divisions from truncating.
double Mp3Seconds(const fs::path& path) {
    const auto pcm = DecodeMp3File(path);
    return static_cast<double>(pcm.samples.size()) / pcm.channels / pcm.rate;
}

// The lag (in samples, positive when `heard` is late) at which the two signals' first `span`
// samples agree best, searched within +-maxLag.
long BestLag(const std::vector<float>& heard, const std::vector<float>& played, std::size_t span, long maxLag) {
    long best = 0;
    double bestScore = -1e300;
    // Brute-force cross-correlation: the lag with the largest sum of products wins. A click at
    // played[5000] and heard[5100] scores at lag 100.
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0;
        // Starting at maxLag keeps i + lag from going below zero, so each lag is scored over the
        // same played samples. The caller must keep span within played.size(), since played[i] is
        // not checked.
        for (std::size_t i = static_cast<std::size_t>(maxLag); i < span; ++i) {
            const long j = static_cast<long>(i) + lag;
            if (j >= 0 && static_cast<std::size_t>(j) < heard.size()) score += played[i] * heard[static_cast<std::size_t>(j)];
        }
        // The strict comparison keeps the earliest lag on a tie, so silent input gives -maxLag and
        // not 0.
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

TEST(BundledContent, MusicTableRowsAreCompleteAndPointIntoTheTree) {
    const nlohmann::json table = MusicTable();
    ASSERT_TRUE(table.is_array());
    ASSERT_GE(table.size(), 6u);
    std::set<std::string> ids;
    int locked = 0, hot = 0;
    for (const nlohmann::json& row : table) {
        SCOPED_TRACE(row.dump());
        for (const char* key : {"musicId", "orderNumber", "musicName", "singerName", "coverFile", "style", "musicFile",
                                "unlockType", "json_LUMO", "ex_hot"})
            ASSERT_TRUE(row.contains(key) && row[key].is_string()) << key;
        ASSERT_TRUE(row["unlockCost"].is_number_integer());
        ASSERT_TRUE(row["ex_listen"].is_number());
        const std::string id = row["musicId"];
        // insert reports false in second when the id is already in the set.
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
        EXPECT_TRUE(std::set<std::string>({"easy", "normal", "hard"}).contains(row["style"].get<std::string>()));
        // The comparison adds 1 for a row with a cost above zero, so this counts rows and not the
        // cost.
        locked += row["unlockCost"].get<int>() > 0;
        hot += row["ex_hot"] == "hot";
        for (const char* key : {"coverFile", "musicFile", "json_LUMO"}) {
            // Relative to the content root, so the tree works wherever it is served from.
            const fs::path address = row[key].get<std::string>();
            EXPECT_TRUE(address.is_relative()) << key;
            // On POSIX an address with a scheme in front still counts as a relative path, so the
            // colon is ruled out separately.
            EXPECT_EQ(row[key].get<std::string>().find(':'), std::string::npos) << key;
            // Iterating a path yields its components, so "a/../b" fails while a file named "a..b"
            // passes.
            for (const auto& part : address) EXPECT_NE(part, "..") << key;
            EXPECT_TRUE(fs::is_regular_file(ContentRoot() / address)) << key << " " << address;
        }
    }
    EXPECT_GE(locked, 2);
    EXPECT_GE(hot, 1);
    EXPECT_TRUE(fs::is_regular_file(ContentRoot() / std::string(GameConfig::configUrl)));
}

// Every bundled chart loads, inspects clean, ends with its song, and lays tiles the game can play.
TEST(BundledContent, ChartsInspectCleanAndFitTheirSongs) {
    const nlohmann::json table = MusicTable();
    double previousDensity = 0.0;
    std::string previousStyle;
    for (const nlohmann::json& row : table) {
        const std::string id = row["musicId"];
        SCOPED_TRACE(id);
        const SongRecipe* recipe = FindSong(id);
        ASSERT_NE(recipe, nullptr) << "the table lists a song the generator does not make";
        const double beat = 60.0 / recipe->bpm;

        const fs::path chartPath = ContentRoot() / row["json_LUMO"].get<std::string>();
        const app::InspectReport report = app::InspectChart(chartPath);
        // The streamed front() is evaluated only when the expectation fails, which is when the
        // list has an entry.
        EXPECT_TRUE(report.problems.empty()) << report.problems.front();
        const double songLength = Mp3Seconds(ContentRoot() / row["musicFile"].get<std::string>());
        EXPECT_GE(songLength, 60.0);
        EXPECT_LE(songLength, 150.0);
        // One beat of slack: at 120 bpm the two lengths may differ by 0.5 s.
        EXPECT_NEAR(report.musicDurationTime, songLength, beat);

        MusicJson chart = LoadMusicJsonFile(chartPath);
        const ChartTracks tracks = SplitTracks(chart);
        for (const auto* list : {&tracks.Sence, &tracks.Action, &tracks.Else}) EXPECT_FALSE((*list)->empty());
        const MusicPointList& tiles = *tracks.Tempo;
        ASSERT_FALSE(tiles.empty());
        EXPECT_NE(tiles.front().tag, TempoTag::Tempo_flash) << "a first flash has no lane to take";
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const MusicPoint& t = tiles[i];
            SCOPED_TRACE(t.keyName);
            // Tiles sit on the song's eighth notes.
            const double eighths = t.startTime / (beat / 2.0);
            // At 120 bpm an eighth lasts 0.25 s, so a tile at 3.75 s gives 15. The tolerance is a
            // hundredth of an eighth, here 2.5 ms.
            EXPECT_NEAR(eighths, std::round(eighths), 0.01);
            // A trail that is not held is never spawned.
            if (t.tag == TempoTag::Tempo_tr) {
                EXPECT_TRUE(t.longPress);
            }
            // A held tile lets go before the next tile comes.
            if (t.longPress && i + 1 < tiles.size()) {
                EXPECT_LT(t.endTime, tiles[i + 1].startTime);
            }
            for (const MusicPoint& r : *tracks.Road) {
                if (r.tag == RoadPointTag::Road_Break) {
                    // Both ends of the gap count as part of it, so a tile exactly on either edge
                    // fails.
                    EXPECT_FALSE(t.startTime >= r.startTime && t.startTime <= r.endTime) << "tile over a gap";
                }
            }
            EXPECT_LT(t.startTime, report.musicDurationTime);
        }
        // Harder styles are denser.
        const double density = tiles.size() / report.musicDurationTime;
        // Density is compared only where the style changes, between the new style's first song and
        // the row just before it. This relies on the table grouping its rows by style, easiest
        // first.
        if (!previousStyle.empty() && previousStyle != recipe->style) {
            EXPECT_GT(density, previousDensity);
        }
        previousStyle = recipe->style;
        previousDensity = density;
    }
}

// The reach check on its own (inspect runs it too): no bundled tile is out of the runner's reach.
TEST(BundledContent, EveryTileIsWithinTheRunnersReach) {
    for (const nlohmann::json& row : MusicTable()) {
        SCOPED_TRACE(row["musicId"].get<std::string>());
        const MusicJson chart = LoadMusicJsonFile(ContentRoot() / row["json_LUMO"].get<std::string>());
        const ChartTracks tracks = SplitTracks(chart);
        ASSERT_TRUE(std::any_of(tracks.Road->begin(), tracks.Road->end(),
                                [](const MusicPoint& r) { return r.tag == RoadPointTag::Road_Jump; }))
            << "a chart without jumps would not try the ramps";
        // An empty result passes; otherwise each unreachable tile is reported as its own failure.
        for (const UnreachableTile& u : UnreachableTiles(*tracks.Tempo, *tracks.Road)) ADD_FAILURE() << u.message;
    }
}

// Where two texts part, for a message short enough to read.
std::string FirstDifference(const std::string& made, const std::string& committed) {
    std::size_t i = 0;
    while (i < made.size() && i < committed.size() && made[i] == committed[i]) ++i;
    // Shows up to 40 bytes before the difference: at byte 100 the window covers 60 to 139. Since i
    // never passes the end of either text, substr cannot throw, even when one text is a prefix of
    // the other.
    const std::size_t from = i < 40 ? 0 : i - 40;
    return "differs at byte " + std::to_string(i) + ": generator \"" + made.substr(from, 80) + "\" vs committed \"" +
           committed.substr(from, 80) + "\"; rerun scripts/make-content";
}

TEST(BundledContent, GeneratorRemakesTheCommittedChartsAndTables) {
    const std::vector<std::pair<std::string, fs::path>> outputs = [] {
        std::vector<std::pair<std::string, fs::path>> list;
        for (const SongRecipe& recipe : SongCatalog()) list.emplace_back(ChartText(ComposeSong(recipe)), ChartPath(recipe));
        list.emplace_back(MusicTableText(), std::string(GameConfig::musicTableUrl));
        // The config is not generated: the committed copy must equal the source table under
        // assets.
        list.emplace_back(ReadBytes(fs::path(LUMO_SOURCE_DIR) / "assets/TableTool/allInOne.json"),
                          std::string(GameConfig::configUrl));
        return list;
    }();
    for (const auto& [made, path] : outputs) {
        const std::string committed = ReadBytes(ContentRoot() / path);
        // A plain bool check, because EXPECT_EQ would print both whole texts on failure.
        EXPECT_TRUE(made == committed) << path << " " << FirstDifference(made, committed);
    }
}

// Without a gapless tag a decoder plays lame's delay first; unmended, every bundled song sounded
// about 50 ms after its chart.
TEST(BundledContent, EncodedAudioSoundsOnThePlansTimes) {
    std::vector<std::int16_t> click(2 * kSynthRate, 0);
    // The click starts exactly one second in, so its expected index equals the sample rate.
    for (int k = 0; k < 40; ++k) click[kSynthRate + k] = static_cast<std::int16_t>(k % 2 ? 20000 : -20000);
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("lumo_encoded_click_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    EncodeMp3(click, kSynthRate, dir / "click.mp3");
    const auto decoded = DecodeMp3File(dir / "click.mp3");
    // Removed before the assertion below, which would return early and leave the folder behind.
    fs::remove_all(dir);
    ASSERT_EQ(decoded.rate, kSynthRate);
    std::size_t first = 0;
    while (first < decoded.samples.size() && std::abs(decoded.samples[first]) < 0.1f) ++first;
    // The index is compared with the rate directly, which holds only for single-channel audio. The
    // tolerance is one millisecond of samples.
    EXPECT_NEAR(static_cast<double>(first), kSynthRate, kSynthRate / 1000.0) << "the click is heard at sample " << first;

    // And the committed songs were made that way: demo01 as decoded lines up with the synth's
    // rendering within a millisecond over its first 20 s.
    const SongRecipe& recipe = SongCatalog().front();
    const auto heard = DecodeMp3File(ContentRoot() / AudioPath(recipe));
    const std::vector<std::int16_t> rendered = RenderSong(ComposeSong(recipe));
    // The values stay at 16-bit scale; a constant factor does not change which lag scores best.
    std::vector<float> played(rendered.begin(), rendered.end());
    // The min keeps the span inside the rendering, as BestLag requires. Searching twice
    // kMp3DelaySamples each way leaves a lag of that size well inside the range, so it would be
    // measured and not cut off.
    const long lag = BestLag(heard.samples, played, std::min<std::size_t>(played.size(), 20 * kSynthRate), 2 * kMp3DelaySamples);
    EXPECT_LE(std::abs(lag), kSynthRate / 1000) << AudioPath(recipe) << " sounds " << 1000.0 * lag / kSynthRate
                                                << " ms after its plan; rerun scripts/make-content";
}

}  // namespace
}  // namespace lumo::content
