#include "ownmusic/song_import.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/image/texture.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/temp_folder.h"
#include "music/own_library.h"
#include "ownmusic/song_cover.h"
#include "ownmusic/song_fixtures.h"
#include "ownmusic/song_maker.h"

namespace lumo::ownmusic {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using storage_test::ReadAll;

class SongImportTest : public ::testing::Test {
protected:
    void SetUp() override { engine::DataFolder::SetOverride(dir_.path() / "data"); }
    void TearDown() override { engine::DataFolder::ClearOverride(); }

    // A short metronome: enough for a beat, quick to analyse.
    fs::path Clicks(const std::string& name, double bpm = 120.0, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
        const auto f = test::ClickTrack(bpm, 12.0, 22050);
        const fs::path path = dir_.path() / name;
        test::WriteAudio(path, f.mono, f.rate, 1, format);
        return path;
    }
    storage_test::TempFolder dir_;
};

// The first import decodes and analyses and writes the audio, the three charts (the bytes `lumo
// chart` writes) and a made cover; a second import of the same bytes, under any name, only
// hashes them: nothing is analysed and the song is the same one.
TEST_F(SongImportTest, ASecondImportOrARenamedCopyIsTheSameSongAndAnalysesNothing) {
    const fs::path file = Clicks("clicks.wav");
    std::string id;
    {
        LibraryImport library;
        const std::size_t before = LibraryImport::analyses();
        const ImportOutcome first = library.Import(file, {}, std::nullopt);
        EXPECT_TRUE(first.added);
        EXPECT_TRUE(first.analysed);
        EXPECT_EQ(LibraryImport::analyses(), before + 1);
        id = first.song.id;
        EXPECT_EQ(id, OwnSongId(file));
        EXPECT_TRUE(OwnLibrary::IsOwnSongId(id));
        EXPECT_EQ(first.song.title, "clicks");
        EXPECT_NEAR(first.song.seconds, 12.0, 0.01);
        EXPECT_THAT(first.song.styles, ElementsAre("easy", "normal", "hard"));
        EXPECT_EQ(first.song.style, "normal");
        EXPECT_EQ(first.song.audio, "wav");
        EXPECT_TRUE(first.song.coverMade);
        EXPECT_EQ(ReadAll(OwnLibrary::AudioPath(id, "wav")), ReadAll(file));
        for (const char* style : {"easy", "normal", "hard"})
            EXPECT_EQ(ReadAll(OwnLibrary::ChartPath(id, style)), MakeChartFromFile(file, style).text) << style;
        const std::string cover = ReadAll(OwnLibrary::CoverPath(id, "jpg"));
        EXPECT_EQ(cover, [&] {
            const auto jpeg = CoverJpeg(CoverSeed(id), kOwnCoverSize);
            return std::string(jpeg.begin(), jpeg.end());
        }()) << "the made cover follows from the identifier alone";
        library.Save();
    }
    // A renamed copy with a name in any script, in a later import.
    const fs::path renamed = dir_.path() / "Lied – ♪ 日本語.wav";
    fs::copy_file(file, renamed);
    LibraryImport library;
    const std::size_t before = LibraryImport::analyses();
    for (const fs::path& again : {file, renamed}) {
        const ImportOutcome o = library.Import(again, {}, std::nullopt);
        EXPECT_FALSE(o.analysed) << again;
        EXPECT_FALSE(o.added) << again;
        EXPECT_EQ(o.song.id, id);
        EXPECT_EQ(o.song.source, "clicks.wav") << "the song keeps the name it came in with";
    }
    EXPECT_EQ(LibraryImport::analyses(), before) << "cached: nothing decoded or analysed";
    ASSERT_EQ(library.Songs().size(), 1u);
    for (const auto& entry : fs::directory_iterator(OwnLibrary::Folder()))
        EXPECT_EQ(entry.path().filename().string().find("日本"), std::string::npos) << "no outside name becomes a path";
}

// With a style, only that chart is made and the song plays in it; a later import without one
// makes the two missing charts and keeps the style the song plays in.
TEST_F(SongImportTest, AStyleMakesOnlyItsChartAndTheRestCanFollow) {
    const fs::path file = Clicks("clicks.flac", 100.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    LibraryImport library;
    const ImportOutcome easy = library.Import(file, {"easy"}, std::string("easy"));
    EXPECT_THAT(easy.song.styles, ElementsAre("easy"));
    EXPECT_EQ(easy.song.style, "easy");
    EXPECT_EQ(easy.song.audio, "flac");
    EXPECT_FALSE(fs::exists(OwnLibrary::ChartPath(easy.song.id, "normal")));
    EXPECT_FALSE(library.Import(file, {"easy"}, std::nullopt).analysed);
    const ImportOutcome all = library.Import(file, {}, std::nullopt);
    EXPECT_TRUE(all.analysed);
    EXPECT_THAT(all.made, ElementsAre("normal", "hard"));
    EXPECT_THAT(all.song.styles, ElementsAre("easy", "normal", "hard"));
    EXPECT_EQ(all.song.style, "easy");
    // A chart gone from the folder is made again rather than trusted from the index.
    fs::remove(OwnLibrary::ChartPath(all.song.id, "hard"));
    const ImportOutcome again = library.Import(file, {}, std::nullopt);
    EXPECT_TRUE(again.analysed);
    EXPECT_TRUE(fs::exists(OwnLibrary::ChartPath(all.song.id, "hard")));
}

// Charts cached by an older chart maker (or by an index that did not say) are all made again on
// the next import, even a style not asked for, so a better analysis reaches songs already there.
TEST_F(SongImportTest, ChartsOfAnOlderMakerAreMadeAgain) {
    const fs::path file = Clicks("clicks.wav");
    std::string id;
    {
        LibraryImport library;
        id = library.Import(file, {"easy", "hard"}, std::nullopt).song.id;
        library.Save();
    }
    EXPECT_EQ(OwnLibrary::Load().songs.at(0).chartMaker, kChartMakerVersion);
    std::vector<OwnSong> songs = OwnLibrary::Load().songs;
    songs.at(0).chartMaker = kChartMakerVersion - 1;
    OwnLibrary::Save(songs);
    engine::WriteFileAtomic(OwnLibrary::ChartPath(id, "hard"), "an old chart");

    LibraryImport library;
    const ImportOutcome again = library.Import(file, {"easy"}, std::nullopt);
    EXPECT_TRUE(again.analysed);
    EXPECT_THAT(again.made, ElementsAre("easy", "hard"));
    EXPECT_EQ(again.song.chartMaker, kChartMakerVersion);
    EXPECT_EQ(ReadAll(OwnLibrary::ChartPath(id, "hard")), MakeChartFromFile(file, "hard").text);
    EXPECT_FALSE(library.Import(file, {"easy"}, std::nullopt).analysed) << "current now";

    // An index written before the field existed reads as an unknown maker.
    std::string text = OwnLibrary::Format(library.Songs());
    const auto at = text.find("\"chartMaker\"");
    ASSERT_NE(at, std::string::npos);
    text.erase(text.rfind(',', at), text.find('\n', at) - text.rfind(',', at));
    EXPECT_EQ(OwnLibrary::Parse(text).at(0).chartMaker, 0) << text;
}

// The same audio twice in one import on several threads: imported once, found by the other.
TEST_F(SongImportTest, TheSameAudioOnTwoThreadsIsImportedOnce) {
    const fs::path a = Clicks("a.wav");
    const fs::path b = dir_.path() / "b.wav";
    fs::copy_file(a, b);
    LibraryImport library;
    ImportOutcome oa, ob;
    std::thread t([&] { oa = library.Import(a, {"hard"}, std::nullopt); });
    ob = library.Import(b, {"hard"}, std::nullopt);
    t.join();
    EXPECT_EQ(oa.song.id, ob.song.id);
    EXPECT_NE(oa.analysed, ob.analysed) << "one analysed it, the other found it";
    EXPECT_EQ(library.Songs().size(), 1u);
}

// A file that cannot become a chart writes nothing to the library.
TEST_F(SongImportTest, BadInputWritesNothing) {
    std::ofstream(dir_.path() / "words.mp3") << "no music here\n";
    std::ofstream(dir_.path() / "empty.wav");
    test::WriteAudio(dir_.path() / "silence.wav", std::vector<float>(22050 * 12, 0.0f), 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    LibraryImport library;
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"words.mp3", "not audio this game can decode"}, {"empty.wav", "the file is empty"},
             {"silence.wav", "no beat found"}, {"missing.ogg", "no such file"}}) {
        const fs::path file = dir_.path() / name;
        try {
            library.Import(file, {}, std::nullopt);
            ADD_FAILURE() << name << " was imported";
        } catch (const SongInputError& e) {
            EXPECT_THAT(e.what(), HasSubstr(file.string() + ": " + reason));
        }
    }
    library.Save();
    for (const auto& entry : fs::directory_iterator(OwnLibrary::Folder()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::AnyOf(".lock", "library.json")) << "nothing of a bad file";
    EXPECT_TRUE(library.Songs().empty());
}

// An index that cannot be read is kept aside whole, says where, and the library starts over;
// the files of its songs stay, so importing again is quick.
TEST_F(SongImportTest, ADamagedIndexIsKeptAsideAndNothingIsLost) {
    const fs::path file = Clicks("clicks.wav");
    std::string id;
    {
        LibraryImport library;
        id = library.Import(file, {"normal"}, std::nullopt).song.id;
        library.Save();
    }
    const std::string good = ReadAll(OwnLibrary::IndexPath());
    std::string traversal = good;
    traversal.replace(traversal.find(id), id.size(), "../../evil");
    std::string wrongType = good;
    wrongType.replace(wrongType.find("\"coverMade\": true"), 17, "\"coverMade\": \"yes\"");
    for (const std::string& damaged : {std::string("{\"version\": 1, \"songs\": [tr"), traversal, wrongType,
                                       std::string("[]"), std::string("{\"version\": 2, \"songs\": []}")}) {
        SCOPED_TRACE(damaged.substr(0, 40));
        storage_test::WriteRaw(OwnLibrary::IndexPath(), damaged);
        LibraryImport library;
        EXPECT_THAT(library.indexProblem(), HasSubstr("the library index " + OwnLibrary::IndexPath().string() + " is damaged ("));
        EXPECT_THAT(library.indexProblem(), HasSubstr("it is kept as library.json.unreadable-"));
        EXPECT_TRUE(library.Songs().empty());
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(OwnLibrary::Folder()))
            if (entry.path().filename().string().starts_with("library.json.unreadable-")) aside.push_back(entry.path());
        bool kept = false;
        for (const auto& p : aside) kept = kept || ReadAll(p) == damaged;
        EXPECT_TRUE(kept) << "the damaged text, byte for byte";
        EXPECT_FALSE(fs::exists(OwnLibrary::IndexPath()));
        EXPECT_TRUE(fs::exists(OwnLibrary::AudioPath(id, "wav")));
        const std::size_t before = LibraryImport::analyses();
        EXPECT_EQ(library.Import(file, {"normal"}, std::nullopt).song.id, id);
        EXPECT_EQ(LibraryImport::analyses(), before) << "its chart was still there";
        library.Save();
        // Entered again as it was, but with charts of a maker it can no longer tell: the next
        // import makes them again.
        std::string recovered = good;
        const std::string maker = "\"chartMaker\": " + std::to_string(kChartMakerVersion);
        recovered.replace(recovered.find(maker), maker.size(), "\"chartMaker\": 0");
        EXPECT_EQ(ReadAll(OwnLibrary::IndexPath()), recovered);
    }
}

