/*
 * Answers how old this process is, how much memory it holds and how much CPU time it has used. Age
 * and memory are parsed from the text of /proc, opened afresh at each call, and CPU time comes
 * from clock_gettime. A source that cannot be read raises no error: age falls back to a steady
 * clock, the other figures to 0.
 */
#include "app/process_stats.h"

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace lumo::app {

namespace {

const auto kStaticStart = std::chrono::steady_clock::now();

// The process's start in seconds since boot: field 22 of /proc/self/stat, in clock ticks.
bool StartSinceBoot(double& seconds) {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in field 2 may hold spaces; the fields after it follow its ")".
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // Takes fields 3 to 21, nineteen words, so that the next read gives field 22.
    for (int i = 3; i < 22 && rest >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(rest >> ticks)) return false;
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) return false;
    seconds = static_cast<double>(ticks) / static_cast<double>(perSecond);
    return true;
}

// A "VmRSS:"-style line of /proc/self/status, in megabytes.
double StatusMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    // The match must start the line. atof skips the blanks and stops at the unit: "VmRSS:   51200
    // kB" gives 51200 / 1024 = 50.
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0.0;
}

bool Uptime(double& seconds) {
    std::ifstream uptime("/proc/uptime");
    return static_cast<bool>(uptime >> seconds);
}

}  // namespace

double ProcessSeconds() {
    double start = 0.0, now = 0.0;
    // Both times count from boot, so their difference is the age: up 500.25 s and started at
    // 480.00 s gives 20.25.
    if (StartSinceBoot(start) && Uptime(now) && now >= start) return now - start;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStaticStart).count();
}

double ResidentMb() { return StatusMb("VmRSS"); }

double PeakResidentMb() { return StatusMb("VmHWM"); }

namespace {
double Seconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0.0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

double ProcessCpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadCpuSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace lumo::app
