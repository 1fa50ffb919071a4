#pragma once

#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "framework/core/expand_behaviour.h"

namespace lumo {

class SceneCtr;

// One scenery beat object beside the road. Its child "model" floats to one side, fades in as the
// runner approaches, cycles through its materials once a second and goes back to its pool a
// second after the runner has passed it.
class ScenesTempo final : public framework::ExpandBehaviour {
public:
    LUMO_COMPONENT(ScenesTempo)

    static constexpr float MaterialStepTime = 1.0f;  // fixed-step seconds between material changes
    static constexpr float RecycleAfter = 1.0f;      // song seconds after TempoTime

    engine::Weak<SceneCtr> SceeCtr;
    std::vector<std::string> TempoMeshList;  // meshes to choose from; the first one is the big centre piece
    std::vector<std::string> MaterialList;   // materials to cycle through
    int Number = 0;                          // index of the object's position; even ones stand right
    float TempoTime = 0.0f;                  // song time of the object's position
    engine::Weak<engine::Node> model;
    int matNum = 0;

    void Fields(engine::FieldVisitor& v) override {
        v.Field("TempoMeshList", TempoMeshList);
        v.Field("MaterialList", MaterialList);
    }

    // Sets the object up for its position; called each time it is taken from the pool. Throws
    // std::runtime_error when the template has no "model" child or an empty mesh or material list.
    void Init();
    void Update() override;

    // "_Alpha" for an object `d` song seconds ahead of the runner (negative once passed).
    static float AlphaFor(float d);

    // The model's mesh and material as its renderer would hold them.
    const std::string& mesh() const { return _mesh; }
    const engine::Material& material() const { return _material; }

private:
    void MaterialStep();
    void Recycle();

    std::string _mesh;
    engine::Material _material;
    glm::vec3 _modelScale{1.0f};
    bool _modelScaleKept = false;
    Handle _materialStep;
};

}  // namespace lumo
