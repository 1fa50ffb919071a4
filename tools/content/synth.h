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

// What a decoder plays before the first encoded sample: lame's encoder delay (576) plus the
// decoder's own (529). Frames at 48 kbit/s and 22.05 kHz are too small for lame's gapless tag, so
// no decoder can know to skip it.
inline constexpr int kMp3DelaySamples = 576 + 529;

// Encodes mono PCM through `lame` with fixed options and writes `out`, starting the input
// kMp3DelaySamples in so that what a decoder plays lines up with the plan's times. Throws
// std::runtime_error when lame cannot be run or fails.
void EncodeMp3(const std::vector<std::int16_t>& pcm, int rate, const std::filesystem::path& out);

}  // namespace lumo::content
