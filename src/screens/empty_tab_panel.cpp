/*
 * Fills a home tab's place with a titled panel: Init sets the title and creates the listener,
 * HandleEvent shows or hides the panel by comparing names, and OnDestroy disposes of the listener.
 */
#include "screens/empty_tab_panel.h"

#include "framework/core/translate.h"
#include "shared/name_tables.h"

namespace lumo {

void EmptyTabPanel::Init() {
    // A repeated Init stops here and keeps the existing listener.
    if (_listener) return;
    _listener = std::make_unique<framework::EventListener>(this, true);
    if (engine::Node* title = node()->Find("title"))
        if (auto* t = title->GetComponent<framework::Translate>())
            t->Init(Name == PanelName::SkinPanel ? kSkinsTitle : kSongsTitle);
}

void EmptyTabPanel::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void EmptyTabPanel::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::SetPanel) return;
    node()->SetActive(data.AsString().value_or("") == Name);
}

}  // namespace lumo
