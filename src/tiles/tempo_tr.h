#pragma once

#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/spline/spline.h"
#include "tiles/tempo_base.h"

namespace engine {
class Material;
class MeshRenderer;
class Node;
class SplineComputer;
class SplineMesh;
class TubeCollider;
}  // namespace engine

namespace lumo {

// The "Tempo_tr" trail: a line along the road that pays while the runner rides it. The ridden part
// disappears behind the runner; riding it to its end completes it. It pays on the tile
// controller's payout beat, every LongScoreTime of the run.
class TempoTr final : public TempoBase {
public:
    LUMO_COMPONENT(TempoTr)

    static constexpr float LongScoreTime = 0.075f;  // payout period
    static constexpr float TrailHeight = 1.6f;      // above the road surface
    static constexpr float TrailRadius = 1.5f;      // of the trail's volume
    static constexpr double CompleteAt = 0.99;

    engine::Material* _material = nullptr;
    engine::Weak<engine::Node> _model;
    engine::Weak<engine::Node> _trParticle;
    float _offSetX = 0.0f;
    engine::Weak<engine::SplineComputer> _tempoSplineComputer;
    engine::Weak<engine::SplineMesh> _tempoSplineMesh;
    engine::Weak<engine::SplineMesh> _channel;  // the mesh's one channel: its clip hides the ridden part
    bool _isShorting = false;
    engine::Weak<engine::TubeCollider> _meshCollider;

    void Awake() override;
    void FixedUpdate() override;
    void Initialization() override;
    void CheckPos() override;
    void CheckExitPos() override;
    void ChangeColor(int data) override;
    // One payout, on the beat: paid only while the rider effect shows.
    void LongPointGetScore();
    // Lays `hold` on this pooled trail at set-up, so its curve and mesh tables get the room a
    // trail that long needs and laying it during the run does not grow them. Changes nothing
    // the next Initialization does not set again.
    void PrepareFor(const lumo::TempoCtr& tiles, const lumo::MusicPoint& hold);

private:
    void ShortTempo(double d);
    void LayTrail(const lumo::TempoCtr* tiles, const lumo::MusicPoint& hold, float offsetX);
    void AddMeshCollider();
    // Child "model", found by name when the trail has not woken yet; throws when it is missing.
    engine::Node& Model();
    // Percent of the trail nearest the road point `ahead` seconds past the run clock.
    double ProjectRoadAhead(float ahead) const;
    engine::Weak<engine::MeshRenderer> _renderer;
    bool _colliderPending = false;
    std::vector<engine::SplineSample> _samples;
    std::vector<engine::SplinePoint> _points;
};

}  // namespace lumo
