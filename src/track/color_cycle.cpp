#include "track/color_cycle.h"

#include "engine/render/mesh_renderer.h"
#include "engine/tween/tweens.h"

namespace lumo {

void ColorCycle::Start(engine::MeshRenderer* renderer, std::string property, std::span<const glm::vec4> colors,
                       engine::Object* owner) {
    tween_.Kill();
    renderer_ = renderer;
    property_ = std::move(property);
    colors_ = colors;
    owner_ = owner;
    if (renderer && !colors_.empty()) Next();
}

void ColorCycle::Next() {
    engine::MeshRenderer* r = renderer_.get();
    if (!r) return;
    engine::Material* m = &r->material();
    if (!m->HasColor(property_)) m->SetColor(property_, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const glm::vec4 target = colors_[static_cast<std::size_t>(colorNum) % colors_.size()];
    // The property is read through `this` (which the completion already relies on): a copy of the
    // name in each accessor would put both of them on the heap every 0.1 s.
    tween_ = engine::tween::To<glm::vec4>([this, m] { return m->GetColor(property_); },
                                          [this, m](glm::vec4 c) { m->SetColor(property_, c); }, target,
                                          kBlendTime)
                 .SetEase(engine::tween::Ease::Linear)
                 .SetLink(owner_)
                 .OnComplete([this] {
                     colorNum = (colorNum + 1) % static_cast<int>(colors_.size());
                     Next();
                 });
}

}  // namespace lumo
