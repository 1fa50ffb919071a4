#include "track/scenes_tempo.h"

#include <stdexcept>

#include "engine/random/random.h"
#include "framework/core/mono_pool_object.h"
#include "track/scene_ctr.h"

namespace lumo {

namespace {
constexpr const char* kAlpha = "_Alpha";
}

float ScenesTempo::AlphaFor(float d) {
    if (d < -RecycleAfter) return 1.0f;
    if (d <= 3.0f) return 0.8f;
    if (d <= 5.0f) return 2.0f - 0.4f * d;  // 0 at 5 s ahead up to 0.8 at 3 s
    return 0.0f;
}

void ScenesTempo::Init() {
    engine::Node* m = node()->Find("model");
    if (!m) throw std::runtime_error("ScenesTempo \"" + node()->name() + "\": the template has no child \"model\"");
    if (TempoMeshList.empty()) throw std::runtime_error("ScenesTempo \"" + node()->name() + "\": TempoMeshList is empty");
    if (MaterialList.empty()) throw std::runtime_error("ScenesTempo \"" + node()->name() + "\": MaterialList is empty");
    model = m;
    if (!_modelScaleKept) {
        _modelScale = m->localScale();
        _modelScaleKept = true;
    }

    m->SetActive(false);
    const int k = engine::Random::Range(0, static_cast<int>(TempoMeshList.size()));
    _mesh = TempoMeshList[static_cast<std::size_t>(k)];

    const int r1 = engine::Random::Range(70, 130);
    const int y = engine::Random::Range(70, 160);
    glm::vec3 pos(Number % 2 == 0 ? static_cast<float>(r1) : static_cast<float>(-r1), static_cast<float>(y), 0.0f);
    // The big centre piece hangs high above the road; a reused object gets its own scale back.
    if (k == 0) {
        pos = glm::vec3(0.0f, 190.0f, 0.0f);
        m->SetLocalScale(glm::vec3(60.0f));
    } else {
        m->SetLocalScale(_modelScale);
    }
    m->SetLocalPosition(pos);
    m->SetLocalEulerAngles(glm::vec3(0.0f, pos.x * 0.5f, 0.0f));

    // One material cycle per object: the cycle of an earlier use would still be pending and would
    // make a reused object change faster than once a second.
    if (_materialStep) _materialStep->ClearAction();
    MaterialStep();
}

void ScenesTempo::MaterialStep() {
    if (MaterialList.empty()) return;
    matNum = (matNum + 1) % static_cast<int>(MaterialList.size());
    // Applying a material keeps the fade the object is in.
    const float alpha = _material.HasFloat(kAlpha) ? _material.GetFloat(kAlpha) : 0.0f;
    // The object's material is only a name and the fade: renaming it keeps its storage.
    _material.SetName(MaterialList[static_cast<std::size_t>(matNum)]);
    _material.SetFloat(kAlpha, alpha);
    _materialStep = WaitFixedUpdateTimeToDo(MaterialStepTime, [this] { MaterialStep(); });
}

void ScenesTempo::Update() {
    ExpandBehaviour::Update();
    const SceneCtr* ctr = SceeCtr.get();
    engine::Node* m = model.get();
    if (!ctr || !m) return;
    const float d = TempoTime - ctr->runClock();
    if (d < -RecycleAfter) {
        m->SetActive(false);
        Recycle();
    }
    _material.SetFloat(kAlpha, AlphaFor(d));
    m->SetActive(true);
}

void ScenesTempo::Recycle() {
    if (auto* pooled = GetComponent<framework::MonoPoolObject>(); pooled && pooled->RecycleFunction())
        pooled->RecycleToPool();
    else
        node()->SetActive(false);
}

}  // namespace lumo
