#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::audio_detail {

struct DecodedPcm {
    std::vector<float> samples;  // interleaved
    int channels = 0;
    int rate = 0;
};

// Each throws AudioError naming `name` when the data is not what it should be.
DecodedPcm DecodeWav(std::span<const std::uint8_t> bytes, const std::string& name);
DecodedPcm DecodeMp3(std::span<const std::uint8_t> bytes, const std::string& name);

// A clip that decodes the MP3 file on demand on its own thread, when the file is longer than
// minSeconds (exactly, after a scan of its frames); null for a shorter one.
std::shared_ptr<AudioClip> OpenMp3Stream(const std::filesystem::path& path, std::string name, double minSeconds);

}  // namespace engine::audio_detail
