#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "content/song_plan.h"

namespace lumo::content {

inline constexpr int kSynthRate = 22050;

// Plays the plan: drums, bass, chords and lead, mixed to mono 16-bit PCM of exactly the song's
// length.
std::vector<std::int16_t> RenderSong(const SongPlan& plan);

// A RIFF/WAVE file of mono 16-bit PCM.
std::vector<std::uint8_t> WavBytes(const std::vector<std::int16_t>& pcm, int rate);

// Pipes the WAV into `lame` with fixed options and writes `out`. Throws std::runtime_error when
// lame cannot be run or fails.
void EncodeMp3(const std::vector<std::uint8_t>& wav, const std::filesystem::path& out);

}  // namespace lumo::content
