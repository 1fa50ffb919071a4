#include "alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {
std::atomic<std::uint64_t> gAllocations{0};
thread_local std::uint64_t tAllocations = 0;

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
// Sites recorded in the open window, so a window can be taken back out of the trace.
constexpr int kWindowRecords = 1 << 16;
struct WindowRecord {
    Site* site;
    std::size_t bytes;
};
WindowRecord gWindow[kWindowRecords];
int gWindowCount = 0;
bool gWindowOverflow = false;
std::mutex gSitesMutex;
std::atomic<bool> gWindowOpen{false};
thread_local bool tRecording = false;
// Only the thread that opened the window is traced, as only its allocations are the step's.
thread_local bool tWindowThread = false;

bool TraceWanted() {
    static const bool wanted = [] {
        const char* v = std::getenv("LUMO_ALLOC_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return wanted;
}

// Kept out of line: the frames it leaves out are its own and operator new's.
[[gnu::noinline]] void Record(std::size_t size) {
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
            if (s.count == 0 && s.depth == 0) {
                s.hash = hash;
                s.depth = depth;
                std::copy(frames + skip, frames + got, s.frames);
            }
            if (s.hash == hash) {
                ++s.count;
                s.bytes += size;
                if (gWindowCount < kWindowRecords) gWindow[gWindowCount++] = {&s, size};
                else gWindowOverflow = true;
                tRecording = false;
                return;
            }
        }
        ++gDropped;
    }
    tRecording = false;
}

// A frame of a call stack: of this program (named by addr2line from its offset) or of a library
// (named by its exported symbol).
struct Frame {
    bool own = false;
    std::size_t offset = 0;
    const char* library = nullptr;
    const char* symbol = nullptr;
};

// The frames worth printing, innermost first: up to the first library frame after this
// program's own (the benchmark library and main).
std::vector<Frame> Frames(const Site& site) {
    std::vector<Frame> out;
    bool own = false;
    for (int f = 0; f < site.depth; ++f) {
        Dl_info info{};
        if (!dladdr(site.frames[f], &info) || !info.dli_fname) continue;
        const auto offset = static_cast<std::size_t>(static_cast<char*>(site.frames[f]) - static_cast<char*>(info.dli_fbase));
        const char* base = std::strrchr(info.dli_fname, '/');
        if (info.dli_sname || (base && std::strstr(base, ".so"))) {
            if (own) break;
            out.push_back({false, 0, base ? base + 1 : info.dli_fname, info.dli_sname ? info.dli_sname : ""});
            continue;
        }
        own = true;
        out.push_back({true, offset - 1, nullptr, nullptr});
    }
    if (!own) out.clear();
    return out;
}

// File and line of every given offset of this program, from one addr2line run for all of them
// (one per stack took minutes for a trace of hundreds of stacks).
std::map<std::size_t, std::string> NameOwnFrames(const std::set<std::size_t>& offsets) {
    std::map<std::size_t, std::string> names;
    char path[] = "/tmp/lumo-alloc-trace-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return names;
    if (FILE* list = fdopen(fd, "w")) {
        for (std::size_t o : offsets) std::fprintf(list, "0x%zx\n", o);
        std::fclose(list);
    }
    char command[256];
    std::snprintf(command, sizeof command, "addr2line -Cfip -e /proc/%d/exe < %s", static_cast<int>(getpid()), path);
    if (FILE* out = popen(command, "r")) {
        // One line per address, then one per frame inlined into it (" (inlined by) ...").
        auto next = offsets.begin();
        std::string* current = nullptr;
        char* line = nullptr;
        std::size_t capacity = 0;
        while (getline(&line, &capacity, out) > 0) {  // whole lines: names of templates run long
            if (std::strncmp(line, " (inlined by)", 13) != 0) {
                if (next == offsets.end()) break;
                current = &names[*next++];
            }
            if (current) *current += std::string("    ") + line;
        }
        std::free(line);
        pclose(out);
    }
    std::remove(path);
    return names;
}

// Prints a call stack, innermost first.
void PrintStack(const std::vector<Frame>& frames, const std::map<std::size_t, std::string>& names) {
    for (const Frame& f : frames) {
        if (!f.own) {
            std::fprintf(stderr, "    %s %s\n", f.library, f.symbol);
            continue;
        }
        auto it = names.find(f.offset);
        if (it != names.end()) std::fputs(it->second.c_str(), stderr);
        else std::fprintf(stderr, "    0x%zx\n", f.offset);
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
        std::vector<std::vector<Frame>> frames;
        std::set<std::size_t> offsets;
        for (int i = 0; i < n; ++i) {
            frames.push_back(Frames(*order[i]));
            for (const Frame& f : frames.back())
                if (f.own) offsets.insert(f.offset);
        }
        const auto names = NameOwnFrames(offsets);
        for (int i = 0; i < n; ++i) {
            std::fprintf(stderr, "%llu allocations, %zu bytes:\n", static_cast<unsigned long long>(order[i]->count),
                         order[i]->bytes);
            PrintStack(frames[static_cast<std::size_t>(i)], names);
        }
    }
} gReport;
}  // namespace

namespace bench {
std::uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
std::uint64_t ThreadAllocationCount() { return tAllocations; }

void BeginAllocationWindow() {
    if (!TraceWanted()) return;
    // The first backtrace loads the unwinder, which allocates: do it outside any window.
    static const bool primed = [] {
        void* f[2];
        return backtrace(f, 2) >= 0;
    }();
    (void)primed;
    {
        std::lock_guard lock(gSitesMutex);
        gWindowCount = 0;
        gWindowOverflow = false;
    }
    tWindowThread = true;
    gWindowOpen.store(true, std::memory_order_relaxed);
}
void EndAllocationWindow(bool keep) {
    if (!TraceWanted()) return;
    gWindowOpen.store(false, std::memory_order_relaxed);
    tWindowThread = false;
    if (keep) return;
    std::lock_guard lock(gSitesMutex);
    // A site emptied this way keeps its hash and depth, so later probes still find it.
    for (int i = 0; i < gWindowCount; ++i) {
        --gWindow[i].site->count;
        gWindow[i].site->bytes -= gWindow[i].bytes;
    }
    if (gWindowOverflow) std::fprintf(stderr, "alloc trace: a discarded window overflowed its record\n");
}
}  // namespace bench

// The replaced operators pair malloc with free; GCC cannot see that through the containers above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tAllocations;
    if (tWindowThread && !tRecording && gWindowOpen.load(std::memory_order_relaxed)) Record(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
