/*
 * Keeps a label and a picture in step with the current language. Awake looks up the two targets,
 * OnEnable subscribes to language changes and refreshes at once, and OnDisable ends the
 * subscription. A change made while the component is disabled is therefore picked up by the
 * refresh on the next enable.
 */
#include "framework/core/translate.h"

#include "framework/core/language_manager.h"

namespace framework {

void Translate::Fields(engine::FieldVisitor& v) {
    v.Field("TranslateId", TranslateId);
    v.Field("SimpleChineseSprite", SimpleChineseSprite);
    v.Field("EnglishSprite", EnglishSprite);
}

void Translate::Awake() {
    if (!Text) Text = GetComponent<engine::ui::Text>();
    if (!Image) Image = GetComponent<engine::ui::Image>();
}

void Translate::OnEnable() {
    // Never subscribed twice, however often it is enabled.
    LanguageManager::OnLanguageChanged().Unsubscribe(_subscription);
    // The callback holds a bare `this`, so it must not outlive the component; OnDisable removes
    // it.
    _subscription = LanguageManager::OnLanguageChanged().Subscribe([this] { Refresh(); });
    Refresh();
}

void Translate::OnDisable() {
    LanguageManager::OnLanguageChanged().Unsubscribe(_subscription);
    _subscription = 0;
}

void Translate::Init(int id) {
    TranslateId = id;
    Refresh();
}

void Translate::Refresh() {
    LanguageManager& language = LanguageManager::Instance();
    if (auto* label = Text.get()) label->text = language.GetValue(TranslateId);
    if (auto* picture = Image.get()) {
        // For any other language this stays null and the picture is kept, though its size is still
        // reset.
        const std::string* sprite = nullptr;
        if (language.CurLanguageType() == LanguageType::SimpleChinese) sprite = &SimpleChineseSprite;
        if (language.CurLanguageType() == LanguageType::English) sprite = &EnglishSprite;
        if (sprite && !sprite->empty()) picture->sprite = *sprite;
        // Pictures of different languages differ in size; each shows at its own.
        picture->SetNativeSize();
    }
}

}  // namespace framework
