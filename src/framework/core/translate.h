#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/core/language_manager.h"

namespace framework {

// Shows the localised text of TranslateId on its label, and the picture of the current language
// on its image at the picture's natural size, and follows every change of language while enabled.
class Translate : public engine::Component {
public:
    LUMO_COMPONENT(Translate)

    int TranslateId = 0;
    // Found on the component's own node when not set.
    engine::Weak<engine::ui::Text> Text;
    engine::Weak<engine::ui::Image> Image;
    // Sprite addresses for the two languages that have their own pictures; empty keeps the picture.
    std::string SimpleChineseSprite;
    std::string EnglishSprite;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void Init(int id);
    void Refresh();

private:
    ActionList::Id _subscription = 0;
};

}  // namespace framework
