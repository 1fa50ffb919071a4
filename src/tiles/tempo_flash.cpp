/*
 * Sets two portals on lanes two apart and settles the tile in one check: a runner within reach of
 * one is moved to the x of the other, and a runner near neither misses. CheckPos reads the
 * portals' local x as Initialization placed them, so set-up has to come first.
 */
#include "tiles/tempo_flash.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "framework/core/vibration_util.h"
#include "tiles/tempo_ctr.h"
#include "shared/tile_rider.h"

namespace lumo {

void TempoFlash::Awake() {
    TempoBase::Awake();
    _flash1 = node()->Find("flash1");
    _flash2 = node()->Find("flash2");
    if (!_flash1 || !_flash2)
        throw std::runtime_error("tile \"" + node()->name() + "\": children \"flash1\" and \"flash2\" are needed");
}

void TempoFlash::Initialization() {
    TempoBase::Initialization();
    int r = MusicPoint.roadNum;
    // Makes r the higher lane of the pair, so r - 2 does not go below 0 for lanes counted from 0.
    // Lanes 0 and 2 both give portals on 0 and 2; lanes 1 and 3 both give 1 and 3.
    if (r < 2) r += 2;
    auto place = [](engine::Node* portal, int lane) {
        glm::vec3 p = portal->localPosition();
        p.x = LaneOffset(lane);
        portal->SetLocalPosition(p);
    };
    place(_flash1.get(), r - 2);
    place(_flash2.get(), r);
}

void TempoFlash::CheckPos() {
    if (!RunGoing() || HasGet || IsMiss) return;
    TileRider* rider = Rider();
    if (!rider) return;
    const float px = rider->LocalPosX();
    // Unlike single tiles, a portal is met on its boundary too.
    const float reach = TempoCtr::TempoGetOffsetX;
    engine::Node* target = nullptr;
    if (std::fabs(px - _flash1->localPosition().x) <= reach)
        target = _flash2.get();
    else if (std::fabs(px - _flash2->localPosition().x) <= reach)
        target = _flash1.get();
    if (!target) {
        IsMiss = true;
        if (auto* tiles = Tiles()) tiles->MissTempo();
        return;
    }
    framework::VibrationUtil::Vibration();
    rider->SetPlayerFlashPosX(target->localPosition().x);
    Game()->ShowScore(MusicPoint.score);
    RaisePlayTempoAim();
    HasGet = true;
    if (auto* tiles = Tiles()) tiles->GetTempo(Number);
}

void TempoFlash::FixedUpdate() {
    TempoBase::FixedUpdate();
    RecycleWhenMissedLongAgo();
}

}  // namespace lumo
