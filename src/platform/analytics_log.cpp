/*
 * Turns each analytics event into one line of text and appends it to a local file. Both event
 * overloads hand Append a builder; Append runs it, rolls an oversized file over, then passes the
 * line to AppendLine. AppendLine throws on any system error, and Append is where such exceptions
 * stop, so the calling game code carries on.
 */
#include "platform/analytics_log.h"

#include <cerrno>
#include <exception>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "engine/storage/data_folder.h"

namespace lumo {

namespace {

// One write() with O_APPEND: a line is never interleaved with another writer's.
void AppendLine(const std::filesystem::path& file, std::string line) {
    line.push_back('\n');
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    // write() may take fewer bytes than asked, so the loop resumes at `done`; a call interrupted
    // by a signal is simply retried.
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close() may overwrite errno before the exception is made.
            int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "cannot write " + file.string());
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot close " + file.string());
}

}  // namespace

std::filesystem::path AnalyticsLog::File() const {
    return _file.empty() ? engine::DataFolder::Get() / kFileName : _file;
}

void AnalyticsLog::ShuShuDotEvent(std::string_view eventName, std::string_view data, const ReportValue& value) {
    Append(eventName, [&] { return _reportDataCreator.CreateReportJson(eventName, data, value); });
}

void AnalyticsLog::ShuShuDotEvent(std::string_view eventName, const std::vector<ReportArg>& values) {
    Append(eventName, [&] { return _reportDataCreator.CreateReportJson(eventName, values); });
}

void AnalyticsLog::Append(std::string_view eventName, const std::function<std::string()>& build) {
    try {
        std::string line = build();
        const std::filesystem::path file = File();
        std::error_code ec;
        // A missing file sets `ec` and skips the roll, and an empty file is never rolled. The 1
        // counts the newline: with a limit of 100 and 90 bytes present, a 9-byte line still fits,
        // a 10-byte line rolls.
        if (auto size = std::filesystem::file_size(file, ec); !ec && size > 0 && size + line.size() + 1 > _maxBytes) {
            std::filesystem::path old = file;
            old += ".1";
            std::filesystem::rename(file, old);
        }
        AppendLine(file, std::move(line));
    } catch (const std::exception& e) {
        spdlog::error("analytics report {} dropped: {}", eventName, e.what());
    }
}

}  // namespace lumo
