/*
 * Turns a plain node into a framework canvas by reusing or adding the components it needs, then
 * copying the canvas table's values onto them.
 */
#include "framework/ui/ui_canvas.h"

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace framework {

// The node's existing RectTransform, Canvas and CanvasScaler are kept, so running this again only
// applies the new values. A plane distance of 600 gives sorting order 400 and one of 100 gives
// 900, so the smaller distance lies on top.
void UICanvas::Setup(const CanvasInfo& info, engine::Node* uiCamera) {
    engine::Node* n = node();
    if (!n->GetComponent<engine::ui::RectTransform>()) n->AddComponent<engine::ui::RectTransform>();
    auto* c = n->GetComponent<engine::ui::Canvas>();
    if (!c) c = n->AddComponent<engine::ui::Canvas>();
    auto* s = n->GetComponent<engine::ui::CanvasScaler>();
    if (!s) s = n->AddComponent<engine::ui::CanvasScaler>();
    canvas = c;
    scaler = s;
    worldCamera = uiCamera;
    c->sortingLayerName = info.SortingLayer;
    // Nearer planes are drawn over farther ones: the order follows the table.
    c->sortingOrder = 1000 - info.PlaneDistance;
    s->referenceResolution = glm::vec2(UIConfig::CANVAS_WIDTH, UIConfig::CANVAS_HEIGHT);
    s->matchWidthOrHeight = UIConfig::MATCH_WIDTH_OR_HEIGHT;
    CanvasType = info.CanvasType;
    OnlyShowOne = info.OnlyShowOne;
    planeDistance = info.PlaneDistance;
}

}  // namespace framework
