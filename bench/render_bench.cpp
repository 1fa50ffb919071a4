/*
 * Measures the CPU work of gathering what a frame draws: one benchmark fills a render queue from
 * the scene's mesh renderers, the other a draw list from its canvases. Both build the same
 * FrameScene, so each walks a scene that also holds the other's objects. The queue benchmark also
 * reports allocations per pass and how many items the queue held at the end; the canvas one
 * reports time alone.
 */
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "alloc_counter.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_queue.h"
#include "engine/render/ui_draw_list.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

// What a window frame walks before any GL call: a stretch of road (strip pieces ahead of the
// camera, some faded), tiles drawn as stand-in boxes, and the HUD's images.
struct FrameScene {
    // The engine member, though declared last, is built before this body runs, so it is there when
    // the nodes are created.
    FrameScene() {
        for (int i = 0; i < 40; ++i) {
            engine::Node* n = engine::Node::Create("road" + std::to_string(i));
            n->SetLocalPosition({0.0f, 0.0f, 10.0f * static_cast<float>(i)});
            // The depth of 10 equals the spacing of the pieces, so the strips meet end to end.
            n->AddComponent<engine::MeshFilter>()->SetShape(
                {.shape = "Strip", .width = 16, .depth = 10, .lengthSegments = 4, .widthSegments = 8});
            auto* r = n->AddComponent<engine::MeshRenderer>();
            if (i % 5 == 0) r->material().SetFloat("_Alpha", 0.6f);
        }
        for (int i = 0; i < 60; ++i) {
            engine::Node* n = engine::Node::Create("tile" + std::to_string(i));
            // Tiles cycle through x = -6, -2, 2 and 6 as z grows by 6: tile 5 lands at x = -2, z =
            // 50.
            n->SetLocalPosition({static_cast<float>(i % 4) * 4.0f - 6.0f, 0.5f, 20.0f + 6.0f * static_cast<float>(i)});
            n->AddComponent<engine::MeshRenderer>()->material().SetColor("_Color", {0.004f, 1, 1, 1});
        }
        engine::Node* canvas = engine::Node::Create("Game_2D");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::CanvasScaler>();
        for (int i = 0; i < 10; ++i) {
            engine::Node* n = engine::Node::Create("image" + std::to_string(i), canvas);
            n->AddComponent<engine::ui::RectTransform>()->anchoredPosition = {10.0f * i, 20.0f * i};
            n->AddComponent<engine::ui::Image>();
        }
    }
    engine::Engine engine;
};

void BM_RenderQueueCollect(benchmark::State& state) {
    FrameScene scene;
    engine::RenderQueue queue;
    // Shifting the world by (0, -12, 20) puts the eye at (0, 12, -20), above the road and before
    // its first piece.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -12.0f, 20.0f));
    queue.Collect({&scene.engine.scene()}, view);  // the queue keeps its capacity from here on
    const auto before = bench::AllocationCount();
    for (auto _ : state) {
        queue.Collect({&scene.engine.scene()}, view);
        benchmark::DoNotOptimize(queue.opaque().data());
    }
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["drawn"] = static_cast<double>(queue.opaque().size() + queue.transparent().size());
}
BENCHMARK(BM_RenderQueueCollect);

void BM_CanvasImages(benchmark::State& state) {
    FrameScene scene;
    engine::UiDrawList list;
    for (auto _ : state) {
        // Each pass starts from an empty list, so it measures one frame's quads and not a growing
        // total.
        list.Clear();
        engine::AddCanvases(scene.engine.scene(), list);
        benchmark::DoNotOptimize(list.quads().data());
    }
}
BENCHMARK(BM_CanvasImages);

}  // namespace
