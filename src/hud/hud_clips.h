#pragma once

namespace lumo {

// Adds the HUD's animation clips to the animation library: "PerfectText", the short jolt of the
// perfect label (it moves the label's child "text").
void RegisterHudClips();

}  // namespace lumo
