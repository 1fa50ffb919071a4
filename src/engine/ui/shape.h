#pragma once

#include <array>

#include <glm/glm.hpp>

namespace engine::ui {

// The outline an interface image is cut to. Drawn from its distance field, so it stays crisp at
// any size and scale; Rectangle is the plain quad.
enum class ShapeKind { Rectangle = 0, RoundedRect = 1, Ellipse = 2, Star = 3 };

// How one quad of a shaped image is drawn. Lengths are the element's own units (canvas units
// before the node's scale); `local` is each corner's place from the element's centre in them
// (y up), in the quad's corner order. The fragment shader of the interface pass evaluates the
// same field (ShapeColor below is its CPU twin, kept in step with it).
struct QuadShape {
    ShapeKind kind = ShapeKind::Rectangle;
    glm::vec2 halfSize{0.0f};
    float radius = 0.0f;   // rounded corners; at half the shorter side a pill
    float outline = 0.0f;  // width of the rim, inside the shape's edge
    float glow = 0.0f;     // reach of the soft halo outside the edge
    glm::vec4 outlineColor{0.0f};
    glm::vec4 glowColor{0.0f};
    glm::vec4 bottomTint{1.0f};  // the fill's colour at the bottom edge is its colour times this
    std::array<glm::vec2, 4> local{};

    bool shaped() const { return kind != ShapeKind::Rectangle; }
};

// Signed distance from `p` (element units from the centre, y up) to the edge of the shape:
// negative inside. Ellipses are exact for circles and close for mild ellipses; a star has five
// points on the inscribed circle.
float ShapeDistance(ShapeKind kind, glm::vec2 p, glm::vec2 halfSize, float radius);

// The colour (not premultiplied) the shape shows at `p`: the fill (the image's colour times its
// texture there) inside the rim, the outline on it, the glow fading out beyond the edge.
// `pixel` is how many element units one screen pixel spans, the width of the antialiased edge.
glm::vec4 ShapeColor(const QuadShape& shape, glm::vec2 p, glm::vec4 fill, float pixel);

}  // namespace engine::ui
