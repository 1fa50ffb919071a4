/*
 * Binds the HUD's child nodes once in Create, then turns calls and events into text changes and
 * tween sequences. RefreshScore, ShowPerfect, SetCombo and SetFingerActive each call Create first,
 * so they work before Awake; HandleEvent does not. The score is read from the Run handle on each
 * refresh, and the combo count arrives as an argument. Sequences are kept as members so that a
 * newer pulse or combo can cut off the one before it and OnDestroy can stop them.
 */
#include "hud/game_ui_ctr.h"

#include <stdexcept>
#include <string>

#include "engine/anim/animation.h"
#include "engine/render/particle_emitter.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/core/color_util.h"
#include "music/sound_manager.h"

namespace lumo {

namespace {
using framework::EventID;
// HandleEvent has a branch for each of these ids, so the two need to change together.
constexpr EventID kEvents[] = {EventID::StartSence_Ref, EventID::EndSence_Ref};

// Fails with the path and the root's name in the message, so a renamed scene node shows up during
// setup and not as a null pointer later.
engine::Node* Required(engine::Node* root, std::string_view path) {
    engine::Node* n = root->Find(path);
    if (!n) throw std::runtime_error("GameUiCtr: node \"" + std::string(path) + "\" is missing under \"" + root->name() + "\"");
    return n;
}

template <class T>
T* RequiredOn(engine::Node* root, std::string_view path, std::string_view what) {
    T* c = Required(root, path)->GetComponent<T>();
    if (!c) throw std::runtime_error("GameUiCtr: \"" + std::string(path) + "\" needs a " + std::string(what));
    return c;
}
}  // namespace

// Built on the first call and shared from then on, so the returned reference stays valid for
// callbacks that run after the caller has returned.
const std::array<glm::vec4, 6>& GameUiCtr::ScoreColors() {
    static const std::array<glm::vec4, 6> colors = {
        framework::ColorUtil::HexToColor("cbb829"), framework::ColorUtil::HexToColor("a801ff"),
        framework::ColorUtil::HexToColor("ee008e"), framework::ColorUtil::HexToColor("03fbad"),
        framework::ColorUtil::HexToColor("a3558d"), framework::ColorUtil::HexToColor("4328A6"),
    };
    return colors;
}

void GameUiCtr::Awake() { Create(); }

// The flag lets the body run once, whether Awake or one of the other entry points gets here first.
void GameUiCtr::Create() {
    if (_created) return;
    _created = true;
    _listener = std::make_unique<framework::EventListener>(this, true);

    engine::Node* self = node();
    // The result is dropped: this only checks that the node and its Image exist, while the colour
    // goes to the HUD's own material below.
    RequiredOn<engine::ui::Image>(self, "backLight", "Image");
    _backLightMaterial.SetColor("_Color", glm::vec4(9.0f, 33.0f, 204.0f, 255.0f) / 255.0f);

    _perfectParticle = RequiredOn<engine::ParticleEmitter>(self, "scoreBg/perfectParticle", "ParticleEmitter");
    _scoreText = RequiredOn<engine::ui::Text>(self, "scoreBg/scoreText", "Text");
    _perfectText = Required(self, "scoreBg/perfectText");
    _comboText = RequiredOn<engine::ui::Text>(self, "combo/text", "Text");
    _comboImg = RequiredOn<engine::ui::Image>(self, "combo/comboImg", "Image");
    _pauseBtn = RequiredOn<engine::ui::Button>(self, "pauseBtn", "Button");
    _light = Required(self, "light");
    _finger = Required(self, "finger");

    // Run is read at the moment of the click, so it may be set or replaced after this listener is
    // added. Without a run the button still plays its sound.
    _pauseBtn->onClick.AddListener([this] {
        SoundManager::Instance().Play(SoundNames::Button);
        if (RunState* run = Run.get()) run->ShowSettingPanel();
    });

    _scoreText->color = ScoreColors()[0];
    _scoreText->text.clear();
    _light->SetActive(false);
}

// A HUD destroyed before Create ran has no listener, hence the check. The sequences are killed
// because their callbacks hold pointers to this object or its labels.
void GameUiCtr::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
    _scaleSequence.Kill();
    _colorSequence.Kill();
    _comboSequence.Kill();
}

