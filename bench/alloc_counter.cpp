#include "alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {
std::atomic<std::uint64_t> gAllocations{0};

// The trace lives in fixed tables: recording an allocation must not allocate.
constexpr int kFrames = 24;
constexpr int kSites = 4096;
struct Site {
    std::uint64_t hash = 0;
    std::uint64_t count = 0;
    std::size_t bytes = 0;
    int depth = 0;
    void* frames[kFrames] = {};
};
Site gSites[kSites];
std::uint64_t gDropped = 0;
std::mutex gSitesMutex;
std::atomic<bool> gWindowOpen{false};
thread_local bool tRecording = false;

bool TraceWanted() {
    static const bool wanted = [] {
        const char* v = std::getenv("LUMO_ALLOC_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return wanted;
}

void Record(std::size_t size) {
    tRecording = true;
    void* frames[kFrames + 2];
    const int got = backtrace(frames, kFrames + 2);
    // Leave out Record and operator new themselves.
    const int skip = std::min(got, 2);
    const int depth = got - skip;
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[skip + i])) * 1099511628211ull;
    {
        std::lock_guard lock(gSitesMutex);
        std::size_t slot = hash % kSites;
        for (int probe = 0; probe < kSites; ++probe, slot = (slot + 1) % kSites) {
            Site& s = gSites[slot];
            if (s.count == 0) {
                s.hash = hash;
                s.depth = depth;
                std::copy(frames + skip, frames + got, s.frames);
            }
            if (s.hash == hash) {
                ++s.count;
                s.bytes += size;
                tRecording = false;
                return;
            }
        }
        ++gDropped;
    }
    tRecording = false;
}

// Prints a call stack, innermost first. Frames of this program are named with file and line by
// addr2line (run once per stack, at exit); frames of libraries by their exported symbol.
void PrintStack(const Site& site) {
    char command[4096];
    int used = std::snprintf(command, sizeof command, "addr2line -Cfip -e /proc/%d/exe", static_cast<int>(getpid()));
    bool own = false;
    for (int f = 0; f < site.depth; ++f) {
        Dl_info info{};
        if (!dladdr(site.frames[f], &info) || !info.dli_fname) continue;
        const auto offset = static_cast<std::size_t>(static_cast<char*>(site.frames[f]) - static_cast<char*>(info.dli_fbase));
        const char* base = std::strrchr(info.dli_fname, '/');
        if (info.dli_sname || (base && std::strstr(base, ".so"))) {
            if (own) break;  // past this program's frames: the benchmark library and main
            std::fprintf(stderr, "    %s %s\n", base ? base + 1 : info.dli_fname, info.dli_sname ? info.dli_sname : "");
            continue;
        }
        own = true;
        if (used < static_cast<int>(sizeof command) - 24)
            used += std::snprintf(command + used, sizeof command - static_cast<std::size_t>(used), " 0x%zx", offset - 1);
    }
    if (!own) return;
    if (FILE* out = popen(command, "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, out)) std::fprintf(stderr, "    %s", line);
        pclose(out);
    }
}

struct Report {
    ~Report() {
        if (!TraceWanted()) return;
        gWindowOpen = false;
        tRecording = true;
        Site* order[kSites];
        int n = 0;
        std::uint64_t total = 0;
        for (Site& s : gSites)
            if (s.count) {
                order[n++] = &s;
                total += s.count;
            }
        std::sort(order, order + n, [](const Site* a, const Site* b) { return a->count > b->count; });
        std::fprintf(stderr, "allocations in measured windows: %llu at %d call stacks (%llu not recorded)\n",
                     static_cast<unsigned long long>(total), n, static_cast<unsigned long long>(gDropped));
        for (int i = 0; i < n; ++i) {
            std::fprintf(stderr, "%llu allocations, %zu bytes:\n", static_cast<unsigned long long>(order[i]->count),
                         order[i]->bytes);
            PrintStack(*order[i]);
        }
    }
} gReport;
}  // namespace

namespace bench {
std::uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void BeginAllocationWindow() {
    if (!TraceWanted()) return;
    // The first backtrace loads the unwinder, which allocates: do it outside any window.
    static const bool primed = [] {
        void* f[2];
        return backtrace(f, 2) >= 0;
    }();
    (void)primed;
    gWindowOpen.store(true, std::memory_order_relaxed);
}
void EndAllocationWindow() { gWindowOpen.store(false, std::memory_order_relaxed); }
}  // namespace bench

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gWindowOpen.load(std::memory_order_relaxed) && !tRecording) Record(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
