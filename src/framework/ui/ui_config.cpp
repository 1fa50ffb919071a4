/*
 * Holds the table the interface canvases are made from, and the names of their types for messages.
 */
#include "framework/ui/ui_config.h"

namespace framework {

std::string_view CanvasTypeName(CanvasType type) {
    switch (type) {
    case CanvasType::Cache: return "Cache";
    case CanvasType::Low: return "Low";
    case CanvasType::Mid: return "Mid";
    case CanvasType::Height: return "Height";
    case CanvasType::Top: return "Top";
    case CanvasType::Notice: return "Notice";
    }
    // Reached only by a value outside the enum, such as a cast from 6.
    return "?";
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Plane distances fall by 100 a row, which UICanvas::Setup turns into rising sorting
// orders. Only the Notice row lets several panels show at once.
const std::array<CanvasInfo, 6>& UIConfig::CanvasInfos() {
    // The table's own sizes are not used (see CanvasInfos in the header); they stay as written.
    static const std::array<CanvasInfo, 6> infos = {{
        {600, "Defualt", "Canvas_Cache", CanvasType::Cache, 1920, 1080, 0.0f, true},
        {500, "UILow", "Canvas_Low", CanvasType::Low, 1920, 1080, 0.0f, true},
        {400, "UIMid", "Canvas_Mid", CanvasType::Mid, 1920, 1080, 0.0f, true},
        {300, "UIHeight", "Canvas_Height", CanvasType::Height, 1920, 1080, 0.0f, true},
        {200, "UITop", "Canvas_Top", CanvasType::Top, 1920, 1080, 0.0f, true},
        {100, "UINotice", "Canvas_Notice", CanvasType::Notice, 1920, 1080, 0.0f, false},
    }};
    return infos;
}

}  // namespace framework
