#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "content/song_plan.h"

namespace lumo::content {

// The chart of a composed song: beat tiles on its lead notes (held and trail tiles on the long
// ones, flash and strong tiles on accents), road shapes and jumps on phrase boundaries, scenery
// stretches on sections, flight and a dance on the action track, road switches on the else track.
// Road shapes that would pull the road out of step with the music are straightened until the
// chart inspects clean; throws std::runtime_error if it still does not.
nlohmann::ordered_json MakeChart(const SongPlan& plan);

// The chart file's text exactly as written to content/.
std::string ChartText(const SongPlan& plan);

}  // namespace lumo::content
