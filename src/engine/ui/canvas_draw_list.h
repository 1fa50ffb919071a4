#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/image/texture.h"
#include "engine/ui/shape.h"

namespace engine {
class Scene;
class Node;
}  // namespace engine

namespace engine::ui {

struct AtlasGlyph;
class FontLibrary;
class Graphic;
class Image;
class RawImage;
class Text;

// One textured, coloured quad of the interface in screen pixels (origin top-left, y down).
// Corners go top-left, top-right, bottom-right, bottom-left; a triangle repeats its last corner.
// Without a texture the quad is the plain colour; uv v = 0 is a texture's top row.
struct CanvasQuad {
    std::array<glm::vec2, 4> corners{};
    std::array<glm::vec2, 4> uvs{};
    glm::vec4 color{1.0f};
    std::shared_ptr<const Texture> texture;
    // A shaped image's field; the quad then reaches out far enough for the halo.
    QuadShape shape;

    // True when the quad is an upright rectangle with upright texture coordinates.
    bool IsAxisAligned() const;
};

// Builds, each frame, what the interface draws: every active enabled Image, Text and RawImage under an
// enabled canvas, canvases in sorting order and elements in hierarchy order within them. Colours
// carry the canvas groups' alpha; the element's node scale (a pressed button) scales its quads
// about its pivot. Fully transparent elements add nothing. An image's run-time texture goes before
// its sprite; a shaped image's quads carry its shape (see QuadShape). The list keeps its working
// storage between frames, and a label keeps its layout while its string, box and size stay, so a
// frame like the last one allocates nothing.
class CanvasDrawList {
public:
    // The texture of an Image's sprite address; null draws the plain colour.
    using SpriteResolver = std::function<std::shared_ptr<const Texture>(const std::string& address)>;
    // Lets the game draw an image its own way: add quads and return true, or false for the plain ones.
    // `plain` is the image's quad (for a radial fill, its first slice).
    using ImageStyle = std::function<bool(const Image& image, const CanvasQuad& plain, std::vector<CanvasQuad>& out)>;

    // Without a font library the process-wide one over the system fonts is used.
    explicit CanvasDrawList(FontLibrary* fonts = nullptr);

    void SetSpriteResolver(SpriteResolver resolver) { sprites_ = std::move(resolver); }
    void SetImageStyle(ImageStyle style) { style_ = std::move(style); }

    void Clear() { quads_.clear(); }
    // Adds the scene's interface after what is already in the list.
    void AddScene(const Scene& scene);
    const std::vector<CanvasQuad>& quads() const { return quads_; }

    // One element's quads, appended to `out`.
    void AddImage(const Image& image, std::vector<CanvasQuad>& out) const;
    void AddText(const Text& text, std::vector<CanvasQuad>& out) const;
    void AddRawImage(const RawImage& image, std::vector<CanvasQuad>& out) const;

private:
    FontLibrary& fonts() const;

    struct Item {
        int order;
        std::size_t index;  // hierarchy order, so sorting by (order, index) keeps it within a canvas
        const Graphic* graphic;
    };

    FontLibrary* fonts_;
    SpriteResolver sprites_;
    ImageStyle style_;
    std::vector<CanvasQuad> quads_;
    // Working storage of one frame, kept for the next.
    std::vector<Item> items_;
    mutable std::vector<CanvasQuad> plain_;
    mutable std::string drawn_;
    mutable std::vector<std::pair<glm::vec2, const AtlasGlyph*>> placed_;
};

}  // namespace engine::ui
