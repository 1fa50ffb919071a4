#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include <unistd.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_error.h"
#include "engine/audio/encoded_audio.h"
#include "engine/audio/test_wav.h"
#include "test_support.h"

namespace {

using engine::AudioClip;
using engine::AudioError;
using engine::EncodedAudio;
using engine::kAudioSampleRate;
using engine::test::MakeWav;
namespace fs = std::filesystem;

const fs::path kMp3 = fs::path(LUMO_FIXTURES) / "audio" / "sine_440hz_1s.mp3";  // lame -b 64 -m m, 22050 Hz mono, 0.5 amplitude

TEST(AudioClipTest, WavStereo16BitIsReadSampleForSample) {
    std::vector<float> s;
    for (int i = 0; i < 441; ++i) s.insert(s.end(), {i / 441.0f, -i / 441.0f});
    auto clip = AudioClip::FromWav(MakeWav(s, 2, kAudioSampleRate, false), "click");
    EXPECT_EQ(clip->name(), "click");
    ASSERT_EQ(clip->frames(), 441);
    EXPECT_NEAR(clip->length(), 0.01f, 1e-6);
    std::vector<float> out(2 * 443);
    clip->ReadFrames(439, 4, out.data());  // runs past the end: silence there
    EXPECT_NEAR(out[0], 439 / 441.0f, 1e-4);
    EXPECT_NEAR(out[1], -439 / 441.0f, 1e-4);
    EXPECT_NEAR(out[2], 440 / 441.0f, 1e-4);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
}

TEST(AudioClipTest, WavMonoFloatAtAnotherRateIsResampledToTheMixer) {
    // 22050 Hz mono ramp: each output frame lies halfway or on a source frame.
    std::vector<float> s;
    for (int i = 0; i < 2205; ++i) s.push_back(i / 2205.0f);
    auto clip = AudioClip::FromWav(MakeWav(s, 1, 22050, true), "ramp");
    ASSERT_EQ(clip->frames(), 4410);
    EXPECT_NEAR(clip->length(), 0.1f, 1e-6);
    std::vector<float> out(4);
    clip->ReadFrames(201, 2, out.data());
    EXPECT_FLOAT_EQ(out[0], 100.5f / 2205.0f);  // between source frames 100 and 101
    EXPECT_FLOAT_EQ(out[1], out[0]);            // mono on both sides
    EXPECT_FLOAT_EQ(out[2], 101.0f / 2205.0f);
}

double Rms(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += double(x) * x;
    return std::sqrt(sum / double(v.size()));
}

TEST(AudioClipTest, Mp3DecodesWholeToTheRightLengthAndLevel) {
    auto clip = AudioClip::Load(kMp3, "", AudioClip::LoadMode::Decompress);
    EXPECT_EQ(clip->name(), "sine_440hz_1s");
    EXPECT_FALSE(clip->streamed());
    EXPECT_NEAR(clip->length(), 1.0f, 1152.0f / 22050.0f) << "within one MPEG frame";
    std::vector<float> mid(2 * 4410);
    clip->ReadFrames(22050, 4410, mid.data());
    EXPECT_NEAR(Rms(mid), 0.5 / std::sqrt(2.0), 0.03);

    // The same bytes from memory.
    std::ifstream in(kMp3, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto fromMemory = AudioClip::FromBytes(bytes, "song");
    EXPECT_EQ(fromMemory->frames(), clip->frames());
}

TEST(AudioClipTest, StreamedMp3ReadsTheSameSamplesAsWholeDecoding) {
    auto whole = AudioClip::Load(kMp3, "w", AudioClip::LoadMode::Decompress);
    auto streamed = AudioClip::Load(kMp3, "s", AudioClip::LoadMode::Stream);
    ASSERT_TRUE(streamed->streamed());
    ASSERT_EQ(streamed->frames(), whole->frames());
    // Across chunk boundaries, out of order, as a seek would.
    for (std::int64_t first : {30000, 0, 16380, 40000}) {
        std::vector<float> a(2 * 1000), b(2 * 1000);
        whole->ReadFrames(first, 1000, a.data());
        streamed->ReadFrames(first, 1000, b.data());
        double worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, double(std::abs(a[i] - b[i])));
        EXPECT_LT(worst, 1e-3) << "from frame " << first;
    }
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The largest difference between two clips over frames [first, first + count).
double WorstDifference(const AudioClip& a, const AudioClip& b, std::int64_t first, int count) {
    std::vector<float> x(2 * static_cast<std::size_t>(count)), y(x.size());
    a.ReadFrames(first, count, x.data());
    b.ReadFrames(first, count, y.data());
    double worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, double(std::abs(x[i] - y[i])));
    return worst;
}

// A second of a 330 Hz sine on the left and a falling ramp on the right.
std::vector<float> TestSignal(int channels, int rate) {
    std::vector<float> s;
    for (int i = 0; i < rate; ++i) {
        s.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 330.0 * i / rate)));
        if (channels == 2) s.push_back(1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(rate));
    }
    return s;
}

