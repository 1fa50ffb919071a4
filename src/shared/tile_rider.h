#pragma once

namespace engine {
class Node;
}

namespace lumo {

// What a beat tile needs of the runner. The runner component on the run controller's
// `PlayerTransform` implements it; tiles find it there by type.
class TileRider {
public:
    virtual ~TileRider() = default;
    // The runner's sideways offset from the road's centre line (its steering node's local x).
    virtual float LocalPosX() const = 0;
    // A portal was met: carry the runner across to the sideways offset `x`.
    virtual void SetPlayerFlashPosX(float x) = 0;
    // A trail was mounted: how long the riding action lasts.
    virtual void SetActionTime(float seconds) = 0;
};

// What a tile on the road surface offers the barrier controller. The barrier controller on the
// run controller's node implements it and decides whether the tile gets a barrier.
class TileBarrierMaker {
public:
    virtual ~TileBarrierMaker() = default;
    virtual void CreateBarrier(engine::Node* tile, float x, int number) = 0;
};

}  // namespace lumo
