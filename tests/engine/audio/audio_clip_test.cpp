#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_error.h"
#include "test_support.h"

namespace {

using engine::AudioClip;
using engine::AudioError;
using engine::kAudioSampleRate;
namespace fs = std::filesystem;

const fs::path kMp3 = fs::path(LUMO_FIXTURES) / "audio" / "sine_440hz_1s.mp3";  // lame -b 64 -m m, 22050 Hz mono, 0.5 amplitude

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A WAV file: 16-bit PCM (format 1) or 32-bit float (format 3), with an extra chunk before
// the data as real files often have.
std::vector<std::uint8_t> MakeWav(const std::vector<float>& samples, int channels, int rate, bool asFloat) {
    const std::uint16_t bits = asFloat ? 32 : 16;
    std::vector<std::uint8_t> data;
    for (float s : samples) {
        if (asFloat) {
            std::uint32_t u;
            std::memcpy(&u, &s, 4);
            Put32(data, u);
        } else {
            Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
        }
    }
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(4 + 24 + 12 + 8 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, asFloat ? 3 : 1);
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, bits);
    PutTag(b, "LIST");
    Put32(b, 3);  // odd size: padded to 4
    b.insert(b.end(), {'a', 'b', 'c', 0});
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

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
    }
    EXPECT_THROW(AudioClip::Load(dir / "missing.mp3"), AudioError);
    fs::remove_all(dir);
}

}  // namespace
