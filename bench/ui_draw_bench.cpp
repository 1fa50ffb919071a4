/*
 * Measures what it costs to turn a canvas into a list of quads, in time and in allocations per
 * frame. Two fixtures build the scenes, the second adding its nodes to the first one's canvas, and
 * each benchmark draws one of them through a different path. Both draw once before counting, then
 * clear and refill the same list in every iteration, so the figures describe a warm frame.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/render/ui_draw_list.h"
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
        canvas = engine::Node::Create("Game_2D");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::CanvasScaler>();
        for (int i = 0; i < 12; ++i) {
            engine::Node* n = engine::Node::Create("image" + std::to_string(i), canvas);
            n->AddComponent<engine::ui::RectTransform>()->anchoredPosition = {10.0f * i, 20.0f * i};
            auto* image = n->AddComponent<engine::ui::Image>();
            // Only the first image takes the radial fill path, at 60 percent; the other eleven
            // keep the default type.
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
            // The labels step down from 300 to -300 in strides of 150. Their boxes are 240 high,
            // so neighbours overlap by 90.
            rt->anchoredPosition = {0.0f, 300.0f - 150.0f * y++};
            // The last label has 21 full-width characters, about 1260 units at size 60, so it
            // cannot fit on one line of 700.
            rt->sizeDelta = {700.0f, 240.0f};
            auto* text = n->AddComponent<engine::ui::Text>();
            text->text = label;
            text->fontSize = 60;
        }
    }
    // As a member it is constructed before the constructor body creates the first node, and it
    // lives as long as the fixture. The benchmarks draw this engine's scene.
    engine::Engine engine;
    engine::Node* canvas = nullptr;
};

void BM_CanvasDrawList(benchmark::State& state) {
    HudCanvas hud;
    engine::ui::CanvasDrawList list;
    list.AddScene(hud.engine.scene());  // glyphs rasterised once, outside the loop
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        bench::BeginAllocationWindow();
        // Clearing first keeps the list at one frame's content, so the quads counter read after
        // the loop is a per-frame number, not a running total.
        list.Clear();
        list.AddScene(hud.engine.scene());
        bench::EndAllocationWindow();
        benchmark::DoNotOptimize(list.quads().data());
    }
    // kAvgIterations divides the total by the iteration count: 500 allocations over 1000 frames
    // show as 0.5.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["quads"] = static_cast<double>(list.quads().size());
}
BENCHMARK(BM_CanvasDrawList);

// The HUD with the interface's drawn look on top: shaped panels with outlines and halos, icons
// and labels that shrink to fit.
struct ArtCanvas : HudCanvas {
    // The base constructor has already run, so canvas is set and the HUD's nodes are created
    // before these.
    ArtCanvas() {
        const engine::ui::ShapeKind kinds[] = {engine::ui::ShapeKind::RoundedRect, engine::ui::ShapeKind::Ellipse,
                                               engine::ui::ShapeKind::Star};
        for (int i = 0; i < 6; ++i) {
            engine::Node* n = engine::Node::Create("panel" + std::to_string(i), canvas);
            auto* rt = n->AddComponent<engine::ui::RectTransform>();
            // The panels run from x = -200 to 200 in steps of 80 and are 160 wide, so each covers
            // half of the next.
            rt->anchoredPosition = {-200.0f + 80.0f * i, -400.0f};
            rt->sizeDelta = {160.0f, 90.0f};
            auto* image = n->AddComponent<engine::ui::Image>();
            // Each shape appears twice: panels 0 and 3 are rounded rectangles, 1 and 4 ellipses, 2
            // and 5 stars.
            image->shape = kinds[i % 3];
            image->cornerRadius = 24.0f;
            image->outlineWidth = 3.0f;
            image->glowSize = 12.0f;
        }
        const char* icons[] = {"cog", "diamond", "bolt", "check"};
        for (const char* icon : icons) {
            engine::Node* n = engine::Node::Create(std::string("icon_") + icon, canvas);
            n->AddComponent<engine::ui::RectTransform>()->sizeDelta = {64.0f, 64.0f};
            auto* text = n->AddComponent<engine::ui::Text>();
            text->icon = icon;
            text->fontSize = 48;
        }
        engine::Node* n = engine::Node::Create("fitted", canvas);
        n->AddComponent<engine::ui::RectTransform>()->sizeDelta = {300.0f, 60.0f};
        auto* fitted = n->AddComponent<engine::ui::Text>();
        fitted->text = "网络连接失败，请检查网络设置 Tap to retry";
        fitted->fontSize = 48;
        // At size 48 the 14 full-width characters alone need about 672 units, more than twice the
        // box's 300, so the label has to shrink; minFontSize sets the lower limit.
        fitted->bestFit = true;
        fitted->minFontSize = 12;
    }
};

// Allocations per frame once warm, through the path the window draws with each frame.
void BM_CanvasFrame(benchmark::State& state) {
    ArtCanvas art;
    // Builder and list both outlive the loop, so whatever storage they keep from the warm-up frame
    // is there for the counted ones.
    engine::CanvasFrameBuilder frame;
    engine::UiDrawList list;
    frame.AddCanvases(art.engine.scene(), list);  // glyphs rasterised and labels laid out once
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        bench::BeginAllocationWindow();
        list.Clear();
        frame.AddCanvases(art.engine.scene(), list);
        bench::EndAllocationWindow();
        benchmark::DoNotOptimize(list.quads().data());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["quads"] = static_cast<double>(list.quads().size());
}
BENCHMARK(BM_CanvasFrame);

}  // namespace
