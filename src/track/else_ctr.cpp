/*
 * Walks the event list with one index, comparing the current event with the song time each frame
 * and switching the road through RoadCtr.
 */
#include "track/else_ctr.h"

#include <stdexcept>
#include <string>

#include "shared/name_tables.h"
#include "track/road_ctr.h"

namespace lumo {

void ElseCtr::Init(RunHandle run) {
    _run = run;
    _roadCtr = GetComponent<RoadCtr>();
    if (!_run || !_roadCtr)
        throw std::runtime_error("ElseCtr on \"" + node()->name() + "\" needs a run and a RoadCtr beside it");
    _currentNum = 0;
    _isInit = true;
}

void ElseCtr::Update() {
    if (!_isInit || !ElseTempoList || !_run || !_roadCtr) return;
    if (_currentNum >= static_cast<int>(ElseTempoList->size())) return;
    const MusicPoint& ev = (*ElseTempoList)[static_cast<std::size_t>(_currentNum)];
    // Only the current event is tested, so the list must be ordered by startTime; an early event
    // behind a later one would wait for it.
    if (_run->songTime() < ev.startTime) return;
    if (ev.tag == ElseTag::Else_RoadOn)
        _roadCtr->SetRoadActive(true);
    else if (ev.tag == ElseTag::Else_RoadOff)
        _roadCtr->SetRoadActive(false);
    // Events with other tags are stepped over too, so they cannot block the rest.
    ++_currentNum;
}

}  // namespace lumo
