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

// Length in seconds of an MP3 file (exact after a scan of its frames).
double Mp3FileSeconds(const std::filesystem::path& path, const std::string& name);
// A clip that decodes the file on demand on its own thread.
std::shared_ptr<AudioClip> OpenMp3Stream(const std::filesystem::path& path, std::string name);

}  // namespace engine::audio_detail
