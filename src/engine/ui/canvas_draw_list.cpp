#include "engine/ui/canvas_draw_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font_library.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

namespace {

// Maps points of an element's rect to the screen. Fractions are of the rect, from its
// bottom-left corner, y up (canvas space).
struct Placement {
    const Canvas* root;
    RectTransform::Frame frame;

    glm::vec2 Screen(glm::vec2 local) const { return root->CanvasToScreen(frame.origin + frame.scale * local); }
    glm::vec2 AtFraction(glm::vec2 f) const { return Screen(frame.rect.min() + f * frame.rect.size()); }
};

glm::vec2 UvOf(glm::vec2 fraction) { return {fraction.x, 1.0f - fraction.y}; }

// What an element's quads share: where it is, its colour and picture, and its shape (without
// the corners' places).
struct Look {
    Placement at;
    glm::vec4 color{1.0f};
    std::shared_ptr<const Texture> texture;
    QuadShape shape;
};

// A quad over fractions given top-left, top-right, bottom-right, bottom-left.
CanvasQuad FractionQuad(const Look& look, const std::array<glm::vec2, 4>& f) {
    CanvasQuad q;
    const glm::vec2 size = look.at.frame.rect.size();
    for (std::size_t i = 0; i < 4; ++i) {
        q.corners[i] = look.at.AtFraction(f[i]);
        q.uvs[i] = UvOf(f[i]);
    }
    q.color = look.color;
    q.texture = look.texture;
    q.shape = look.shape;
    if (q.shape.shaped())
        for (std::size_t i = 0; i < 4; ++i) q.shape.local[i] = (f[i] - 0.5f) * size;
    return q;
}

// A box of the rect from fraction lo to hi. A shaped one grows past the rect's own edges (not
// past a fill's cut) by the halo's reach and the antialiased edge.
CanvasQuad BoxQuad(const Look& look, glm::vec2 lo, glm::vec2 hi) {
    if (look.shape.shaped()) {
        const glm::vec2 size = look.at.frame.rect.size();
        const float units = look.shape.glow + 2.0f / std::max(look.at.root->scaleFactor(), 1e-3f);
        const glm::vec2 m = glm::vec2(units) / size;
        if (lo.x <= 0.0f) lo.x = -m.x;
        if (lo.y <= 0.0f) lo.y = -m.y;
        if (hi.x >= 1.0f) hi.x = 1.0f + m.x;
        if (hi.y >= 1.0f) hi.y = 1.0f + m.y;
    }
    return FractionQuad(look, {glm::vec2{lo.x, hi.y}, glm::vec2{hi.x, hi.y}, glm::vec2{hi.x, lo.y}, glm::vec2{lo.x, lo.y}});
}

// The rect's boundary point in the direction `angle` from its centre, as a fraction.
glm::vec2 BoundaryAt(double angle) {
    const glm::dvec2 d{std::cos(angle), std::sin(angle)};
    const double m = std::max(std::abs(d.x), std::abs(d.y));
    return glm::vec2(0.5 + 0.5 * d / m);
}

// A pie slice of the rect: triangles fanned from the centre over the swept boundary.
void RadialFill(const Look& look, float amount, int origin, bool clockwise, std::vector<CanvasQuad>& out) {
    constexpr double kPi = std::numbers::pi;
    static constexpr double kStart[4] = {-kPi / 2, 0.0, kPi / 2, kPi};  // bottom, right, top, left
    const double start = kStart[origin];
    const double sweep = amount * 2.0 * kPi;
    const double dir = clockwise ? -1.0 : 1.0;  // canvas y is up, so clockwise turns negative
    // Angles swept from the start: the start, the corners passed, the end.
    std::array<double, 6> along{};
    std::size_t count = 1;
    for (int k = 0; k < 4; ++k) {
        const double corner = kPi / 4 + k * kPi / 2;
        double d = std::fmod(dir * (corner - start), 2.0 * kPi);
        if (d < 0) d += 2.0 * kPi;
        if (d > 0.0 && d < sweep) along[count++] = d;
    }
    std::sort(along.begin(), along.begin() + static_cast<std::ptrdiff_t>(count));
    along[count++] = sweep;
    const glm::vec2 centre{0.5f};
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const glm::vec2 a = BoundaryAt(start + dir * along[i]);
        const glm::vec2 b = BoundaryAt(start + dir * along[i + 1]);
        out.push_back(FractionQuad(look, {centre, a, b, b}));
    }
}