std::span<const framework::EventID> GameUiCtr::EventList() const { return kEvents; }

void GameUiCtr::HandleEvent(framework::EventID eventId, const framework::EventData&) {
    if (eventId == EventID::StartSence_Ref)
        _light->SetActive(true);
    else if (eventId == EventID::EndSence_Ref)
        _light->SetActive(false);
}

void GameUiCtr::RefreshScore() {
    using namespace engine::tween;
    Create();
    const RunState* run = Run.get();
    // Without a run the score counts as 0, which blanks the label below.
    const int score = run ? run->score() : 0;
    engine::ui::Text* label = _scoreText.get();
    // Nothing is shown before the first award.
    if (score == 0) {
        label->text.clear();
        return;
    }

    // A new award restarts the pulse from its rest size at once.
    _scaleSequence.Kill();
    label->node()->SetLocalScale(glm::vec3(1.0f));
    _scaleSequence = Sequence::Create()
                         .AppendCallback([label, score] { label->text = std::to_string(score); })
                         .Append(Scale(label->node(), 1.5f, 0.1f).SetEase(Ease::OutCirc))
                         .Append(Scale(label->node(), 1.0f, 0.1f).SetEase(Ease::OutCirc))
                         .SetLink(label);

    // Flashes overlap; the latest one has the last word on the colour.
    const auto& colors = ScoreColors();
    // Colours change at 0, 0.08, 0.16, 0.24, 0.32 and 0.40 s. The first has no interval before it,
    // so the flash answers the award at once.
    Sequence flash = Sequence::Create();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (i > 0) flash.AppendInterval(kColorStep);
        // The index, not the colour: a callback this small is kept without a heap block.
        flash.AppendCallback([label, i] { label->color = ScoreColors()[i]; });
    }
    // The last colour gets its step too, which brings the sequence to 6 * 0.08 = 0.48 s.
    flash.AppendInterval(kColorStep).SetLink(label);
    _colorSequence = flash;
}

void GameUiCtr::ShowPerfect() {
    Create();
    _perfectParticle->Play();
    // The animation is optional: without one on the label, only the particles play.
    if (auto* anim = _perfectText->GetComponent<engine::Animation>()) anim->Play();
}

void GameUiCtr::SetCombo(int num) {
    using namespace engine::tween;
    Create();
    // A single hit shows no combo.
    if (num < 2) return;
    // The new sequence grows the label until 0.1 s, shrinks it until 0.2 s and fades it until 0.5
    // s. The image's fade is inserted at 0.2 s, the sum of the two scale steps, so both vanish
    // together; changing a scale time means changing that offset.
    _comboSequence.Kill();
    engine::ui::Text* label = _comboText.get();
    engine::ui::Image* image = _comboImg.get();
    // Same rgb as the colour set at the start of the sequence, so the fade changes only the alpha.
    const glm::vec4 gone(kComboColor, 0.0f);
    // Captures kept small enough for the callback to hold them in place.
    _comboSequence = Sequence::Create()
                         .AppendCallback([this, num] {
                             // Fetched again when the callback runs, because the label or the
                             // image may have gone since SetCombo was called.
                             engine::ui::Text* text = _comboText.get();
                             engine::ui::Image* img = _comboImg.get();
                             if (!text || !img) return;
                             text->text = "x" + std::to_string(num);
                             text->color = glm::vec4(kComboColor, 1.0f);
                             img->color = glm::vec4(1.0f);
                         })
                         .Append(Scale(label->node(), 1.3f, 0.1f))
                         .Append(Scale(label->node(), 1.0f, 0.1f))
                         .Append(Color(label, gone, 0.3f))
                         .Insert(0.2f, Color(image, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f), 0.3f))
                         .SetLink(this);
}

void GameUiCtr::SetFingerActive(bool active) {
    Create();
    _finger->SetActive(active);
}

}  // namespace lumo
