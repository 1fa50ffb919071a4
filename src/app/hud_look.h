#pragma once

#include "engine/render/ui_draw_list.h"

namespace lumo::app {

// How the window draws the game scene's HUD images that have no picture of their own: the top
// glow in the HUD's back-light colour, the reflective-stretch light in its pulsing colour, the pause
// button as two bars and the finger hint as a soft dot. Everything else is its plain rectangle.
engine::UiImageStyle HudLook();

}  // namespace lumo::app
