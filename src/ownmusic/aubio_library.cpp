#include "ownmusic/aubio_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace lumo::ownmusic {

namespace {

// The name Debian's libaubio5 gives it.
constexpr const char* kLibrary = "libaubio.so.5";

template <class F>
void Resolve(void* handle, const char* name, F& slot) {
    void* found = dlsym(handle, name);
    if (!found) throw std::runtime_error(std::string(kLibrary) + " has no " + name + "; the analysis cannot run");
    slot = reinterpret_cast<F>(found);
}

AubioLibrary Open() {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw std::runtime_error(std::string("analysing music needs ") + kLibrary + " (the libaubio5 package): " +
                                 (why ? why : "it could not be opened"));
    }
    // Kept open for the rest of the process: the functions are used from any analysis thread.
    AubioLibrary a{};
    Resolve(handle, "new_fvec", a.newFvec);
    Resolve(handle, "del_fvec", a.delFvec);
    Resolve(handle, "new_cvec", a.newCvec);
    Resolve(handle, "del_cvec", a.delCvec);
    Resolve(handle, "new_aubio_pvoc", a.newPvoc);
    Resolve(handle, "del_aubio_pvoc", a.delPvoc);
    Resolve(handle, "aubio_pvoc_do", a.pvocDo);
    Resolve(handle, "new_aubio_onset", a.newOnset);
    Resolve(handle, "del_aubio_onset", a.delOnset);
    Resolve(handle, "aubio_onset_do", a.onsetDo);
    Resolve(handle, "aubio_onset_set_minioi_s", a.onsetSetMinioiS);
    Resolve(handle, "aubio_onset_set_silence", a.onsetSetSilence);
    Resolve(handle, "aubio_onset_set_threshold", a.onsetSetThreshold);
    Resolve(handle, "aubio_onset_get_last_s", a.onsetGetLastS);
    Resolve(handle, "new_aubio_tempo", a.newTempo);
    Resolve(handle, "del_aubio_tempo", a.delTempo);
    Resolve(handle, "aubio_tempo_do", a.tempoDo);
    Resolve(handle, "aubio_tempo_get_last_s", a.tempoGetLastS);
    Resolve(handle, "aubio_tempo_get_bpm", a.tempoGetBpm);
    return a;
}

}  // namespace

const AubioLibrary& Aubio() {
    // Opened once, by whichever analysis comes first (imports analyse on several threads); a
    // failure leaves it unopened, so the next analysis tries again and says why again.
    static const AubioLibrary library = Open();
    return library;
}

}  // namespace lumo::ownmusic
