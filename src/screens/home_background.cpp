/*
 * Binds the stage picture to the home manager's render texture, then shows or hides it as SetPanel
 * events name the tab being opened. The listener made in Awake delivers those events until
 * OnDestroy disposes of it.
 */
#include "screens/home_background.h"

#include <spdlog/spdlog.h>

#include "engine/ui/raw_image.h"
#include "screens/home_ui_manager.h"
#include "shared/name_tables.h"

namespace lumo {

void HomeBackground::Awake() {
    if (engine::Node* n = node()->Find("3DTexture")) _3DTexture = n->GetComponent<engine::ui::RawImage>();
    if (!_3DTexture) spdlog::error("HomeBackground: \"3DTexture\" (a RawImage) is missing");
    // Without a home manager or its render texture, the image keeps the texture it came with.
    if (auto* image = _3DTexture.get(); image && HomeUIManager::HasInstance())
        if (const auto& texture = HomeUIManager::Instance()._3DRenderTexture) image->texture = texture->texture();
    _listener = std::make_unique<framework::EventListener>(this, true);
}

void HomeBackground::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void HomeBackground::HandleEvent(framework::EventID eventId, const framework::EventData& data) {
    if (eventId != framework::EventID::SetPanel) return;
    const std::string_view name = data.AsString().value_or("");
    auto* image = _3DTexture.get();
    if (!image) return;
    // A name matching none of these leaves the picture as it is.
    if (name == PanelName::HomePanel || name == PanelName::SkinPanel)
        image->node()->SetActive(true);
    else if (name == PanelName::MusicPanel)
        image->node()->SetActive(false);
}

}  // namespace lumo
