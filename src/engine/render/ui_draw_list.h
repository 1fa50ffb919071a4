#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image/texture.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/shape.h"

namespace engine {

class Scene;
namespace ui {
class Image;
struct CanvasQuad;
}  // namespace ui

// One textured, coloured rectangle of the interface, in screen pixels (origin top-left, y down).
// Without a texture the quad is the plain colour; with one, the texture is sampled over uvMin..uvMax
// (v = 0 is the texture's top row) and multiplied by the colour.
struct UiQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 color{1.0f};
    std::shared_ptr<const Texture> texture;
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{1.0f};
    // A quad that is no upright rectangle (a slice of a radial fill) gives its own corners instead:
    // top-left, top-right, bottom-right, bottom-left, each with its uv; min and max then only bound it.
    bool cornered = false;
    std::array<glm::vec2, 4> corners{};
    std::array<glm::vec2, 4> cornerUvs{};
    // A shaped image's field, its corners' places in the corner order above.
    ui::QuadShape shape;
};

UiQuad ToUiQuad(const ui::CanvasQuad& quad);
ui::CanvasQuad ToCanvasQuad(const UiQuad& quad);

// What the 2D pass draws this frame, back to front. Interface code fills it; the window renderer
// draws it over the 3D picture and clears it.
class UiDrawList {
public:
    void Clear() { quads_.clear(); }
    void Add(const UiQuad& quad) { quads_.push_back(quad); }
    const std::vector<UiQuad>& quads() const { return quads_; }

private:
    std::vector<UiQuad> quads_;
};

// Lets the game draw an image its own way (a glow, an icon): given the image and the plain quad it
// would be, add quads to the list and return true, or return false for the plain quad.
using UiImageStyle = std::function<bool(const ui::Image& image, const UiQuad& plain, UiDrawList& list)>;

// The pictures of interface sprites by asset address, read from the asset catalogue on first use
// and kept. An address that names no picture draws the image's plain colour (logged once).
class SpriteCache {
public:
    std::shared_ptr<const Texture> Get(const std::string& address);

private:
    std::unordered_map<std::string, std::shared_ptr<const Texture>> textures_;
};

// Adds the interface of the scene's enabled canvases (images and texts, see ui::CanvasDrawList):
// canvases in sorting order, elements in hierarchy order, alpha times the canvas groups' alpha.
// Sprites come from `sprites` (without it, images draw their plain colour).
void AddCanvases(const Scene& scene, UiDrawList& list, const UiImageStyle& style = {},
                 SpriteCache* sprites = nullptr);

// AddCanvases for a window that draws every frame: the lists it builds in are kept between
// frames, so a frame like the last one allocates nothing.
class CanvasFrameBuilder {
public:
    void AddCanvases(const Scene& scene, UiDrawList& list, const UiImageStyle& style = {},
                     SpriteCache* sprites = nullptr);

private:
    ui::CanvasDrawList canvas_;
    UiDrawList styled_;  // one image's quads from the style
};

}  // namespace engine
