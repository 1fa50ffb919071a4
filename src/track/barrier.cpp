#include "track/barrier.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/random/random.h"
#include "engine/scene/node.h"
#include "framework/core/transform_extension.h"
#include "track/barrier_ctr.h"

namespace lumo {

void Barrier::Awake() { FindModels(); }

void Barrier::FindModels() {
    if (!_model0) _model0 = node()->Find("model0");
    if (!_model1) _model1 = node()->Find("model1");
}

void Barrier::Init(float tempoX) {
    FindModels();
    if (!_model0 || !_model1)
        throw std::runtime_error("Barrier \"" + node()->name() + "\" needs the children \"model0\" and \"model1\"");
    node()->SetName("Barrier" + std::to_string(Number));
    _isCrash = false;
    // A pass from this barrier's previous placement must not send the new one back.
    if (_passWait) _passWait->ClearAction();
    _passWait.reset();
    _twoModel = engine::Random::Value() > 0.5f;
    _model1->SetActive(_twoModel);
    SetLocalPosX(tempoX);
}

void Barrier::SetLocalPosX(float tempoX) {
    engine::Node* m0 = _model0.get();
    engine::Node* m1 = _model1.get();
    if (!m0 || !m1) return;
    if (_twoModel) {
        if (tempoX != -6.0f && tempoX != 2.0f) {
            framework::TransformExtension::SetLocalPositionX(m0, -6.0f);
            framework::TransformExtension::SetLocalPositionX(m1, 2.0f);
        } else {
            framework::TransformExtension::SetLocalPositionX(m0, -2.0f);
            framework::TransformExtension::SetLocalPositionX(m1, 6.0f);
        }
        return;
    }
    // The lanes are 4 apart, so at most one of them is ruled out and the draw soon ends.
    float x = 0.0f;
    do {
        x = _offsetxArr[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(_offsetxArr.size())))];
    } while (std::fabs(x - tempoX) < 1.0f);
    framework::TransformExtension::SetLocalPositionX(m0, x);
    _offSetX = x;
}

void Barrier::CrashBarrier() {
    if (_isCrash) return;  // both models in one step: one fall
    _isCrash = true;
    if (auto* run = GameController.get()) run->CrashTempo(TempoNumber);
    if (auto* ctr = BarrierCtr.get()) ctr->CrashBarrier(Number);
}

void Barrier::PassBarrier() {
    if (_isCrash) return;  // a hit barrier stays until the revival clears it
    if (_passWait) _passWait->ClearAction();
    _passWait = WaitFixedUpdateTimeToDo(RecycleDelay, [this] {
        _passWait.reset();
        if (auto* ctr = BarrierCtr.get()) ctr->RecycleBarrier(Number);
    });
}

}  // namespace lumo
