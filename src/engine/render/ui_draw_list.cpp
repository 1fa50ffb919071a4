/*
 * Converts a scene's canvases into the quads of the 2D pass. CanvasFrameBuilder gives its canvas
 * list a sprite resolver and an optional image style, lets it walk the scene, then converts each
 * resulting quad with ToUiQuad and appends it to the caller's list. A style works on UiQuads, so
 * its input and output pass through the two converters. SpriteCache answers the resolver and keeps
 * each result by address.
 */
#include "engine/render/ui_draw_list.h"

#include <spdlog/spdlog.h>

#include "engine/assets/asset.h"
#include "engine/assets/asset_catalog.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/image.h"

namespace engine {

UiQuad ToUiQuad(const ui::CanvasQuad& quad) {
    UiQuad q;
    q.color = quad.color;
    q.texture = quad.texture;
    q.shape = quad.shape;
    q.min = q.max = quad.corners[0];
    for (const auto& c : quad.corners) {
        q.min = glm::min(q.min, c);
        q.max = glm::max(q.max, c);
    }
    // The two comparisons catch mirrored rectangles. One whose first corner lies right of its
    // second is still axis-aligned, but min and max would lose the flip, so it keeps its own
    // corners and uvs.
    if (quad.IsAxisAligned() && quad.corners[0].x <= quad.corners[1].x && quad.corners[0].y <= quad.corners[3].y) {
        q.uvMin = quad.uvs[0];
        q.uvMax = quad.uvs[2];
    } else {
        q.cornered = true;
        q.corners = quad.corners;
        q.cornerUvs = quad.uvs;
    }
    return q;
}

ui::CanvasQuad ToCanvasQuad(const UiQuad& quad) {
    ui::CanvasQuad q;
    q.color = quad.color;
    q.texture = quad.texture;
    q.shape = quad.shape;
    if (quad.cornered) {
        q.corners = quad.corners;
        q.uvs = quad.cornerUvs;
    } else {
        // Corners run clockwise on screen from the top-left: min (0, 0) and max (4, 2) give (0,
        // 0), (4, 0), (4, 2), (0, 2).
        q.corners = {quad.min, glm::vec2(quad.max.x, quad.min.y), quad.max, glm::vec2(quad.min.x, quad.max.y)};
        q.uvs = {quad.uvMin, glm::vec2(quad.uvMax.x, quad.uvMin.y), quad.uvMax, glm::vec2(quad.uvMin.x, quad.uvMax.y)};
    }
    return q;
}

std::shared_ptr<const Texture> SpriteCache::Get(const std::string& address) {
    if (auto it = textures_.find(address); it != textures_.end()) return it->second;
    std::shared_ptr<const Texture> texture;
    const CatalogEntry* entry = AssetCatalog::Instance().Find(address);
    if (!entry || entry->kind != AssetKind::Sprite) {
        spdlog::warn("interface: sprite \"{}\" is no picture of the asset catalogue; its image draws its colour",
                     address);
    } else {
        try {
            auto asset = LoadAssetNow<SpriteAsset>(address);
            // Taken before the asset is released, so this shared pointer keeps the texture alive.
            texture = asset->texture();
            Release(asset);
        } catch (const AssetError& e) {
            spdlog::error("interface: sprite \"{}\" cannot be read: {}", address, e.what());
        }
    }
    // Failures are stored as null too, so the next call returns at the lookup above instead of
    // loading and logging again.
    textures_.emplace(address, texture);
    return texture;
}

void AddCanvases(const Scene& scene, UiDrawList& list, const UiImageStyle& style, SpriteCache* sprites) {
    CanvasFrameBuilder().AddCanvases(scene, list, style, sprites);
}

void CanvasFrameBuilder::AddCanvases(const Scene& scene, UiDrawList& list, const UiImageStyle& style,
                                     SpriteCache* sprites) {
    ui::CanvasDrawList& canvas = canvas_;
    canvas.Clear();
    canvas.SetSpriteResolver(sprites ? ui::CanvasDrawList::SpriteResolver(
                                           [sprites](const std::string& address) { return sprites->Get(address); })
                                     : nullptr);
    // The callback refers to `style` by reference, which is good only during this call. Each call
    // therefore sets the style anew, or clears it, before AddScene.
    if (style)
        canvas.SetImageStyle([this, &style](const ui::Image& image, const ui::CanvasQuad& plain,
                                            std::vector<ui::CanvasQuad>& out) {
            UiDrawList& own = styled_;
            own.Clear();
            // On false, whatever the style had already put into `own` is dropped and the plain
            // quad is used.
            if (!style(image, ToUiQuad(plain), own)) return false;
            for (const UiQuad& q : own.quads()) out.push_back(ToCanvasQuad(q));
            return true;
        });
    else
        canvas.SetImageStyle(nullptr);
    canvas.AddScene(scene);
    for (const auto& q : canvas.quads()) list.Add(ToUiQuad(q));
    canvas.Clear();  // its textures are not held past the frame
}

}  // namespace engine
