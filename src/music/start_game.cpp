/*
 * Switches from song preview to run, settling the shared state before the loading screen's Show is
 * called, so that Show already finds the new song's id.
 */
#include "music/start_game.h"

#include <string>

#include "music/song_catalog.h"
#include "panels/panel_manager.h"
#include "panels/run_loading_screen.h"
#include "shared/global_manager.h"
#include "shared/name_tables.h"

namespace lumo {

void StartGame(std::string_view musicId) {
    GlobalManager& global = GlobalManager::Instance();
    SongCatalog::Instance().StopMusic();
    global.MusicIsPlaying = false;
    global.PlayingMusicId.clear();
    global.GameMusicId = std::string(musicId);
    global.GameLoadPanel.reset();  // the screen keeps itself there as it shows
    engine::Node* panel =
        PanelManager::Instance().ShowPanel(PanelName::GameLoadPanel, PanelHierarchy::TopLower, PanelCacheMode::Frequent);
    // Without a panel, or without this component on it, Show is skipped.
    if (auto* screen = panel ? panel->GetComponent<RunLoadingScreen>() : nullptr) screen->Show();
}

}  // namespace lumo