template <class Item>
void Collect(const Node* node, std::vector<Item>& items) {
    if (!node->activeInHierarchy()) return;
    for (std::size_t i = 0; i < node->componentCount(); ++i) {
        const auto* g = dynamic_cast<const Graphic*>(node->component(i));
        if (!g || !g->enabled() ||
            (!dynamic_cast<const Image*>(g) && !dynamic_cast<const Text*>(g) && !dynamic_cast<const RawImage*>(g)))
            continue;
        const Canvas* canvas = g->canvas();
        if (!canvas || !canvas->enabled() || !g->rectTransform()) continue;
        const Canvas* root = canvas->rootCanvas();
        if (!root || !root->enabled()) continue;
        items.push_back({canvas->sortingOrder, items.size(), g});
    }
    for (std::size_t i = 0; i < node->childCount(); ++i) Collect(node->child(i), items);
}

// False when the element has no place to be drawn (no canvas or rect, or an empty rect).
bool PlacementOf(const Graphic& g, Placement& at) {
    const Canvas* canvas = g.canvas();
    const RectTransform* rt = g.rectTransform();
    if (!canvas || !rt) return false;
    at.root = canvas->rootCanvas();
    if (!at.root) return false;
    at.frame = rt->frame();
    return at.frame.rect.width > 0.0f && at.frame.rect.height > 0.0f;
}

}  // namespace

bool CanvasQuad::IsAxisAligned() const {
    const auto& c = corners;
    const auto& t = uvs;
    return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x && t[0].y == t[1].y &&
           t[2].y == t[3].y && t[0].x == t[3].x && t[1].x == t[2].x;
}

CanvasDrawList::CanvasDrawList(FontLibrary* fonts) : fonts_(fonts) {}

FontLibrary& CanvasDrawList::fonts() const { return fonts_ ? *fonts_ : FontLibrary::Default(); }

void CanvasDrawList::AddScene(const Scene& scene) {
    items_.clear();
    for (std::size_t i = 0; i < scene.rootCount(); ++i) Collect(scene.rootNode(i), items_);
    // A stable order without the stable sort's buffer: ties go by hierarchy order.
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.index < b.index; });
    for (const Item& item : items_) {
        if (const auto* image = dynamic_cast<const Image*>(item.graphic))
            AddImage(*image, quads_);
        else if (const auto* text = dynamic_cast<const Text*>(item.graphic))
            AddText(*text, quads_);
        else if (const auto* raw = dynamic_cast<const RawImage*>(item.graphic))
            AddRawImage(*raw, quads_);
    }
}

void CanvasDrawList::AddRawImage(const RawImage& image, std::vector<CanvasQuad>& out) const {
    Placement at;
    const float alpha = image.effectiveAlpha();
    if (alpha <= 0.0f || !PlacementOf(image, at)) return;
    const glm::vec4 color(glm::vec3(image.color), alpha);
    const glm::vec4 r = image.uvRect;  // from the texture's top-left
    // A fraction of the rect (from its bottom-left, y up) to the texture's uv (v down from the top).
    auto uvAt = [&r](glm::vec2 f) { return glm::vec2(r.x + f.x * r.z, r.y + (1.0f - f.y) * r.w); };
    if (!image.circular) {
        CanvasQuad q = BoxQuad(Look{.at = at, .color = color, .texture = image.texture}, glm::vec2(0.0f), glm::vec2(1.0f));
        const std::array<glm::vec2, 4> f = {glm::vec2{0, 1}, glm::vec2{1, 1}, glm::vec2{1, 0}, glm::vec2{0, 0}};
        for (std::size_t i = 0; i < 4; ++i) q.uvs[i] = uvAt(f[i]);
        out.push_back(q);
        return;
    }
    // The disc inside the rect as a fan of triangles; the picture turns under a still outline.
    const double turn = static_cast<double>(image.turnDegrees()) * std::numbers::pi / 180.0;
    const glm::vec2 centre{0.5f};
    auto rim = [](double a) { return glm::vec2(0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)); };
    auto picture = [&](double a) { return glm::vec2(0.5 + 0.5 * std::cos(a - turn), 0.5 + 0.5 * std::sin(a - turn)); };
    for (int i = 0; i < RawImage::kCircleSegments; ++i) {
        const double a0 = 2.0 * std::numbers::pi * i / RawImage::kCircleSegments;
        const double a1 = 2.0 * std::numbers::pi * (i + 1) / RawImage::kCircleSegments;
        CanvasQuad q;
        q.corners = {at.AtFraction(centre), at.AtFraction(rim(a0)), at.AtFraction(rim(a1)), at.AtFraction(rim(a1))};
        q.uvs = {uvAt(centre), uvAt(picture(a0)), uvAt(picture(a1)), uvAt(picture(a1))};
        q.color = color;
        q.texture = image.texture;
        out.push_back(q);
    }
}

