#pragma once

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace storage_test {

// While alive, no file of this process may grow past `bytes` (RLIMIT_FSIZE): a write that would
// fails with EFBIG, as writes fail on a full disk, and nothing else changes. SIGXFSZ is ignored
// meanwhile so the failure comes back as an error instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::system_error(errno, std::generic_category(), "getrlimit");
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::system_error(errno, std::generic_category(), "setrlimit");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// For the body of a death test (its own process): as root, hands `tree` to the unprivileged user
// "nobody" (65534) and becomes that user, so file permissions are obeyed as for a player; as
// anyone else, nothing changes. Throws std::system_error when a step fails.
inline void BecomeUnprivileged(const std::filesystem::path& tree) {
    if (::geteuid() != 0) return;
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    auto check = [](int rc, const std::string& what) {
        if (rc != 0) throw std::system_error(errno, std::generic_category(), what);
    };
    check(::lchown(tree.c_str(), kNobody, kNoGroup), "chown " + tree.string());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
        check(::lchown(entry.path().c_str(), kNobody, kNoGroup), "chown " + entry.path().string());
    check(::setgroups(0, nullptr), "setgroups");
    check(::setresgid(kNoGroup, kNoGroup, kNoGroup), "setresgid");
    check(::setresuid(kNobody, kNobody, kNobody), "setresuid");
}

}  // namespace storage_test