// Streaming from the encoded bytes gives the length and samples whole decoding gives, read in any
// order (as seeks and loops do), across the decoder's chunks and past either end.
TEST(AudioClipTest, StreamedFromBytesReadsWhatWholeDecodingReads) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        double tolerance;
    } cases[] = {
        {"MP3, 22050 Hz mono", ReadFile(kMp3), 1e-3},
        {"WAV float, 44100 Hz stereo", MakeWav(TestSignal(2, kAudioSampleRate), 2, kAudioSampleRate, true), 0.0},
        {"WAV 16-bit, 22050 Hz mono", MakeWav(TestSignal(1, 22050), 1, 22050, false), 1e-6},
        {"WAV 16-bit, 48000 Hz stereo", MakeWav(TestSignal(2, 48000), 2, 48000, false), 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto whole = AudioClip::FromBytes(c.bytes, "whole");
        auto streamed = AudioClip::Stream(EncodedAudio::FromMemory(c.bytes, "song"), "song");
        ASSERT_TRUE(streamed->streamed());
        EXPECT_FALSE(whole->streamed());
        EXPECT_EQ(streamed->name(), "song");
        ASSERT_EQ(streamed->frames(), whole->frames());
        const std::int64_t end = whole->frames();
        for (std::int64_t first : {std::int64_t{30000}, std::int64_t{0}, std::int64_t{16380}, end - 500, std::int64_t{-300},
                                   std::int64_t{16384 * 2 - 1}, std::int64_t{5}})
            EXPECT_LE(WorstDifference(*whole, *streamed, first, 1000), c.tolerance) << "from frame " << first;
        std::vector<float> after(2 * 10, 1.0f);
        streamed->ReadFrames(end, 10, after.data());
        EXPECT_EQ(*std::max_element(after.begin(), after.end()), 0.0f) << "silence after the end";
    }
}

// Bytes that stop part-way, as a download cut short or a writer that never patched its sizes,
// stream what they hold: as long as the sound that is there, and sound up to their end.
TEST(AudioClipTest, TruncatedBytesStreamWhatTheyHold) {
    const auto fullWav = MakeWav(TestSignal(2, kAudioSampleRate), 2, kAudioSampleRate, false);
    auto cutWav = fullWav;
    cutWav.resize(cutWav.size() - 4 * 10000 - 1);  // 10000 frames and a byte short of what its header says
    auto wholeWav = AudioClip::FromBytes(cutWav, "whole");
    auto streamedWav = AudioClip::Stream(EncodedAudio::FromMemory(cutWav, "cut"), "cut");
    EXPECT_EQ(streamedWav->frames(), kAudioSampleRate - 10001);
    ASSERT_EQ(wholeWav->frames(), streamedWav->frames());
    EXPECT_EQ(WorstDifference(*wholeWav, *streamedWav, streamedWav->frames() - 1200, 1400), 0.0);

    // Cut mid-frame, an MP3 no longer matches the length its encoder wrote in it, so its decoder
    // keeps the encoder's lead-in (1105 samples here) that whole decoding trims: within a frame
    // and that lead-in of whole decoding, and the sine up to the end.
    const auto mp3 = ReadFile(kMp3);
    const std::vector<std::uint8_t> cutMp3(mp3.begin(), mp3.begin() + std::ptrdiff_t(mp3.size() / 2));
    auto wholeMp3 = AudioClip::FromBytes(cutMp3, "whole");
    auto streamedMp3 = AudioClip::Stream(EncodedAudio::FromMemory(cutMp3, "cut"), "cut");
    EXPECT_LT(streamedMp3->frames(), AudioClip::FromBytes(mp3, "full")->frames() * 6 / 10);
    EXPECT_NEAR(double(streamedMp3->frames()), double(wholeMp3->frames()), 2.0 * (1152 + 1105));
    std::vector<float> tail(2 * 2000);
    streamedMp3->ReadFrames(streamedMp3->frames() - 2600, 2000, tail.data());
    EXPECT_NEAR(Rms(tail), 0.5 / std::sqrt(2.0), 0.05) << "sound, not padding, up to the end";
}