void CanvasDrawList::AddImage(const Image& image, std::vector<CanvasQuad>& out) const {
    Look look;
    if (!image.Shows() || !PlacementOf(image, look.at)) return;
    const float alpha = image.effectiveAlpha();
    const float groupAlpha = CanvasGroup::AlphaFor(image.node());
    look.color = glm::vec4(glm::vec3(image.color), alpha);
    look.texture = image.texture ? image.texture
                   : image.sprite.empty() || !sprites_ ? nullptr
                                                       : sprites_(image.sprite);
    if (image.shape != ShapeKind::Rectangle) {
        QuadShape& s = look.shape;
        s.kind = image.shape;
        s.halfSize = look.at.frame.rect.size() * 0.5f;
        s.radius = image.cornerRadius;
        s.outline = image.outlineWidth;
        s.glow = image.glowSize;
        s.outlineColor = glm::vec4(glm::vec3(image.outlineColor), image.outlineColor.a * groupAlpha);
        s.glowColor = glm::vec4(glm::vec3(image.glowColor), image.glowColor.a * groupAlpha);
        s.bottomTint = image.gradientColor;
    }

    // Kept between images; taken out meanwhile, should the style draw another image into it.
    std::vector<CanvasQuad> plain = std::move(plain_);
    plain.clear();
    struct GiveBack {
        std::vector<CanvasQuad>& from;
        std::vector<CanvasQuad>& to;
        ~GiveBack() {
            from.clear();
            to = std::move(from);
        }
    } giveBack{plain, plain_};
    const float fill = image.fillAmount();
    if (image.type != ImageType::Filled) {
        plain.push_back(BoxQuad(look, glm::vec2(0.0f), glm::vec2(1.0f)));
    } else if (fill > 0.0f) {
        const bool fromFar = image.fillOrigin == 1;  // right, or top
        switch (image.fillMethod) {
            case FillMethod::Horizontal:
                plain.push_back(fromFar ? BoxQuad(look, {1.0f - fill, 0.0f}, {1.0f, 1.0f})
                                        : BoxQuad(look, {0.0f, 0.0f}, {fill, 1.0f}));
                break;
            case FillMethod::Vertical:
                plain.push_back(fromFar ? BoxQuad(look, {0.0f, 1.0f - fill}, {1.0f, 1.0f})
                                        : BoxQuad(look, {0.0f, 0.0f}, {1.0f, fill}));
                break;
            case FillMethod::Radial360:
                RadialFill(look, fill, std::clamp(image.fillOrigin, 0, 3), image.fillClockwise, plain);
                break;
        }
    }
    if (plain.empty()) return;
    if (style_ && style_(image, plain.front(), out)) return;
    out.insert(out.end(), plain.begin(), plain.end());
}

