/*
 * Sets up what a screen needs to run in a test: loaded templates, a layered canvas handed to the
 * panel manager, and a song catalogue that lives in memory. The catalogue answers from maps the
 * test fills, and records the calls made to it so that a test can check them afterwards. Previews
 * are queued until the test releases them, whereas covers are delivered at once. Templates must be
 * loaded and the canvas complete before a panel is shown.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../progress/economy_fixture.h"
#include "engine/assets/asset_catalog.h"
#include "framework/core/timer_manager.h"
#include "music/music_manager.h"
#include "music/song_catalog.h"
#include "shared/global_manager.h"
#include "panels/fab_manager.h"
#include "panels/panel_manager.h"

namespace lumo::test {

// A catalogue held in memory; previews start when the test says so.
class FakeCatalog final : public SongCatalog {
public:
    // Both maps share the song id as key. Lookups go through at(), so an id that was never added
    // throws std::out_of_range instead of yielding an empty song.
    std::map<std::string, SongInfo, std::less<>> songs;
    std::map<std::string, SongProgress, std::less<>> progress;
    // Handed out unchanged by GetSettlementMusic; the test fills them itself, as Add does not
    // touch them.
    std::vector<std::string> unlockedOffer, lockedOffer;
    std::vector<std::string> unlocked;  // UnlockMusic calls
    std::vector<std::string> order;      // every song, in the order added
    std::vector<std::string> hot;
    std::vector<std::pair<std::string, bool>> likes;  // SetLikeMusic calls
    bool localCopies = true;
    std::vector<std::function<void()>> pendingPreviews;
    int stops = 0;

    // Adding an id again overwrites its two records but appends it to the order once more, so the
    // song tables would list it twice.
    void Add(const std::string& id, int unlockCost, bool isUnlock, std::string style = "normal") {
        songs[id] = SongInfo{id, "Song " + id, "Singer " + id, std::move(style), unlockCost, false};
        progress[id] = SongProgress{id, 0, 0, isUnlock, false};
        order.push_back(id);
    }
    SongInfo GetMusicItemById(std::string_view id) override { return songs.at(std::string(id)); }
    SongProgress GetMusicData(std::string_view id) override { return progress.at(std::string(id)); }
    // Replaces the whole record, and creates it when the id is new, unlike the unlock and like
    // setters, which need an existing one.
    void SetMusicData(const SongProgress& data) override { progress[data.musicId] = data; }
    std::vector<std::string> GetSettlementMusic(bool isUnlock) override { return isUnlock ? unlockedOffer : lockedOffer; }
    void UnlockMusic(std::string_view id) override {
        // The call is noted before the lookup, so it stays on record even when an unknown id then
        // throws.
        unlocked.emplace_back(id);
        progress.at(std::string(id)).isUnlock = true;
    }
    void SetLikeMusic(std::string_view id, bool like) override {
        likes.emplace_back(id, like);
        progress.at(std::string(id)).isLike = like;
    }
    // As the library sorts them: "all" and "hot" locked first, "mine" the unlocked ones, liked first.
    std::vector<std::string> GetMusicTableByName(MusicTableName name) override {
        std::vector<std::string> ids;
        // Goes over the list twice: pass 0 takes the songs that satisfy `first`, pass 1 the rest,
        // so each kept entry appears once and the given order survives within both groups. With a
        // unlocked, b locked and c unlocked, "all" gives b, a, c.
        const auto pick = [&](const std::vector<std::string>& from, auto keep, auto first) {
            for (int pass = 0; pass < 2; ++pass)
                for (const auto& id : from)
                    if (keep(progress.at(id)) && first(progress.at(id)) == (pass == 0)) ids.push_back(id);
        };
        const auto all = [](const SongProgress&) { return true; };
        const auto locked = [](const SongProgress& p) { return !p.isUnlock; };
        switch (name) {
            case MusicTableName::allMusicTable: pick(order, all, locked); break;
            case MusicTableName::hotMusicTable: pick(hot, all, locked); break;
            case MusicTableName::myMusicTable:
                pick(order, [](const SongProgress& p) { return p.isUnlock; }, [](const SongProgress& p) { return p.isLike; });
                break;
        }
        return ids;
    }
    void PlayMusic(std::string_view, std::function<void()> started) override { pendingPreviews.push_back(std::move(started)); }
    void StopMusic() override { ++stops; }
    bool CheckMusicExist(std::string_view) override { return localCopies; }
    // 2 x 2 pixels at four bytes each make the 16 bytes.
    std::shared_ptr<const engine::Texture> cover =
        std::make_shared<engine::Texture>("cover", 2, 2, std::vector<std::uint8_t>(16, 200));
    // Every cover asked for, with whether its asker still wants it.
    std::vector<std::pair<std::string, std::function<bool()>>> coverAsks;
    // `done` runs before this returns and without asking `wanted`, which is kept so that a test
    // can call it later and see whether the asker has lost interest.
    void GetCdCover(std::string_view musicId, int, std::function<bool()> wanted,
                    std::function<void(std::shared_ptr<const engine::Texture>)> done) override {
        coverAsks.emplace_back(std::string(musicId), std::move(wanted));
        done(cover);
    }
    void StartPreviews() {
        // The queue is moved out before it is run: a callback that asks for another preview
        // appends to the member, not to the vector being walked, and that preview waits for the
        // next call.
        auto pending = std::move(pendingPreviews);
        for (auto& p : pending) p();
    }
};

// The economy fixture with the panel canvas of start-up: six layers and the hidden test button,
// the shipped screen templates loaded, and an in-memory song catalogue.
class PanelTest : public EconomyTest {
protected:
    void SetUp() override {
        EconomyTest::SetUp();
        // The shipped assets have to be open before the labels below can be loaded from them.
        engine::AssetCatalog::Open(engine::AssetCatalog::DefaultRoot());
        for (const char* label : {"PanelFab", "UIFab"}) {
            auto load = FabManager::Instance().LoadFabFolderByLabel(label);
            // Loading advances with the frames, so the loop steps until it is done, at most ten
            // times so that it cannot spin forever.
            for (int i = 0; i < 10 && !load.done(); ++i) Step();
            EXPECT_TRUE(load.Get());
        }
        canvas = Element("PanelCanvas", nullptr);
        for (const char* layer : {"Top", "TopLower", "Middle", "MiddleLower", "Bottom", "BottomLower"})
            Element(layer, canvas);
        // Added to Top before anything else, so it is child 0 and a tip shown later becomes child
        // 1.
        engine::Node* test = Element("testBtn", canvas->Find("Top"));
        test->AddComponent<engine::ui::Button>();
        // Initialize throws when a layer node is missing, so it comes after all six have been
        // made.
        PanelManager::Instance().Initialize(canvas);
        SongCatalog::SetInstance(&catalog);
    }
    void TearDown() override {
        EconomyTest::TearDown();
    }
    static PanelManager& Panels() { return PanelManager::Instance(); }
    // Returns the panel's component by reference. The check is an EXPECT because ASSERT can only
    // be used in functions returning void.
    template <class T>
    static T& Show(std::string_view name, PanelHierarchy layer = PanelHierarchy::Middle,
                   PanelCacheMode mode = PanelCacheMode::Normal) {
        engine::Node* n = Panels().ShowPanel(name, layer, mode);
        EXPECT_NE(n, nullptr);
        return *n->GetComponent<T>();
    }
    // Invokes the handler directly, without going through the event system, so a click works even
    // while touch is forbidden. A failed ASSERT leaves only this helper, not the calling test.
    static void Click(engine::Node* root, const char* path) {
        engine::Node* n = root->Find(path);
        ASSERT_NE(n, nullptr) << path;
        n->GetComponent<engine::ui::Button>()->onClick.Invoke();
    }
    static std::string TextAt(engine::Node* root, const char* path) {
        return root->Find(path)->GetComponent<engine::ui::Text>()->text;
    }

    engine::Node* canvas = nullptr;
    FakeCatalog catalog;
};

}  // namespace lumo::test