// Remove takes the song's files and entry; the others stay.
TEST_F(SongImportTest, RemoveTakesTheSongsFilesAndEntry) {
    LibraryImport library;
    const OwnSong a = library.Import(Clicks("a.wav", 120.0), {}, std::nullopt).song;
    const OwnSong b = library.Import(Clicks("b.wav", 96.0), {"easy"}, std::nullopt).song;
    EXPECT_TRUE(library.Remove(a.id));
    EXPECT_FALSE(library.Remove(a.id));
    for (const char* style : {"easy", "normal", "hard"}) EXPECT_FALSE(fs::exists(OwnLibrary::ChartPath(a.id, style)));
    EXPECT_FALSE(fs::exists(OwnLibrary::AudioPath(a.id, "wav")));
    EXPECT_FALSE(fs::exists(OwnLibrary::CoverPath(a.id, "jpg")));
    ASSERT_EQ(library.Songs().size(), 1u);
    EXPECT_EQ(library.Songs()[0].id, b.id);
    EXPECT_TRUE(fs::exists(OwnLibrary::ChartPath(b.id, "easy")));
}

// A file's own picture is its cover, kept as it is; one that does not decode gets a made cover.
TEST_F(SongImportTest, AnEmbeddedPictureIsTheCoverUnlessItIsBroken) {
    const fs::path png = dir_.path() / "art.png";
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 200);
    engine::Texture("art", 8, 8, rgba).WritePng(png.string());
    const std::string picture = ReadAll(png);
    const auto withPicture = [&](const std::string& name, double bpm, const std::string& bytes) {
        const fs::path file = Clicks(name, bpm, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        TagLib::FLAC::File flac(file.c_str());
        auto* pic = new TagLib::FLAC::Picture;
        pic->setType(TagLib::FLAC::Picture::FrontCover);
        pic->setMimeType("image/png");
        pic->setData(TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size())));
        flac.addPicture(pic);
        flac.save();
        return file;
    };
    LibraryImport library;
    const OwnSong kept = library.Import(withPicture("art.flac", 110.0, picture), {"easy"}, std::nullopt).song;
    EXPECT_FALSE(kept.coverMade);
    EXPECT_EQ(kept.cover, "png");
    EXPECT_EQ(ReadAll(OwnLibrary::CoverPath(kept.id, "png")), picture);

    std::string broken = picture.substr(0, 20);
    const OwnSong made = library.Import(withPicture("broken.flac", 90.0, broken), {"easy"}, std::nullopt).song;
    EXPECT_TRUE(made.coverMade);
    EXPECT_EQ(made.cover, "jpg");
    const std::string jpeg = ReadAll(OwnLibrary::CoverPath(made.id, "jpg"));
    EXPECT_NO_THROW(engine::Texture::Decode(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), "c", "made cover"));
}

// Made covers: the same seed always the same picture, another seed another one.
TEST(SongCover, TheSameSeedDrawsTheSamePicture) {
    EXPECT_EQ(DrawCover(7, 48), DrawCover(7, 48));
    EXPECT_NE(DrawCover(7, 48), DrawCover(8, 48));
    EXPECT_NE(CoverSeed("own_0000000000000001"), CoverSeed("own_0000000000000002"));
    EXPECT_EQ(DrawCover(7, 48).size(), 48u * 48u * 3u);
    EXPECT_THROW(DrawCover(7, 0), std::invalid_argument);
}

}  // namespace
}  // namespace lumo::ownmusic