void CanvasDrawList::AddText(const Text& text, std::vector<CanvasQuad>& out) const {
    Placement at;
    const float alpha = text.effectiveAlpha();
    std::string& drawn = drawn_;
    DrawnString(text, drawn);
    if (alpha <= 0.0f || drawn.empty() || !PlacementOf(text, at)) return;
    FontLibrary& lib = fonts();
    if (lib.empty()) return;  // the missing fonts were logged when the library opened
    // Glyphs are rasterised at the screen's pixel size for the canvas scale; the node's own scale
    // (a press) only scales the quads, so a tween does not fill the atlas with sizes.
    const float perUnit = at.root->scaleFactor();
    TextLayoutSettings s = LayoutSettingsFor(text, lib, at.frame.rect.size() * perUnit, perUnit);
    if (!text.icon.empty() && s.face < 0) return;  // the icon font is missing (logged when it was looked for)
    if (!text.layoutMemo) text.layoutMemo = std::make_shared<TextLayoutMemo>();
    TextLayoutMemo& laidOut = *text.layoutMemo;
    if (laidOut.fonts != lib.serial() || laidOut.settings != s || laidOut.text != drawn) {
        const TextLayoutSettings asked = s;
        // A label shrunk to fit before is set at the size found then, without searching again.
        Text::FitMemo& memo = text.fitMemo;
        const bool remembered = s.minPixelSize > 0 && memo.text == drawn && memo.box == s.box &&
                                memo.pixelSize == s.pixelSize && memo.minPixelSize == s.minPixelSize;
        if (remembered) {
            s.pixelSize = memo.fitted;
            s.minPixelSize = 0;
        }
        laidOut.layout = LayOutText(lib, drawn, s);
        if (s.minPixelSize > 0) memo = {drawn, s.box, s.pixelSize, s.minPixelSize, laidOut.layout.pixelSize};
        laidOut.fonts = lib.serial();
        laidOut.settings = asked;
        laidOut.text.assign(drawn);
    }
    const TextLayout& layout = laidOut.layout;

    std::vector<std::pair<glm::vec2, const AtlasGlyph*>>& placed = placed_;
    placed.clear();
    for (const PlacedGlyph& g : layout.glyphs)
        if (const AtlasGlyph* a = lib.Glyph(g.face, g.glyphId, layout.pixelSize)) placed.emplace_back(g.pen, a);
    if (!text.icon.empty() && placed.size() == 1) {
        // An icon's picture, not its advance, is centred (or aligned) in the box.
        const AtlasGlyph* a = placed[0].second;
        const int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
        const glm::vec2 size(a->size);
        const glm::vec2 free = s.box - size;
        const glm::vec2 topLeft = glm::round(glm::vec2(column == 0 ? 0.0f : column == 1 ? free.x * 0.5f : free.x,
                                                       row == 0 ? 0.0f : row == 1 ? free.y * 0.5f : free.y));
        placed[0].first = topLeft - glm::vec2(a->bearing.x, -a->bearing.y);
    }
    // Taken after rasterising: the atlas may have grown into a new texture meanwhile.
    const std::shared_ptr<const Texture> atlas = lib.atlas();
    const glm::vec2 atlasSize(atlas->width(), atlas->height());
    const glm::vec4 color(glm::vec3(text.color), alpha);
    const Rect r = at.frame.rect;
    // Layout pixels (from the rect's top-left, y down) to the element's local space.
    auto local = [&](glm::vec2 px) { return glm::vec2(r.x + px.x / perUnit, r.y + r.height - px.y / perUnit); };
    for (const auto& [pen, a] : placed) {
        const glm::vec2 tl = pen + glm::vec2(a->bearing.x, -a->bearing.y);
        const glm::vec2 br = tl + glm::vec2(a->size);
        const glm::vec2 uv0 = glm::vec2(a->pos) / atlasSize;
        const glm::vec2 uv1 = glm::vec2(a->pos + a->size) / atlasSize;
        CanvasQuad q;
        q.corners = {at.Screen(local(tl)), at.Screen(local({br.x, tl.y})), at.Screen(local(br)),
                     at.Screen(local({tl.x, br.y}))};
        q.uvs = {uv0, glm::vec2(uv1.x, uv0.y), uv1, glm::vec2(uv0.x, uv1.y)};
        q.color = color;
        q.texture = atlas;
        out.push_back(q);
    }
}

}  // namespace engine::ui
