#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "track/jump_ramp_layout.h"

namespace lumo {

// A jump ramp: the landing models of its drawn layout stand under it, each with the lateral span
// it accepts a landing in.
class JumpRoad final : public engine::Component {
public:
    LUMO_COMPONENT(JumpRoad)

    std::string NarrowFab = "JumpNarrowModel";  // template: names in "GameFab"
    std::string WideFab = "JumpWideModel";
    std::string Type = "Narrow";
    float TempoX = 0.0f;
    std::vector<engine::Weak<engine::Node>> modelList;  // the models shown
    std::vector<std::pair<float, float>> rangeList;

    // Draws the layout and puts up its models. Throws std::out_of_range when "GameFab" lacks the
    // model's template.
    void Init();
    // The same with a layout drawn elsewhere. Models of an earlier layout of the same kind are
    // moved into place rather than made again; those it does not need stay hidden under it.
    void Init(const JumpRampLayout& layout);
    const JumpRampLayout& layout() const { return layout_; }
    bool CheckJumpRoadPos(float localPosX) const { return layout_.CheckJumpRoadPos(localPosX); }

    void Fields(engine::FieldVisitor& v) override;

private:
    JumpRampLayout layout_;
    std::string _modelsOf;  // the template the models were made from
    std::vector<engine::Weak<engine::Node>> _spareModels;  // hidden, for a later layout
};

}  // namespace lumo