// A download streams from memory until its local copy is written, then from the copy: the same
// samples, and the memory goes. A file that is not those bytes is not taken.
TEST(AudioClipTest, BytesMovedToTheirCopyStreamOnFromTheFile) {
    const fs::path dir = fs::temp_directory_path() / ("lumo_encoded_audio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto bytes = MakeWav(TestSignal(2, kAudioSampleRate), 2, kAudioSampleRate, false);
    auto whole = AudioClip::FromBytes(bytes, "whole");
    auto encoded = EncodedAudio::FromMemory(bytes, "song");
    auto clip = AudioClip::Stream(encoded, "song");
    EXPECT_EQ(WorstDifference(*whole, *clip, 0, 1000), 0.0);

    auto other = bytes;
    other[other.size() / 2] ^= 0x40;
    WriteFile(dir / "other.wav", other);
    WriteFile(dir / "short.wav", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
    WriteFile(dir / "copy.wav", bytes);
    EXPECT_FALSE(encoded->MoveToFile(dir / "missing.wav"));
    EXPECT_FALSE(encoded->MoveToFile(dir / "short.wav"));
    EXPECT_FALSE(encoded->MoveToFile(dir / "other.wav")) << "one byte differs";
    ASSERT_TRUE(encoded->memory()) << "still in memory";

    EXPECT_TRUE(encoded->MoveToFile(dir / "copy.wav"));
    EXPECT_FALSE(encoded->memory());
    EXPECT_TRUE(encoded->MoveToFile(dir / "copy.wav")) << "already there";
    // Replaced under the same name (as a later download does): the open copy is what is read.
    WriteFile(dir / "replacement.wav", other);
    fs::rename(dir / "replacement.wav", dir / "copy.wav");
    for (std::int64_t first : {std::int64_t{40000}, std::int64_t{20000}, std::int64_t{0}})
        EXPECT_EQ(WorstDifference(*whole, *clip, first, 1000), 0.0) << "from frame " << first;

    // Opened from a file at the start, as a stored copy is.
    auto stored = AudioClip::Stream(EncodedAudio::FromFile(dir / "short.wav"), "stored");
    EXPECT_EQ(stored->frames(), whole->frames() - 1) << "the last frame is a byte short";
    EXPECT_EQ(WorstDifference(*whole, *stored, 22000, 1000), 0.0);
    fs::remove_all(dir);
}

TEST(AudioClipTest, SilenceIsAsLongAsAskedAndHoldsNoSamples) {
    const std::int64_t hours = std::int64_t{3} * 3600 * kAudioSampleRate;
    auto silence = AudioClip::Silence("quiet", hours);
    EXPECT_EQ(silence->name(), "quiet");
    EXPECT_EQ(silence->frames(), hours);
    EXPECT_FLOAT_EQ(silence->length(), 3 * 3600.0f);
    std::vector<float> out(2 * 512, 1.0f);
    silence->ReadFrames(hours - 100, 512, out.data());
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(AudioClip::Silence("none", -5)->frames(), 0);
}

TEST(AudioClipTest, BadFilesAreRefusedNamingTheFile) {
    const fs::path dir = fs::temp_directory_path() / "lumo_audio_clip_test";
    fs::create_directories(dir);
    auto wav16 = MakeWav({0.1f, 0.2f}, 1, 8000, false);
    auto wav8 = wav16;
    wav8[34] = 8;  // bits per sample
    auto noData = wav16;
    std::memcpy(noData.data() + 48, "junk", 4);
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"text.mp3", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "no MPEG audio frames"},
        {"short.wav", {'R', 'I', 'F', 'F', 0, 0}, "not a WAV file"},
        {"eight_bit.wav", wav8, "unsupported WAV sample format"},
        {"no_data.wav", noData, "no data chunk"},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.file;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        try {
            AudioClip::Load(path);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        try {
            AudioClip::Stream(EncodedAudio::FromMemory(c.bytes, "song \"x\""), "x");
            ADD_FAILURE() << c.file << " was accepted from memory";
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find("song \"x\""), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(AudioClip::Load(dir / "missing.mp3"), AudioError);
    fs::remove_all(dir);
}

}  // namespace
