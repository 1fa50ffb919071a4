/*
 * Plays the pop-up as two chained tweens: Init starts the rise, the end of the rise starts the
 * fade, and the end of the fade calls Recycle. Both handles are members, so OnDisable or a new
 * Init can stop whichever is running. Undisturbed, the whole run lasts 0.3 s + 0.3 s = 0.6 s.
 */
#include "hud/game_score_text.h"

#include <stdexcept>

#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/tween/tweens.h"
#include "engine/ui/text.h"
#include "framework/core/color_util.h"
#include "framework/core/mono_pool_object.h"

namespace lumo {

GameScoreText::GameScoreText()
    : colorArr{framework::ColorUtil::HexToColor("a801ff"), framework::ColorUtil::HexToColor("cbb829"),
               framework::ColorUtil::HexToColor("ee008e"), framework::ColorUtil::HexToColor("03fbad"),
               framework::ColorUtil::HexToColor("a3558d"), framework::ColorUtil::HexToColor("5a2666")} {}

void GameScoreText::Awake() {
    _label = GetComponent<engine::ui::Text>();
    if (!_label) throw std::runtime_error("GameScoreText on \"" + name() + "\" needs a Text on its node");
}

void GameScoreText::OnDisable() {
    // Back in the pool (or gone): a pending motion must not reach into the next use.
    _rise.Kill();
    _fade.Kill();
}

void GameScoreText::Init(const std::string& str) {
    using namespace engine::tween;
    // Covers an Init that comes before Awake, or after the weak label reference has lapsed.
    if (!_label) Awake();
    _rise.Kill();
    _fade.Kill();
    engine::ui::Text* text = _label.get();
    text->text = str;
    text->color = colorArr[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(colorArr.size())))];
    // Starts opaque whatever alpha the palette entry carries, since the fade runs down from here.
    text->color.a = 1.0f;

    // The target is relative to the current height: a node at y = 1.5 rises to 3.5.
    const float y0 = node()->localPosition().y;
    _rise = LocalMoveY(node(), y0 + kRise, kRiseTime).SetEase(Ease::OutSine).SetLink(this).OnComplete([this, text] {
        _fade = Fade(text, 0.0f, kFadeTime).SetEase(Ease::OutSine).SetLink(this).OnComplete([this] { Recycle(); });
    });
}

void GameScoreText::Recycle() {
    if (auto* pooled = GetComponent<framework::MonoPoolObject>()) {
        if (const auto& recycle = pooled->RecycleFunction()) {
            recycle();
            return;
        }
    }
    // Not from a pool: nothing would ever take it back.
    engine::Destroy(node());
}

}  // namespace lumo
