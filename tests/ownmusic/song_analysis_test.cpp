#include "ownmusic/song_analysis.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/temp_folder.h"
#include "ownmusic/song_audio.h"
#include "ownmusic/song_fixtures.h"

namespace lumo::ownmusic {
namespace {

using ::testing::HasSubstr;

// Tempo within 1 % and the beats where they were written, whatever the file's format, rate and
// channels: the decoder's resampling and mixing must not move a beat.
TEST(SongAnalysis, FindsTheTempoAndBeatsOfClickTracksInEveryFormat) {
    storage_test::TempFolder dir;
    struct Case {
        double bpm;
        int rate, channels, format;
        const char* file;
    };
    const std::vector<Case> cases = {
        {72.0, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "a.wav"},
        {100.0, 48000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "b.flac"},
        {128.0, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "c.wav"},
        {150.0, 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "d.ogg"},
        {174.0, 32000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "e.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const test::Fixture f = test::ClickTrack(c.bpm, 24.0, c.rate);
        const auto path = dir.path() / c.file;
        test::WriteAudio(path, f.mono, c.rate, c.channels, c.format);
        const SongAudio audio = DecodeSong(path);
        EXPECT_NEAR(audio.seconds, 24.0, 0.05);
        const SongAnalysis a = AnalyseSong(audio.mono, path.string());
        EXPECT_NEAR(a.bpm, c.bpm, c.bpm * 0.01);
        EXPECT_GE(test::BeatFMeasure(a.beats, f.beats), 0.9);
        // The louder click opens the bar.
        ASSERT_FALSE(a.downbeats.empty());
        EXPECT_NEAR(std::fmod(a.downbeats.front() - f.beats.front() + 0.1, 4.0 * 60.0 / c.bpm), 0.1, 0.07);
    }
}

// A kick on every beat with hi-hats between: the beat, not the eighths or the half notes.
TEST(SongAnalysis, PicksTheBeatOfAFourToTheFloorGrooveNotHalfOrDouble) {
    for (double bpm : {96.0, 124.0, 140.0}) {
        SCOPED_TRACE(bpm);
        const test::Fixture f = test::FourOnTheFloor(bpm, 40.0, 22050);
        const SongAnalysis a = AnalyseSong(f.mono, "groove");
        EXPECT_NEAR(a.bpm, bpm, bpm * 0.01);
        EXPECT_GE(test::BeatFMeasure(a.beats, f.beats), 0.9);
        // Louder second half: a section starts near the middle.
        EXPECT_GE(a.sections.size(), 2u);
        // Held bass notes ring on past a beat.
        EXPECT_TRUE(std::any_of(a.onsets.begin(), a.onsets.end(), [&](const Onset& o) { return o.sustain >= 60.0 / bpm; }));
    }
}

// A backbeat at any tempo is counted in its quarter notes: neither a fast one at half its tempo
// (the snare taken for the off-beat) nor a moderate one at double (its hi-hats taken for beats).
TEST(SongAnalysis, CountsABackbeatInQuarterNotesAtAnyTempo) {
    for (double bpm : {92.0, 118.0, 176.0, 204.0}) {
        SCOPED_TRACE(bpm);
        const test::Fixture f = test::Backbeat(bpm, 30.0, 22050);
        const SongAnalysis a = AnalyseSong(f.mono, "backbeat");
        EXPECT_NEAR(a.bpm, bpm, bpm * 0.01);
        EXPECT_GE(test::BeatFMeasure(a.beats, f.beats), 0.9);
    }
}

TEST(SongAnalysis, SilenceAndNoiseHaveNoBeat) {
    std::vector<float> silence(22050 * 20, 0.0f);
    EXPECT_THAT([&] { AnalyseSong(silence, "quiet.wav"); },
                ::testing::ThrowsMessage<SongInputError>(HasSubstr("quiet.wav: no beat found")));
    test::Noise noise;
    std::vector<float> hiss(22050 * 20);
    for (float& s : hiss) s = 0.3f * noise.Next();
    EXPECT_THAT([&] { AnalyseSong(hiss, "hiss.wav"); },
                ::testing::ThrowsMessage<SongInputError>(HasSubstr("hiss.wav: no beat found")));
}

// Files that cannot become a song are refused naming the file and what is wrong with it.
TEST(SongAudio, BadFilesAreRefusedNamingTheFileAndTheReason) {
    storage_test::TempFolder dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        return dir.path() / name;
    };
    const test::Fixture f = test::ClickTrack(120.0, 12.0, 22050);
    test::WriteAudio(dir.path() / "whole.flac", f.mono, 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::string whole;
    {
        std::ifstream in(dir.path() / "whole.flac", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Twenty-one minutes of silence is small as FLAC.
    test::WriteAudio(dir.path() / "long.flac", std::vector<float>(8000 * 60 * 21, 0.0f), 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    struct Case {
        std::filesystem::path file;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {write("empty.mp3", ""), "the file is empty"},
        {write("text.mp3", "this is not a song, only some words in a file\n"), "not audio this game can decode"},
        // (A WAV cut short is read as far as it goes: streaming writers leave its sizes unpatched.)
        {write("cut.flac", whole.substr(0, whole.size() / 2)), "truncated"},
        {write("fake.flac", "fLaC but nothing after"), "not audio this game can decode"},
        {dir.path() / "long.flac", "songs of more than 20 minutes are refused"},
        {dir.path() / "missing.ogg", "no such file"},
        {dir.path(), "not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        try {
            DecodeSong(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const SongInputError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.file.string() + ": "));
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
    }
}

// Any name a player's file may have: the song is named from its tags or its file name as is.
TEST(SongAudio, FileNamesInAnyScriptDecodeAndNameTheSong) {
    storage_test::TempFolder dir;
    const test::Fixture f = test::ClickTrack(110.0, 12.0, 22050);
    for (const std::string name : {"Ünïcødé – 日本語の歌 🎵.wav", "space and 'quotes' \"x\".flac", "-dash.wav"}) {
        SCOPED_TRACE(name);
        const auto path = dir.path() / name;
        test::WriteAudio(path, f.mono, 22050, 1,
                         path.extension() == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const SongAudio audio = DecodeSong(path);
        EXPECT_EQ(audio.tags.title, path.stem().string());
        EXPECT_NEAR(AnalyseSong(audio.mono, name).bpm, 110.0, 1.1);
    }
}

// Fed a chunk at a time or whole, the analysis samples are the same, and as many as the rate says.
TEST(SongAudio, AnalysisSamplesDoNotDependOnHowTheFileIsCutIntoChunks) {
    test::Noise noise;
    for (const auto& [rate, channels] : std::vector<std::pair<int, int>>{{44100, 2}, {48000, 1}, {22050, 2}, {11025, 1}, {8000, 2}}) {
        SCOPED_TRACE(rate);
        std::vector<float> pcm(static_cast<std::size_t>(rate) * 3 * static_cast<std::size_t>(channels) + 7 * static_cast<std::size_t>(channels));
        for (float& s : pcm) s = noise.Next();
        const std::vector<float> whole = ToAnalysisMono(pcm, channels, rate);
        const std::size_t frames = pcm.size() / static_cast<std::size_t>(channels);
        EXPECT_EQ(whole.size(), static_cast<std::size_t>(std::floor(static_cast<double>(frames) * kAnalysisRate / rate)));
        AnalysisResampler chunked(channels, rate);
        for (std::size_t at = 0; at < frames;) {
            const std::size_t n = std::min<std::size_t>(frames - at, 1 + (at * 7919) % 4097);
            chunked.Push(pcm.data() + at * static_cast<std::size_t>(channels), n);
            at += n;
        }
        EXPECT_EQ(chunked.Finish(), whole);
    }
}

}  // namespace
}  // namespace lumo::ownmusic
