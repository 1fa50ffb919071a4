#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "framework/core/singleton.h"
#include "shared/music_json.h"

namespace engine {
class AudioClip;
}

namespace lumo {

class TopPanel;
class GameLoadPanel;

// What outlives a scene: the song of the next run with its audio and chart, the in-run flag and
// references to the long-lived screens. Created on first use; it ends with the owner of the services.
class GlobalManager : public framework::Singleton<GlobalManager> {
public:
    engine::Weak<::lumo::TopPanel> TopPanel;
    engine::Weak<::lumo::GameLoadPanel> GameLoadPanel;
    engine::Weak<engine::Node> TopCanvas;
    std::string GameMusicId;
    std::string PlayingMusicId;
    bool MusicIsPlaying = false;
    bool IsGaming = false;
    std::shared_ptr<engine::AudioClip> MusicClip;
    // The chart of the next run as its load checked it and laid its road out (LoadChartText).
    std::shared_ptr<const ::lumo::MusicJson> MusicJson;
    std::vector<std::string> TopMusicList;
    std::vector<std::string> UnlcokMusicList;

    // Each list is taken only while still empty, so loading the design tables a second time
    // leaves the lists as first filled.
    void FillMusicLists(const std::vector<std::string>& top, const std::vector<std::string>& unlocked);

private:
    friend class framework::Singleton<GlobalManager>;
    GlobalManager() = default;
};

}  // namespace lumo
