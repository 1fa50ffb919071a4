#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/bots/bot.h"
#include "app/simulation.h"
#include "engine/net/web_client.h"
#include "engine/random/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/temp_folder.h"
#include "music/music_manager.h"
#include "progress/data_manager.h"
#include "shared/game_config.h"
#include "test_support.h"

namespace lumo::app {
namespace {

namespace fs = std::filesystem;

// The bundled content over http on a loopback port, except that covers never come: a cover
// request stays pending until the server stops.
class CoverlessServer {
public:
    explicit CoverlessServer(fs::path root) : root_(std::move(root)) {
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const fs::path file = root_ / req.matches[1].str();
            if (file.extension() == ".jpg") {
                ++coverAsks_;
                while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                res.status = 503;
                return;
            }
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                res.status = 404;
                return;
            }
            res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the test server found no free port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CoverlessServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int coverAsks() const { return coverAsks_; }

private:
    fs::path root_;
    httplib::Server server_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> coverAsks_{0};
    int port_ = 0;
    std::thread thread_;
};

// A run over http that ends on the results screen while the song bars' covers are still on their
// way, then the game shuts down: the pending requests are cancelled and the tasks that wait on
// them run to their end, so nothing they hold is left behind (the sanitizer build checks for
// leaks when the test process exits).
TEST(SimulationHttp, CoversStillPendingAtShutdownAreCancelledAndUnwound) {
    // The road is drawn: a few seeds (demo01 with seed 148, say) have the perfect bot hit a barrier.
    engine::Random::Seed(7);
    storage_test::TempFolder data;
    engine::DataFolder::SetOverride(data.path());
    engine::PlayerPrefs::Close();
    const std::string header = GameConfig::Header();
    {
        CoverlessServer server(fs::path(LUMO_SOURCE_DIR) / "content");
        GameConfig::SetHeader(server.BaseUrl());
        {
            Simulation sim({.timeout = 60.0});
            sim.StartUp();
            sim.LoadSong("demo01");
            auto bot = MakeBot("perfect");
            const RunResult result = sim.Play(*bot, ReviveChoice::Never);
            EXPECT_TRUE(result.finished);
            ASSERT_NE(sim.Panel("SettlementPanel"), nullptr);
            // Let the results screen's cover requests reach the server.
            for (int i = 0; i < 500 && server.coverAsks() == 0; ++i) {
                sim.Tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_GT(server.coverAsks(), 0);
            EXPECT_GT(engine::WebClient::Instance().pendingCount(), 0u);
        }
        EXPECT_EQ(engine::WebClient::Instance().pendingCount(), 0u);
    }
    GameConfig::SetHeader(header);
    engine::PlayerPrefs::Close();
    engine::DataFolder::ClearOverride();
}

}  // namespace
}  // namespace lumo::app
