#include "app/import_command.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/bots/bot.h"
#include "app/cli.h"
#include "app/run_lumo.h"
#include "app/simulation.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/music_manager.h"
#include "music/own_library.h"
#include "music/song_catalog.h"
#include "ownmusic/song_fixtures.h"
#include "ownmusic/song_maker.h"
#include "persistence/storage_util.h"
#include "shared/game_config.h"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using test_cli::Ran;
using test_cli::RunLumo;

fs::path Clicks(const fs::path& path, double bpm) {
    const auto f = ownmusic::test::ClickTrack(bpm, 12.0, 22050);
    ownmusic::test::WriteAudio(path, f.mono, f.rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return path;
}

// A folder as players keep them: a song, a damaged one, a song in a subfolder under a name in
// any script, pictures and notes, an empty file and a link out of the folder. Every file gets a
// line saying what became of it; the good songs are imported, the bad input makes the exit 2.
TEST(ImportCommand, AFolderImportsItsSongsAndReportsEachFileItSkipped) {
    storage_test::TempFolder dir;
    const fs::path folder = dir.path() / "Music";
    fs::create_directories(folder / "Ordner ♪");
    Clicks(folder / "one.wav", 120.0);
    Clicks(folder / "Ordner ♪" / "Größe – 日本.wav", 96.0);
    ownmusic::test::Noise noise;
    std::vector<float> hiss(22050 * 12);
    for (float& s : hiss) s = 0.2f * noise.Next();
    ownmusic::test::WriteAudio(folder / "hiss.wav", hiss, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ofstream(folder / "notes.txt") << "the track list\n";
    std::ofstream(folder / "fake.mp3") << "no music here\n";
    std::ofstream(folder / "empty.flac");
    fs::create_symlink(dir.path() / "outside.wav", folder / "link.wav");
    Clicks(dir.path() / "outside.wav", 140.0);

    const fs::path data = dir.path() / "data";
    const Ran ran = RunLumo({"import", folder.string(), "--jobs", "3"}, data);
    EXPECT_EQ(ran.code, 2) << ran.out << ran.err;
    const std::string& out = ran.out;
    EXPECT_THAT(out, HasSubstr("imported  " + ownmusic::OwnSongId(folder / "one.wav") + "  one  (0:12, easy,normal,hard)"));
    EXPECT_THAT(out, HasSubstr("imported  " + ownmusic::OwnSongId(folder / "Ordner ♪" / "Größe – 日本.wav") + "  Größe – 日本"));
    EXPECT_THAT(out, HasSubstr("skipped   " + (folder / "hiss.wav").string() + ": no beat found"));
    EXPECT_THAT(out, HasSubstr("skipped   " + (folder / "notes.txt").string() + ": not audio\n"));
    EXPECT_THAT(out, HasSubstr("skipped   " + (folder / "fake.mp3").string() + ": not audio this game can decode"));
    EXPECT_THAT(out, HasSubstr("skipped   " + (folder / "empty.flac").string() + ": the file is empty"));
    EXPECT_THAT(out, HasSubstr("skipped   " + (folder / "link.wav").string() + ": a symbolic link, not followed"));
    EXPECT_THAT(out, HasSubstr("2 imported, 0 already in the library, 5 skipped (1 not audio)"));
    EXPECT_THAT(out, Not(HasSubstr(ownmusic::OwnSongId(dir.path() / "outside.wav"))));

    // Only a file that is no audio in a folder is passed over without making the exit 2.
    const Ran clean = RunLumo({"import", (folder / "one.wav").string(), (folder / "notes.txt").string()}, data);
    EXPECT_EQ(clean.code, 2) << "a file named on its own that is no audio is bad input";
    fs::remove(folder / "hiss.wav");
    fs::remove(folder / "fake.mp3");
    fs::remove(folder / "empty.flac");
    fs::remove(folder / "link.wav");
    const Ran again = RunLumo({"import", folder.string()}, data);
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_THAT(again.out, HasSubstr("0 imported, 2 already in the library, 1 skipped (1 not audio)"));
    EXPECT_THAT(again.out, HasSubstr("already in the library, nothing analysed"));
}

// --list shows each song's identifier, length, styles and names; --remove takes one out, and
// an identifier the library does not hold (or could never hold) is refused with exit 2.
TEST(ImportCommand, ListAndRemove) {
    storage_test::TempFolder dir;
    const fs::path data = dir.path() / "data";
    EXPECT_EQ(RunLumo({"import", "--list"}, data).out, "the library is empty\n");
    const fs::path a = Clicks(dir.path() / "a.wav", 120.0), b = Clicks(dir.path() / "b.wav", 100.0);
    ASSERT_EQ(RunLumo({"import", a.string(), b.string(), "--style", "easy"}, data).code, 0);
    const std::string idA = ownmusic::OwnSongId(a), idB = ownmusic::OwnSongId(b);
    const Ran list = RunLumo({"import", "--list"}, data);
    EXPECT_EQ(list.code, 0);
    EXPECT_THAT(list.out, HasSubstr(idA + "    0:12  easy               a\n"));
    EXPECT_THAT(list.out, HasSubstr(idB + "    0:12  easy               b\n"));

    const Ran removed = RunLumo({"import", "--remove", idA}, data);
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_THAT(removed.out, HasSubstr("removed " + idA + " (a)"));
    engine::DataFolder::SetOverride(data);
    EXPECT_FALSE(fs::exists(OwnLibrary::ChartPath(idA, "easy")));
    EXPECT_FALSE(fs::exists(OwnLibrary::AudioPath(idA, "wav")));
    engine::DataFolder::ClearOverride();
    EXPECT_THAT(RunLumo({"import", "--list"}, data).out, Not(HasSubstr(idA)));
    for (const std::string& id : {idA, std::string("../../etc/passwd"), std::string("own_zz")}) {
        const Ran refused = RunLumo({"import", "--remove", id}, data);
        EXPECT_EQ(refused.code, 2) << id;
        EXPECT_THAT(refused.err, HasSubstr(id)) << id;
    }
    EXPECT_THAT(RunLumo({"import", "--list"}, data).out, HasSubstr(idB));

    // A damaged index: said, kept aside, exit 2; nothing else is touched.
    engine::DataFolder::SetOverride(data);
    const fs::path index = OwnLibrary::IndexPath();
    engine::DataFolder::ClearOverride();
    storage_test::WriteRaw(index, "{\"version\": 1, \"songs\": [");
    const Ran damaged = RunLumo({"import", "--list"}, data);
    EXPECT_EQ(damaged.code, 2);
    EXPECT_THAT(damaged.err, HasSubstr("is damaged (not JSON"));
    EXPECT_THAT(damaged.err, HasSubstr("kept as library.json.unreadable-"));
}

// The library joins the catalogue: an imported song is on the all and "mine" lists as a free
// song with its title, plays from its stored audio and cached chart, keeps its progress like
// any song, and a chart made on the spot of the same file plays as that same song.
TEST(ImportCommand, AnImportedSongJoinsTheCatalogueAndKeepsItsProgress) {
    storage_test::TempFolder dir;
    const fs::path data = dir.path() / "data";
    const fs::path file = Clicks(dir.path() / "Mein Lied ♪.wav", 120.0);
    ASSERT_EQ(RunLumo({"import", file.string()}, data).code, 0);
    const std::string id = ownmusic::OwnSongId(file);

    const Ran played = RunLumo({"simulate", "--song", id, "--seed", "3", "--json"}, data);
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(played.last["tilesMissed"], 0);
    EXPECT_EQ(played.last["finished"], true);
    EXPECT_EQ(played.last["progress"]["isFinish"], true);

    engine::DataFolder::SetOverride(data);
    {
        Simulation sim({.timeout = 20.0});
        sim.StartUp();
        SongCatalog& catalog = SongCatalog::Instance();
        EXPECT_THAT(catalog.GetMusicTableByName(MusicTableName::allMusicTable), Contains(id));
        EXPECT_THAT(catalog.GetMusicTableByName(MusicTableName::myMusicTable), Contains(id));
        EXPECT_THAT(catalog.GetMusicTableByName(MusicTableName::hotMusicTable), Not(Contains(id)));
        const SongInfo info = catalog.GetMusicItemById(id);
        EXPECT_EQ(info.musicName, "Mein Lied ♪");
        EXPECT_EQ(info.unlockCost, 0);
        EXPECT_EQ(info.style, "normal");
        const SongProgress progress = catalog.GetMusicData(id);
        EXPECT_TRUE(progress.isUnlock);
        EXPECT_TRUE(progress.isFinish);
        EXPECT_EQ(progress.bestScore, played.last["score"].get<int>());
        EXPECT_EQ(progress.starNum, played.last["stars"].get<int>());
        EXPECT_TRUE(catalog.CheckMusicExist(id));
        // The bundled songs are all still there, under their own identifiers.
        for (const char* demo : {"demo01", "demo06"})
            EXPECT_THAT(catalog.GetMusicTableByName(MusicTableName::allMusicTable), Contains(demo));
    }
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();

    // The same file made into a chart on the spot: the same song, no clash.
    const Ran made = RunLumo({"simulate", "--audio", file.string(), "--style", "easy", "--json"}, data);
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(made.last["song"], id);
    EXPECT_EQ(made.last["progress"]["bestScore"], played.last["score"]) << "its best score stays";
}

}  // namespace
}  // namespace lumo::app
