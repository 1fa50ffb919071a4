#pragma once
// A screen's template placed as the panel manager places it, for tests that lay it out.
#include <nlohmann/json.hpp>

namespace lumo::test {

// The template under a "Middle" node that stretches over a canvas, on a layer covering it.
inline nlohmann::json TemplateOnCanvas(nlohmann::json screen) {
    return {{"name", "PanelCanvas"},
            {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}, {{"type", "CanvasScaler"}}}},
            {"children",
             {{{"name", "Middle"},
               {"components",
                {{{"type", "RectTransform"},
                  {"fields", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}}}}},
               {"children", {std::move(screen)}}}}}};
}

}  // namespace lumo::test
