#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace framework {

// The framework's six interface canvases, bottom to top.
enum class CanvasType : std::int32_t { Cache = 0, Low = 1, Mid = 2, Height = 3, Top = 4, Notice = 5 };

std::string_view CanvasTypeName(CanvasType type);

struct CanvasInfo {
    int PlaneDistance = 0;
    std::string SortingLayer;
    std::string CanvasName;
    framework::CanvasType CanvasType = CanvasType::Cache;
    int Width = 0;
    int Height = 0;
    float MatchWidthOrHeight = 0.0f;  // 0: match the width
    bool OnlyShowOne = true;
};

// The interface bootstrap's fixed settings: the basic assets' labels and names and the canvas table.
struct UIConfig {
    static constexpr int CANVAS_WIDTH = 1080;
    static constexpr int CANVAS_HEIGHT = 1920;
    static constexpr float MATCH_WIDTH_OR_HEIGHT = 0.0f;
    static constexpr std::array<std::string_view, 2> BASIC_UI_LABEL = {"UI", "Basic"};
    static constexpr std::string_view UI_CAMERA_NAME = "UICamera";
    static constexpr std::string_view EVENT_SYSTEM_NAME = "EventSystem";
    static constexpr std::string_view LOADING_UI_TIPS_NAME = "UILoadingTips";
    // The grey-image material of the basic assets (greys out buttons and pictures).
    static constexpr std::string_view GRAY_MATERIAL_NAME = "UIGray";
    // The renderer's sorting layers the canvases use ("Defualt" is so spelled).
    static constexpr std::array<std::string_view, 6> SORTING_LAYERS = {"Defualt", "UILow", "UIMid",
                                                                      "UIHeight", "UITop", "UINotice"};

    // In table order. Width and height here are not what the canvases get: every canvas is made
    // at CANVAS_WIDTH x CANVAS_HEIGHT matching the width.
    static const std::array<CanvasInfo, 6>& CanvasInfos();
};

}  // namespace framework
