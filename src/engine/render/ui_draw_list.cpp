#include "engine/render/ui_draw_list.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

struct Pending {
    int order;
    std::size_t index;
    const ui::Image* image;
    UiQuad quad;
};

void Walk(const Node* node, std::vector<Pending>& out) {
    if (!node->activeInHierarchy()) return;
    for (std::size_t i = 0; i < node->componentCount(); ++i) {
        const auto* image = dynamic_cast<const ui::Image*>(node->component(i));
        if (!image || !image->enabled()) continue;
        const ui::Canvas* canvas = image->canvas();
        const ui::RectTransform* rt = image->rectTransform();
        if (!canvas || !canvas->enabled() || !rt) continue;
        const ui::Canvas* root = canvas->rootCanvas();
        if (!root || !root->enabled()) continue;
        const float alpha = image->effectiveAlpha();  // the colour's alpha times the groups'
        if (alpha <= 0.0f) continue;

        const auto corners = rt->GetWorldCorners();
        glm::vec2 lo = corners[0], hi = corners[0];
        for (const auto& c : corners) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        if (image->type == ui::ImageType::Filled) hi.x = lo.x + (hi.x - lo.x) * image->fillAmount();
        if (hi.x <= lo.x || hi.y <= lo.y) continue;
        // Canvas space has y up; the screen has y down, so the canvas's top edge is the quad's min.
        const glm::vec2 a = root->CanvasToScreen({lo.x, hi.y});
        const glm::vec2 b = root->CanvasToScreen({hi.x, lo.y});
        UiQuad quad;
        quad.min = glm::min(a, b);
        quad.max = glm::max(a, b);
        quad.color = glm::vec4(glm::vec3(image->color), alpha);
        if (image->type == ui::ImageType::Filled) quad.uvMax.x = image->fillAmount();
        out.push_back({canvas->sortingOrder, out.size(), image, quad});
    }
    for (std::size_t i = 0; i < node->childCount(); ++i) Walk(node->child(i), out);
}

}  // namespace

void AddCanvasImages(const Scene& scene, UiDrawList& list, const UiImageStyle& style) {
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < scene.rootCount(); ++i) Walk(scene.rootNode(i), pending);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.order < b.order; });
    for (const auto& p : pending)
        if (!style || !style(*p.image, p.quad, list)) list.Add(p.quad);
}

}  // namespace engine
