/*
 * Runs the game's command line end to end on audio files that the tests write themselves. The
 * first test takes each song through `chart`, checks the JSON summary and the chart file, then has
 * `simulate` play the same audio and compares its tile count with the one `chart` gave. The second
 * feeds both commands input that must be refused. Each test works in a temporary folder of its
 * own, with the data folder inside it.
 */
#include "app/chart_command.h"

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chart_report.h"
#include "app/cli.h"
#include "app/run_lumo.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "ownmusic/song_chart.h"
#include "ownmusic/song_fixtures.h"
#include "shared/game_config.h"

namespace lumo::app {
namespace {

using ::testing::HasSubstr;

using test_cli::Ran;
using test_cli::RunLumo;

// Reads the bytes unchanged, which the comparison of two charts needs. A file that cannot be
// opened gives an empty string and no error.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// From an audio file to a finished run: the chart command writes a chart that inspects clean,
// says what it found, and the perfect bot meets every tile of it, in every style.
TEST(ChartCommand, MadeChartsInspectCleanAndThePerfectBotMeetsEveryTile) {
    storage_test::TempFolder dir;
    struct Song {
        const char* file;
        ownmusic::test::Fixture fixture;
        double bpm;
    };
    // The tempo passed to each fixture is repeated as `bpm`, the value the report is held to.
    const std::vector<Song> songs = {
        {"groove.wav", ownmusic::test::FourOnTheFloor(118.0, 30.0, 44100), 118.0},
        {"clicks.flac", ownmusic::test::ClickTrack(84.0, 24.0, 48000), 84.0},
    };
    for (const Song& song : songs) {
        const auto audio = dir.path() / song.file;
        ownmusic::test::WriteAudio(audio, song.fixture.mono, song.fixture.rate, 2,
                                   audio.extension() == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        for (const char* style : {"easy", "normal", "hard"}) {
            SCOPED_TRACE(std::string(song.file) + " " + style);
            // The name depends on the style alone, so the second song overwrites the charts of the
            // first.
            const auto chart = dir.path() / (std::string(style) + ".json");
            const Ran made = RunLumo({"chart", audio.string(), "--style", style, "-o", chart.string(), "--json"}, dir.path() / "data");
            ASSERT_EQ(made.code, 0) << made.err;
            const nlohmann::json& j = made.last;
            ASSERT_TRUE(j.is_object()) << made.out;
            for (const char* key : {"bpm", "beats", "downbeats", "sections", "tiles", "style", "seconds", "analysisSeconds"})
                EXPECT_TRUE(j.contains(key)) << key;
            // One percent is 1.18 at 118 bpm and 0.84 at 84 bpm, so half or double the tempo
            // fails.
            EXPECT_NEAR(j["bpm"].get<double>(), song.bpm, song.bpm * 0.01);
            EXPECT_EQ(j["style"], style);
            EXPECT_GE(ownmusic::test::BeatFMeasure(j["beats"].get<std::vector<double>>(), song.fixture.beats), 0.9);

            const InspectReport report = InspectChart(chart);
            EXPECT_THAT(report.problems, ::testing::IsEmpty());
            const std::string text = Read(chart);
            // The second run writes to the same path, so the first text has to be read before it.
            // The exit code is checked because a failed run could leave the old file in place and
            // the comparison would still pass.
            EXPECT_EQ(RunLumo({"chart", audio.string(), "--style", style, "-o", chart.string()}, dir.path() / "data").code, 0);
            EXPECT_EQ(Read(chart), text) << "the same file and style give the same bytes";

            for (const char* seed : {"1", "2"}) {
                // `simulate` gets the audio and not the chart file, so `tilesMet` equal to `tiles`
                // means both commands arrive at the same number of tiles for a style.
                const Ran run = RunLumo({"simulate", "--audio", audio.string(), "--style", style, "--seed", seed, "--json"},
                                        dir.path() / "data");
                ASSERT_EQ(run.code, 0) << run.err;
                EXPECT_EQ(run.last["tilesMissed"], 0) << "seed " << seed;
                EXPECT_EQ(run.last["tilesMet"], j["tiles"]) << "seed " << seed;
                EXPECT_EQ(run.last["stars"], 5) << "seed " << seed;
                EXPECT_EQ(run.last["finished"], true);
            }
        }
    }
}

// A file that cannot become a chart: exit 2, the file and the reason named, nothing written.
TEST(ChartCommand, BadAudioIsRefusedWithExit2AndWritesNothing) {
    storage_test::TempFolder dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        return (dir.path() / name).string();
    };
    ownmusic::test::Noise noise;
    // 15 seconds of mono samples at 22050 Hz, 330750 in all; the silent file has the same length.
    std::vector<float> hiss(22050 * 15);
    for (float& s : hiss) s = 0.2f * noise.Next();
    ownmusic::test::WriteAudio(dir.path() / "hiss.wav", hiss, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ownmusic::test::WriteAudio(dir.path() / "silence.ogg", std::vector<float>(22050 * 15, 0.0f), 22050, 1,
                               SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    struct Case {
        std::string file, reason;
    };
    // `write` creates its files while this list is built; `nowhere.flac` is named and never
    // created.
    const std::vector<Case> cases = {
        {write("empty.mp3", ""), "the file is empty"},
        {write("words.mp3", "no music here\n"), "not audio this game can decode"},
        {(dir.path() / "hiss.wav").string(), "no beat found"},
        {(dir.path() / "silence.ogg").string(), "no beat found"},
        {(dir.path() / "nowhere.flac").string(), "no such file"},
    };
    // One output path serves all the cases and must stay absent; a file left by one case would
    // also fail the ones after it.
    const auto out = dir.path() / "out.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Ran chart = RunLumo({"chart", c.file, "-o", out.string()}, dir.path() / "data");
        EXPECT_EQ(chart.code, 2);
        EXPECT_THAT(chart.err, HasSubstr(c.file + ": "));
        EXPECT_THAT(chart.err, HasSubstr(c.reason));
        EXPECT_FALSE(std::filesystem::exists(out));
        const Ran run = RunLumo({"simulate", "--audio", c.file}, dir.path() / "data");
        EXPECT_EQ(run.code, 2);
        EXPECT_THAT(run.err, HasSubstr(c.reason));
    }
    EXPECT_EQ(RunLumo({"chart", write("a.wav", "x"), "--style", "wild"}, dir.path() / "data").code, 2);
}

}  // namespace
}  // namespace lumo::app
