#pragma once
// The `lumo` command run in this process with its own data folder, as the command tests use it.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "shared/game_config.h"

namespace lumo::app::test_cli {

struct Ran {
    int code;
    std::string out, err;
    nlohmann::json last;  // the last line of the output, when it is JSON
};

// Runs `lumo ARGS --data-dir DATA`, and afterwards leaves nothing of the run's settings behind
// (the header, the open store, the data folder) for the next command.
inline Ran RunLumo(std::vector<std::string> args, const std::filesystem::path& data) {
    args.insert(args.begin(), "lumo");
    args.insert(args.end(), {"--data-dir", data.string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    Ran r{Main(static_cast<int>(argv.size()), argv.data(), out, err), out.str(), err.str(), nullptr};
    const auto end = r.out.find_last_not_of('\n');
    if (end != std::string::npos) {
        const auto start = r.out.find_last_of('\n', end);
        r.last = nlohmann::json::parse(r.out.substr(start == std::string::npos ? 0 : start + 1, end + 1), nullptr, false);
    }
    GameConfig::SetHeader(std::nullopt);
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
    return r;
}

}  // namespace lumo::app::test_cli
