/*
 * Turns the offers of tiles into pooled barriers and takes them back by number. Init has to run
 * first, since CreateBarrier turns offers down until then and whenever the run's show flag is off.
 * A barrier's number is its index in _barrTransforms, so entries are emptied during a run but not
 * erased. A hit goes from the barrier through CrashBarrier to the runner, and its number is kept
 * until ClearCrashBarrier or the next Init.
 */
#include "track/barrier_ctr.h"

#include <stdexcept>
#include <string>

#include "engine/random/random.h"
#include "engine/scene/node.h"
#include "framework/core/console_util.h"
#include "shared/name_tables.h"
#include "panels/fab_manager.h"
#include "track/barrier.h"
#include "track/barrier_runner.h"

namespace lumo {

void BarrierCtr::Init(RunHandle run) {
    _run = run;
    if (!_run) throw std::runtime_error("BarrierCtr on \"" + node()->name() + "\" was set up without a run");
    _game3D = node()->Find("Game_3D");
    if (!_game3D) throw std::runtime_error("BarrierCtr: \"" + node()->name() + "\" has no \"Game_3D\" node to put barriers under");
    _barrierFab = FabManager::Instance().GetFabByName(FolderLabel::GameFab, GameFabName::Barrier);
    if (!_barrierFab) throw std::runtime_error("BarrierCtr: the template store has no \"GameFab\" folder");
    if (!_barrierFab->GetComponent<lumo::Barrier>())
        throw std::runtime_error("BarrierCtr: template \"Barrier\" carries no Barrier component");
    // A replay finds the pool of the earlier Init still alive and reuses it, so the preloading is
    // not repeated.
    if (!_barrierPool) {
        _barrierPool = framework::MonoPool::BuildPool(_barrierFab, false, "MonoPool");
        // Barriers come at most once per HoldTime and go a moment after they are passed (a hit
        // one when the revival clears it): a few cover every run, made now rather than mid-run.
        _barrierPool->PreLoad(kBarriersAtOnce);
    }

    // Recycling has to come before clear(): the list is how the old barriers are found, and
    // emptying it first would leave them standing under Game_3D.
    for (std::size_t i = 0; i < _barrTransforms.size(); ++i) RecycleBarrier(static_cast<int>(i));
    _barrTransforms.clear();
    // A barrier comes at most once per HoldTime, so the list of this run's barriers has its room
    // now (a few more for the stretches a revival plays again).
    if (const float length = _run->runLength(); length > 0.0f)
        _barrTransforms.reserve(static_cast<std::size_t>(length / HoldTime) + 8);
    // The hit of a run that ended without a revival is not this run's.
    _crashNum = -1;
    HoldBarriers();
    _isInit = true;
}

void BarrierCtr::HoldBarriers() {
    _run->SetShowBarrier(false);
    if (_showWait) _showWait->ClearAction();
    _showWait = WaitFixedUpdateTimeToDo(HoldTime, [this] {
        _showWait.reset();
        if (auto* run = _run.get()) run->SetShowBarrier(true);
    });
}

// The hold starts only once the draw is won, so a lost draw leaves the next tile its own chance.
void BarrierCtr::CreateBarrier(engine::Node* tile, float localX, int tempoNumber) {
    if (!tile) throw std::invalid_argument("BarrierCtr::CreateBarrier: no tile node");
    RunState* run = _run.get();
    if (!_isInit || !run || !run->showBarrier()) return;
    if (engine::Random::Range(0, 101) > ChanceMax) return;
    HoldBarriers();

    framework::MonoPool* pool = _barrierPool.get();
    engine::Node* parent = _game3D.get();
    if (!pool || !parent) throw std::logic_error("BarrierCtr: the barrier pool or Game_3D went away during the run");
    framework::IMonoPoolObject* pooled = pool->GetObjectFromPool();
    engine::Node* object = pooled ? pooled->OwnerGameObject() : nullptr;
    auto* barrier = object ? object->GetComponent<lumo::Barrier>() : nullptr;
    if (!barrier) throw std::logic_error("BarrierCtr: the pool gave no barrier");
    object->SetParent(parent, true);
    object->SetPositionAndRotation(tile->position(), tile->rotation());
    barrier->GameController = _run;
    barrier->BarrierCtr = this;
    // Taken before the node joins the list, so number and index agree: with three entries the new
    // barrier is number 3 and lands at index 3. Init builds the node's name from it, so it must be
    // set before that call.
    barrier->Number = barrierCount();
    barrier->TempoNumber = tempoNumber;
    barrier->Init(localX);
    _barrTransforms.emplace_back(object);
}

// The number is stored first, so the revival can clear the barrier even when no runner component
// is found.
void BarrierCtr::CrashBarrier(int num) {
    _crashNum = num;
    RunState* run = _run.get();
    engine::Node* player = run ? run->runner() : nullptr;
    if (auto* runner = player ? player->GetComponent<BarrierRunner>() : nullptr) runner->CrashBarrier();
}

// -1 stands for no hit, which makes a second call do nothing.
void BarrierCtr::ClearCrashBarrier() {
    if (_crashNum < 0) return;
    framework::ConsoleUtil::Log("清除碰撞障碍", _crashNum);
    RecycleBarrier(_crashNum);
    _crashNum = -1;
}

void BarrierCtr::RecycleBarrier(int num) {
    if (num < 0 || num >= barrierCount()) return;
    auto& entry = _barrTransforms[static_cast<std::size_t>(num)];
    if (engine::Node* object = entry.get())
        if (auto* pooled = object->GetComponent<framework::IMonoPoolObject>()) pooled->RecycleToPool();
    // Emptying the slot keeps later numbers valid and makes a repeated recycle harmless. A pooled
    // node may be handed out again, and a leftover entry would then reach the newer barrier
    // through the old number.
    entry = nullptr;
}

lumo::Barrier* BarrierCtr::BarrierAt(int num) const {
    if (num < 0 || num >= barrierCount()) return nullptr;
    engine::Node* object = _barrTransforms[static_cast<std::size_t>(num)].get();
    return object ? object->GetComponent<lumo::Barrier>() : nullptr;
}

}  // namespace lumo
