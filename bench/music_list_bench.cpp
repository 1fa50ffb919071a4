// The song tab with a music table of 1,000 songs: opening a list (its bars made and filled) and
// reusing one bar for another song, with the heap allocations each takes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/assets/asset_catalog.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"
#include "engine/ui/rect_transform.h"
#include "music/music_manager.h"
#include "music/song_catalog.h"
#include "panels/fab_manager.h"
#include "progress/music_bar.h"
#include "run/register_components.h"
#include "screens/music_scroll_view.h"

namespace {

// Also the wrap-around in BM_MusicBarReuse, which keeps its index inside `ids`.
constexpr int kSongs = 1000;

// 1,000 rows made from the six bundled ones with new identifiers; covers are asked for and never
// arrive, as while they download.
class ThousandSongs final : public lumo::SongCatalog {
public:
    // Names and styles repeat by i % 6: row 9 becomes "song9", "Midnight Relay", "normal", 200 and
    // false, since 9 % 6 is 3 and 9 is odd. `ids` keeps the order of making, which the maps do
    // not: they sort "song10" before "song2".
    ThousandSongs() {
        const char* names[] = {"Sunlit Steps", "Paper Moons", "Glass Avenue", "Midnight Relay", "Voltage Bloom", "Hyperlane"};
        const char* styles[] = {"easy", "easy", "normal", "normal", "hard", "hard"};
        for (int i = 0; i < kSongs; ++i) {
            const std::string id = "song" + std::to_string(i);
            ids.push_back(id);
            songs[id] = lumo::SongInfo{id, names[i % 6], "Singer", styles[i % 6], i % 6 < 3 ? 0 : 200, i % 2 == 0};
            progress[id] = lumo::SongProgress{id, i % 6, 0, i % 6 < 3, false, false};
        }
    }
    // The id must be one from `ids`: the lookup's result is used as found, here and in
    // GetMusicData.
    lumo::SongInfo GetMusicItemById(std::string_view id) override { return songs.find(id)->second; }
    lumo::SongProgress GetMusicData(std::string_view id) override { return progress.find(id)->second; }
    void SetMusicData(const lumo::SongProgress&) override {}
    std::vector<std::string> GetSettlementMusic(bool) override { return {}; }
    void UnlockMusic(std::string_view) override {}
    void SetLikeMusic(std::string_view, bool) override {}
    // Whatever table is asked for, all 1,000 ids are copied into a new vector, so a call inside a
    // measured stretch adds to its allocations.
    std::vector<std::string> GetMusicTableByName(lumo::MusicTableName) override { return ids; }
    void PlayMusic(std::string_view, std::function<void()>) override {}
    void StopMusic() override {}
    bool CheckMusicExist(std::string_view) override { return true; }
    void GetCdCover(std::string_view, int, std::function<bool()>, std::function<void(std::shared_ptr<const engine::Texture>)>) override {}

    std::vector<std::string> ids;
    // std::less<> lets find take the string_view directly, with no temporary std::string for the
    // key that could add to the counts.
    std::map<std::string, lumo::SongInfo, std::less<>> songs;
    std::map<std::string, lumo::SongProgress, std::less<>> progress;
};

// An engine with the interface templates loaded and a host 1,398 units tall (the song tab's list).
struct SongTab {
    SongTab() {
        lumo::RegisterGameComponents();
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        auto load = lumo::FabManager::Instance().LoadFabFolderByLabel("UIFab");
        // The load advances as frames run, so they are run until it is done; the limit of 100
        // keeps a load that does not finish from hanging the benchmark.
        for (int i = 0; i < 100 && !load.done(); ++i) engine.RunFrames(1, engine::Time::kFixedStep);
        lumo::SongCatalog::SetInstance(&catalog);
        host = engine::Node::Create("host");
        host->AddComponent<engine::ui::RectTransform>()->sizeDelta = {1080.0f, 1398.0f};
    }
    // The view is a component of the new node under `host`, so the pointer is good only until that
    // node is destroyed, as BM_MusicListOpen1000 does after each opening.
    lumo::MusicScrollView* Open() {
        engine::Node* fab = lumo::FabManager::Instance().GetFabByName("UIFab", "musicScrollView");
        auto* view = fab->Instantiate(host)->GetComponent<lumo::MusicScrollView>();
        view->Init("allMusicTable");
        return view;
    }
    engine::Services services;
    engine::Engine engine;
    ThousandSongs catalog;
    engine::Node* host = nullptr;
};

void BM_MusicListOpen1000(benchmark::State& state) {
    SongTab tab;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        // Counted around Open alone and summed, since one difference over the whole loop would
        // take in the teardown and its frame as well.
        const auto before = bench::AllocationCount();
        lumo::MusicScrollView* view = tab.Open();
        allocs += bench::AllocationCount() - before;
        benchmark::DoNotOptimize(view->barNum());
        state.PauseTiming();
        engine::Destroy(view->node());
        tab.engine.RunFrames(1, engine::Time::kFixedStep);
        state.ResumeTiming();
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MusicListOpen1000)->Unit(benchmark::kMillisecond);

void BM_MusicBarReuse(benchmark::State& state) {
    SongTab tab;
    lumo::MusicScrollView* view = tab.Open();
    lumo::MusicBar* bar = view->bars()[0];
    int k = 0;
    // Read once the list is open, so the cost of opening it is left out. The loop then walks the
    // ids from song0 to song999 and starts again, so successive Init calls get different songs.
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        bar->Init(tab.catalog.ids[k], "HomePanel");
        k = (k + 1) % kSongs;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MusicBarReuse);

}  // namespace
