#include "progress/diamond_manager.h"

namespace lumo {

void DiamondManager::Awake() { SetInstance(this); }

void DiamondManager::SetDiamondBgActive(bool active) {
    if (engine::Node* bg = node()->Find("diamondBg")) bg->SetActive(active);
}

}  // namespace lumo
