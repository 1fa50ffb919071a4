/*
 * Builds the callback that restyles certain HUD images, chosen by the name of their node. A
 * recognised image gets one altered copy of its plain quad added to the draw list and the callback
 * returns true; otherwise it returns false and adds nothing. Two small textures made in code
 * supply the shapes, and the HUD components' materials supply the colours of the lights.
 */
#include "app/hud_look.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "hud/game_ui_ctr.h"
#include "hud/game_ui_light.h"

namespace lumo::app {

namespace {

// White with alpha falling from the top row to nothing at the bottom.
std::shared_ptr<const engine::Texture> Ramp() {
    // Built on the first call and kept by the static, so later calls share one texture instead of
    // filling the pixels again.
    static const auto texture = [] {
        constexpr int kRows = 64;
        std::vector<std::uint8_t> px(kRows * 4, 255);
        for (int y = 0; y < kRows; ++y) {
            const float t = 1.0f - static_cast<float>(y) / (kRows - 1);
            // Squaring makes the fade drop quickly: row 0 gets 255, row 32 about 62 and row 63
            // gets 0.
            px[y * 4 + 3] = static_cast<std::uint8_t>(std::lround(t * t * 255.0f));
        }
        return std::make_shared<const engine::Texture>("hud_ramp", 1, kRows, std::move(px));
    }();
    return texture;
}

// A white disc with a soft edge.
std::shared_ptr<const engine::Texture> Dot() {
    static const auto texture = [] {
        constexpr int kSize = 64;
        std::vector<std::uint8_t> px(kSize * kSize * 4, 255);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float d = std::hypot(x + 0.5f - kSize / 2.0f, y + 0.5f - kSize / 2.0f) / (kSize / 2.0f);
                // Alpha stays full out to two thirds of the radius, then falls linearly to 0 at
                // the rim; at 5/6 it is about 127. The clamp keeps the corners, where d exceeds 1,
                // from going negative.
                px[(y * kSize + x) * 4 + 3] = static_cast<std::uint8_t>(std::clamp((1.0f - d) * 3.0f, 0.0f, 1.0f) * 255.0f);
            }
        return std::make_shared<const engine::Texture>("hud_dot", kSize, kSize, std::move(px));
    }();
    return texture;
}

glm::vec4 MaterialColor(const engine::Material& m, glm::vec4 fallback) {
    return m.HasColor("_Color") ? m.GetColor("_Color") : fallback;
}

}  // namespace

engine::UiImageStyle HudLook() {
    return [](const engine::ui::Image& image, const engine::UiQuad& plain, engine::UiDrawList& list) {
        const engine::Node* node = image.node();
        const std::string& name = node->name();
        const engine::Node* parent = node->parent();
        if (name == "backLight" && parent) {
            const auto* hud = parent->GetComponent<GameUiCtr>();
            if (!hud) return false;
            engine::UiQuad q = plain;
            const glm::vec4 c = MaterialColor(hud->backLightMaterial(), glm::vec4(1.0f));
            // The material replaces the hue, while the image's own alpha still scales the result,
            // so fading the image fades the light.
            q.color = glm::vec4(glm::vec3(c), plain.color.a * c.a * 0.55f);
            q.texture = Ramp();
            list.Add(q);
            return true;
        }
        if (name == "light") {
            const auto* light = node->GetComponent<GameUILight>();
            if (!light) return false;
            engine::UiQuad q = plain;
            // With no "_Color" the fallback alpha of 0 makes this light invisible, unlike the back
            // light, whose fallback is opaque white.
            const glm::vec4 c = MaterialColor(light->material(), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
            q.color = glm::vec4(glm::vec3(c), plain.color.a * c.a);
            list.Add(q);
            return true;
        }
        if (name == "comboImg") {
            // The combo's plate has no picture of its own: a thin glowing rule above the count.
            const glm::vec2 size = plain.max - plain.min;
            engine::UiQuad q = plain;
            // On a 200 by 100 plate the rule spans 10 to 190 across and 42 to 58 down.
            q.min = plain.min + size * glm::vec2(0.05f, 0.42f);
            q.max = plain.min + size * glm::vec2(0.95f, 0.58f);
            q.texture = Ramp();
            q.color.a *= 0.6f;
            list.Add(q);
            return true;
        }
        if (name == "finger") {
            engine::UiQuad q = plain;
            q.texture = Dot();
            q.color.a *= 0.7f;
            list.Add(q);
            return true;
        }
        return false;
    };
}

}  // namespace lumo::app
