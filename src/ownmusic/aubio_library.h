#pragma once

#include <aubio/aubio.h>

namespace lumo::ownmusic {

// The aubio calls the analysis makes. aubio brings about 140 libraries with it (codecs, TLS, SVG,
// video encoders) that cost every game process some 10 MB of memory and start-up time, though only
// an analysis needs them; so it is opened when music is first analysed, not linked.
struct AubioLibrary {
    decltype(&new_fvec) newFvec;
    decltype(&del_fvec) delFvec;
    decltype(&new_cvec) newCvec;
    decltype(&del_cvec) delCvec;
    decltype(&new_aubio_pvoc) newPvoc;
    decltype(&del_aubio_pvoc) delPvoc;
    decltype(&aubio_pvoc_do) pvocDo;
    decltype(&new_aubio_onset) newOnset;
    decltype(&del_aubio_onset) delOnset;
    decltype(&aubio_onset_do) onsetDo;
    decltype(&aubio_onset_set_minioi_s) onsetSetMinioiS;
    decltype(&aubio_onset_set_silence) onsetSetSilence;
    decltype(&aubio_onset_set_threshold) onsetSetThreshold;
    decltype(&aubio_onset_get_last_s) onsetGetLastS;
    decltype(&new_aubio_tempo) newTempo;
    decltype(&del_aubio_tempo) delTempo;
    decltype(&aubio_tempo_do) tempoDo;
    decltype(&aubio_tempo_get_last_s) tempoGetLastS;
    decltype(&aubio_tempo_get_bpm) tempoGetBpm;
};

// Opened on first use and kept for the process. Throws std::runtime_error naming the library and
// what is missing when it cannot be opened (the package is not installed).
const AubioLibrary& Aubio();

}  // namespace lumo::ownmusic
