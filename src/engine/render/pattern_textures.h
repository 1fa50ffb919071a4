#pragma once

#include <memory>
#include <string_view>

#include "engine/image/texture.h"

namespace engine {

// Textures that materials name but no asset supplies, drawn as patterns from the name: "Stripes"
// (bands across v), "Lanes" (lane lines across u at quarters, brighter edges), "Grid" (a grid),
// "Percent" (a sign showing the name's trailing number and "%", as "Percent_75"), else null (the material draws untextured). Made once per name and kept.
std::shared_ptr<const Texture> PatternTexture(std::string_view name);

}  // namespace engine
