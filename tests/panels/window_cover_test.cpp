// A screen opened over another one covers it: inside its window nothing of the screen under it
// shows through. Each shipped template is drawn as the window's 2D pass would draw it (its quads in
// tree order, the shapes through the CPU twin of the shader, blended source over), once over a
// white screen and once over a black one; within the window the two pictures must be the same.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "panels/template_canvas.h"

#include "engine/assets/node_json.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_draw_list.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/screen.h"
#include "engine/ui/shape.h"
#include "engine/ui/text.h"
#include "test_support.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using engine::ui::CanvasQuad;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// The screens that open over another screen, and the window each covers it with ("" the whole
// screen).
struct Window {
    const char* folder;
    const char* templateName;
    const char* path;
};
const Window kWindows[] = {
    {"PanelFab", "AddDiamondPanel", "Panel"},   {"PanelFab", "CalibrationPanel", "Panel"},
    {"PanelFab", "GameSettingPanel", "backBord"}, {"PanelFab", "RevivalPanel", "board"},
    {"PanelFab", "SettlementPanel", ""},         {"PanelFab", "GameLoadPanel", ""},
    {"PanelFab", "TestPanel", "card"},           {"UIFab", "Tips", ""},
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every element's quads in tree order, as the canvas draw list lays out one canvas.
void Draw(const engine::Node* node, const engine::ui::CanvasDrawList& list, std::vector<CanvasQuad>& out) {
    if (!node->activeInHierarchy()) return;
    for (std::size_t i = 0; i < node->componentCount(); ++i) {
        const auto* c = node->component(i);
        if (!c->enabled()) continue;
        if (const auto* image = dynamic_cast<const engine::ui::Image*>(c))
            list.AddImage(*image, out);
        else if (const auto* text = dynamic_cast<const engine::ui::Text*>(c))
            list.AddText(*text, out);
        else if (const auto* raw = dynamic_cast<const engine::ui::RawImage*>(c))
            list.AddRawImage(*raw, out);
    }
    for (std::size_t i = 0; i < node->childCount(); ++i) Draw(node->child(i), list, out);
}

float Cross(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

// The colour `quad` gives the pixel centred at `p` (alpha not premultiplied), or nothing when it
// misses it. `pixel` is how many element units a screen pixel spans.
bool QuadColor(const CanvasQuad& quad, vec2 p, float pixel, vec4& colour) {
    const auto& c = quad.corners;
    for (const std::array<int, 3> tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        const vec2 a = c[tri[0]], b = c[tri[1]], d = c[tri[2]];
        const float area = Cross(b - a, d - a);
        if (std::abs(area) < 1e-6f) continue;
        const float wb = Cross(p - a, d - a) / area, wd = Cross(b - a, p - a) / area, wa = 1.0f - wb - wd;
        if (wa < 0.0f || wb < 0.0f || wd < 0.0f) continue;
        const auto at = [&](const std::array<vec2, 4>& v) { return wa * v[tri[0]] + wb * v[tri[1]] + wd * v[tri[2]]; };
        vec4 fill = quad.color;
        if (const auto& t = quad.texture) {
            const vec2 uv = at(quad.uvs);
            const int x = std::clamp(static_cast<int>(uv.x * t->width()), 0, t->width() - 1);
            const int y = std::clamp(static_cast<int>(uv.y * t->height()), 0, t->height() - 1);
            const std::uint8_t* px = &t->rgba()[(static_cast<std::size_t>(y) * t->width() + x) * 4];
            fill *= vec4(px[0], px[1], px[2], px[3]) / 255.0f;
        }
        colour = quad.shape.shaped() ? engine::ui::ShapeColor(quad.shape, at(quad.shape.local), fill, pixel) : fill;
        return true;
    }
    return false;
}

vec3 Composite(const std::vector<CanvasQuad>& quads, vec2 p, float pixel, vec3 under) {
    vec3 dst = under;
    for (const auto& q : quads) {
        vec4 c;
        if (QuadColor(q, p, pixel, c)) dst = vec3(c) * c.a + dst * (1.0f - c.a);
    }
    return dst;
}

class WindowCoverTest : public test::EngineTest {
protected:
    void TearDown() override {
        engine::ui::Screen::Reset();
        EngineTest::TearDown();
    }
};

TEST_F(WindowCoverTest, NothingOfTheScreenUnderAWindowShowsThroughIt) {
    engine::ui::Screen::SetSize({540, 960});
    const fs::path templates = fs::path(LUMO_SOURCE_DIR) / "assets" / "templates";
    for (const Window& w : kWindows) {
        SCOPED_TRACE(std::string(w.templateName) + "/" + w.path);
        const fs::path file = templates / w.folder / (std::string(w.templateName) + ".json");
        const nlohmann::json canvas = test::TemplateOnCanvas(nlohmann::json::parse(ReadFile(file)));
        const auto root = engine::NodeFromJson(canvas, file.string());
        engine::Node* screen = root->child(0)->child(0);
        const engine::Node* windowNode = *w.path ? screen->Find(w.path) : screen;
        ASSERT_NE(windowNode, nullptr);
        const auto* window = windowNode->GetComponent<engine::ui::Image>();
        ASSERT_NE(window, nullptr);

        const engine::ui::CanvasDrawList list;
        std::vector<CanvasQuad> own;
        list.AddImage(*window, own);
        ASSERT_FALSE(own.empty()) << "the window draws nothing";
        std::vector<CanvasQuad> quads;
        Draw(screen, list, quads);

        // The window's rect on the screen, and the part of it clear of its round corners and rim.
        const float scale = window->canvas()->rootCanvas()->scaleFactor();
        vec2 lo(1e9f), hi(-1e9f);
        for (const auto& q : own)
            for (const vec2 c : q.corners) {
                lo = glm::min(lo, c);
                hi = glm::max(hi, c);
            }
        const vec2 centre = (lo + hi) * 0.5f;
        const auto& shape = own.front().shape;
        const vec2 half = shape.shaped() ? shape.halfSize * scale : (hi - lo) * 0.5f;
        const float inset = ((shape.shaped() ? shape.radius + shape.outline : 0.0f) + 4.0f) * scale;
        const vec2 reach = glm::max(half - vec2(inset), vec2(0.0f));
        int covered = 0, samples = 0;
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
                const vec2 p = centre + reach * (vec2(i, j) / 4.0f - 1.0f);
                const vec3 overWhite = Composite(quads, p, 1.0f / scale, vec3(1.0f));
                const vec3 overBlack = Composite(quads, p, 1.0f / scale, vec3(0.0f));
                const float seen = std::max({std::abs(overWhite.r - overBlack.r), std::abs(overWhite.g - overBlack.g),
                                             std::abs(overWhite.b - overBlack.b)});
                ++samples;
                // Less than half a step of an 8-bit display.
                if (seen < 0.5f / 255.0f)
                    ++covered;
                else if (samples - covered <= 3)
                    ADD_FAILURE() << "at (" << p.x << ", " << p.y << ") px the screen under it shows through by "
                                  << seen * 100.0f << " %";
            }
        EXPECT_EQ(covered, samples) << "of the window's points sampled, so many are covered";
    }
}

}  // namespace
}  // namespace lumo
