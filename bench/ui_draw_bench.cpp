#include <string>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

// A HUD-sized canvas: a dozen images (one a radial dial) and labels in both scripts, one wrapping.
struct HudCanvas {
    HudCanvas() {
        engine::Node* canvas = engine::Node::Create("Game_2D");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::CanvasScaler>();
        for (int i = 0; i < 12; ++i) {
            engine::Node* n = engine::Node::Create("image" + std::to_string(i), canvas);
            n->AddComponent<engine::ui::RectTransform>()->anchoredPosition = {10.0f * i, 20.0f * i};
            auto* image = n->AddComponent<engine::ui::Image>();
            if (i == 0) {
                image->type = engine::ui::ImageType::Filled;
                image->fillMethod = engine::ui::FillMethod::Radial360;
                image->SetFillAmount(0.6f);
            }
        }
        const char* labels[] = {"123456", "Perfect", "重新加载歌单", "x3",
                                "网络连接失败，请检查网络设置后重新加载歌单 Tap to retry"};
        int y = 0;
        for (const char* label : labels) {
            engine::Node* n = engine::Node::Create("text", canvas);
            auto* rt = n->AddComponent<engine::ui::RectTransform>();
            rt->anchoredPosition = {0.0f, 300.0f - 150.0f * y++};
            rt->sizeDelta = {700.0f, 240.0f};
            auto* text = n->AddComponent<engine::ui::Text>();
            text->text = label;
            text->fontSize = 60;
        }
    }
    engine::Engine engine;
};

void BM_CanvasDrawList(benchmark::State& state) {
    HudCanvas hud;
    engine::ui::CanvasDrawList list;
    list.AddScene(hud.engine.scene());  // glyphs rasterised once, outside the loop
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        list.Clear();
        list.AddScene(hud.engine.scene());
        benchmark::DoNotOptimize(list.quads().data());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["quads"] = static_cast<double>(list.quads().size());
}
BENCHMARK(BM_CanvasDrawList);

}  // namespace
