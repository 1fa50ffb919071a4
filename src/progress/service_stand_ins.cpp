#include "progress/service_stand_ins.h"

#include <spdlog/spdlog.h>

namespace lumo::stand_in {

void PlaySound(std::string_view soundName) { spdlog::debug("sound {} (no sound manager yet)", soundName); }

void ReportClick(std::string_view clickName) { spdlog::info("report click {} (no analytics yet)", clickName); }

void ReportPanelView(std::string_view panelName) {
    spdlog::info("report panel view {} (no analytics yet)", panelName);
}

void ShowPanel(std::string_view panelName, std::string_view hierarchy, std::string_view cacheMode) {
    spdlog::info("show panel {} at {} ({}) (no panel manager yet)", panelName, hierarchy, cacheMode);
}

}  // namespace lumo::stand_in
