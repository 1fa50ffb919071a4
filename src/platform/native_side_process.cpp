/*
 * Runs a child program as the native side and talks to it in JSON lines over two pipes. The main
 * thread writes: Send puts out a message and returns, while Ask sends a numbered question and
 * sleeps until the reader thread files the answer under that number. The reader splits the child's
 * output into lines and sorts them into answers_ or received_, both under mutex_; TakeReceived
 * hands the latter over. A broken pipe or a missed deadline ends in MarkDead, after which
 * questions return their fallback values at once.
 */
#include "platform/native_side_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/scene/engine.h"
#include "platform/dalvo_receive.h"

extern char** environ;

namespace lumo {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever".
int Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

NativeSideProcess::Options::Options() : maxLineBytes(kMaxDalvoMessageBytes) {}

// Each round skips blanks and then takes one word. "  a  b " gives "a" and "b"; the last round
// finds only the trailing space, so j equals i and no empty word is added.
std::vector<std::string> NativeSideProcess::SplitCommand(std::string_view command) {
    std::vector<std::string> argv;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < command.size()) {
        while (i < command.size() && space(command[i])) ++i;
        std::size_t j = i;
        while (j < command.size() && !space(command[j])) ++j;
        if (j > i) argv.emplace_back(command.substr(i, j - i));
        i = j;
    }
    return argv;
}

std::shared_ptr<NativeSideProcess> NativeSideProcess::Start(const std::vector<std::string>& argv, Options options) {
    if (argv.empty() || argv.front().empty()) throw std::invalid_argument("--native-side: no program given");
    // A native side that goes away must not take the game with it when the game writes to it.
    ::signal(SIGPIPE, SIG_IGN);
    // Named from the child's side: it reads in[0] and writes out[1], and the game keeps in[1] and
    // out[0].
    int in[2], out[2];
    // Close-on-exec keeps the game's ends out of the child; with its own copy of in[1] it would
    // never see its input end. The copies made by dup2 below do not inherit the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error(std::string("--native-side: pipe: ") + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error(std::string("--native-side: pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nothing else of the game's (its log file, sockets) goes to the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The child's two ends are then closed here: while the game held out[1] open, reading out[0]
    // would never report the child's end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::invalid_argument("--native-side: \"" + argv.front() + "\" cannot be started: " + std::strerror(rc));
    }
    // Writes never block the game: a child that stops reading is found out by the deadline.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    spdlog::info("native side \"{}\" started (process {})", argv.front(), pid);
    return std::shared_ptr<NativeSideProcess>(new NativeSideProcess(pid, in[1], out[0], argv.front(), options));
}

NativeSideProcess::NativeSideProcess(pid_t pid, int toChild, int fromChild, std::string name, Options options)
    : pid_(pid), toChild_(toChild), fromChild_(fromChild), name_(std::move(name)), options_(options) {
    reader_ = std::thread([this] { ReadLoop(); });
}

NativeSideProcess::~NativeSideProcess() {
    {
        // From here on nothing is marked dead (and killed) any more: the process is reaped below,
        // and its number may then be given to another.
        std::lock_guard lock(mutex_);
        alive_ = false;
    }
    // Its input closes: a well-behaved native side ends on its own; otherwise it is killed.
    ::close(toChild_);
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    int status = 0;
    bool gone = false;
    // Looks every 5 ms for up to 500 ms. A negative result means there is nothing left to reap, so
    // it counts as gone.
    while (!gone && Clock::now() < deadline) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || r < 0) {
            gone = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!gone) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    // The reader notices this within about 100 ms, the length of one poll. Its descriptor is
    // closed only after the join, so it cannot poll a number that has been reused.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    ::close(fromChild_);
}

std::string NativeSideProcess::deathReason() const {
    std::lock_guard lock(mutex_);
    return deathReason_;
}

// Both threads may come here; the first reason wins and later calls return early. alive_ changes
// under the mutex so that Ask cannot check it and then miss the wake-up. The process is killed but
// not reaped, which keeps its number reserved until the destructor collects it.
void NativeSideProcess::MarkDead(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (!alive_) return;
        alive_ = false;
        deathReason_ = why;
    }
    answered_.notify_all();
    spdlog::error("native side \"{}\" (process {}): {}", name_, pid_, why);
    // A hung one is not left running behind the game.
    ::kill(pid_, SIGKILL);
}

bool NativeSideProcess::WriteLine(std::string line) {
    if (!alive_) return false;
    line += '\n';
    // One deadline for the whole line: a child that drains it slowly gets no fresh allowance with
    // each part.
    const auto deadline = Clock::now() + options_.answerTimeout;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(toChild_, line.data() + done, line.size() - done);
        if (n > 0) {
            // A nearly full pipe may take only part: of 10000 bytes with 4096 accepted, the next
            // write starts at byte 4096.
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{toChild_, POLLOUT, 0};
            if (::poll(&p, 1, Remaining(deadline)) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
            if (p.revents & (POLLERR | POLLHUP)) {
                MarkDead("it closed its input");
                return false;
            }
            MarkDead("it took no input for " + std::to_string(options_.answerTimeout.count()) + " ms");
            return false;
        }
        MarkDead(std::string("writing to it failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void NativeSideProcess::Send(SendAndroid code, std::string_view message) {
    // dump escapes line breaks inside the text, so a message always stays one line; bytes that are
    // not UTF-8 are replaced rather than thrown on.
    nlohmann::json line = {{"send", static_cast<std::int32_t>(code)}, {"msg", message}};
    const bool sent = WriteLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // On a phone the video covers the game, which loses its focus until the video is over.
    if (sent && code == SendAndroid::ShowRewardedVideo && !videoCovers_) {
        videoCovers_ = true;
        SetGameFocus(false);
    }
}

void NativeSideProcess::SetGameFocus(bool focused) {
    if (engine::Engine::HasInstance() && engine::Engine::Instance().focused() != focused)
        engine::Engine::Instance().SetFocus(focused);
}

std::optional<nlohmann::json> NativeSideProcess::Ask(std::string_view method) {
    std::int64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    if (!WriteLine(nlohmann::json{{"ask", method}, {"id", id}}.dump())) return std::nullopt;
    // With the default options, 5000 ms until the first line has arrived and 1000 ms after that.
    const auto timeout = heardFrom_ ? options_.answerTimeout : std::max(options_.answerTimeout, options_.startTimeout);
    std::unique_lock lock(mutex_);
    const bool got = answered_.wait_for(lock, timeout, [&] { return answers_.contains(id) || !alive_; });
    if (auto it = answers_.find(id); it != answers_.end()) {
        nlohmann::json value = std::move(it->second);
        answers_.erase(it);
        return value;
    }
    // MarkDead locks the same mutex, so holding it here would deadlock.
    lock.unlock();
    if (!got) MarkDead("it did not answer \"" + std::string(method) + "\" within " + std::to_string(timeout.count()) +
                       " ms");
    return std::nullopt;
}

bool NativeSideProcess::AskFlag(std::string_view method) {
    auto value = Ask(method);
    if (!value) return false;
    if (!value->is_boolean()) {
        spdlog::error("native side \"{}\": the answer to \"{}\" is not true or false: {}", name_, method,
                      value->dump().substr(0, 80));
        return false;
    }
    return value->get<bool>();
}

// A real answer of -1 looks the same as a failure. A fraction such as 1.0 or a value such as
// 2147483648 is refused, not rounded or cut.
std::int32_t NativeSideProcess::AskInt(std::string_view method) {
    auto value = Ask(method);
    if (!value) return -1;
    if (!value->is_number_integer() || value->get<std::int64_t>() < INT32_MIN || value->get<std::int64_t>() > INT32_MAX) {
        spdlog::error("native side \"{}\": the answer to \"{}\" is not a 32-bit integer: {}", name_, method,
                      value->dump().substr(0, 80));
        return -1;
    }
    return static_cast<std::int32_t>(value->get<std::int64_t>());
}

std::vector<std::string> NativeSideProcess::TakeReceived() {
    // The frame after a video's result was handed over (or once the side is gone), the game has
    // its focus back: the result is seen first, as on a phone.
    if (videoCovers_ && (videoOver_ || !alive_)) {
        // One call hands out the result and sets videoOver_; the next call lands here, after the
        // caller has had its chance to act on the result.
        videoCovers_ = videoOver_ = false;
        SetGameFocus(true);
    }
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        out.assign(std::make_move_iterator(received_.begin()), std::make_move_iterator(received_.end()));
        received_.clear();
    }
    if (videoCovers_)
        for (const auto& text : out) {
            std::string error;
            if (auto m = ParseDalvoMessage(text, error); m && m->type == static_cast<std::int32_t>(FromAndroid::onResult))
                videoOver_ = true;
        }
    return out;
}

void NativeSideProcess::TakeLine(std::string line) {
    heardFrom_ = true;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return;
    // Answers are told apart by their "answer" member; every other line is a message.
    nlohmann::json doc = nlohmann::json::parse(line, nullptr, false);
    // A line that does not parse gives a discarded value, which is no object, so it goes on to the
    // queue as a message.
    if (doc.is_object() && doc.contains("answer")) {
        const auto& id = doc["answer"];
        if (!id.is_number_integer() || !doc.contains("value")) {
            spdlog::error("native side \"{}\": an answer without a whole-number \"answer\" and a \"value\" was dropped",
                          name_);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            answers_[id.get<std::int64_t>()] = std::move(doc["value"]);
        }
        answered_.notify_all();
        return;
    }
    std::lock_guard lock(mutex_);
    // The newest line is lost, not the oldest: with 256 waiting, the 257th is dropped. Answers do
    // not pass through this queue.
    if (received_.size() >= options_.maxQueued) {
        spdlog::error("native side \"{}\": more than {} messages waiting; one was dropped", name_, options_.maxQueued);
        return;
    }
    received_.push_back(std::move(line));
}

// Lines may be cut anywhere by read: "ab\ncd" followed by "ef\n" gives "ab" and "cdef", with "cd"
// kept in pending in between. Text without a line end when the child closes is discarded.
void NativeSideProcess::ReadLoop() {
    std::string pending;
    bool skipping = false;  // inside a line that is over the limit
    char buffer[8192];
    while (!stop_) {
        pollfd p{fromChild_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fromChild_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            MarkDead(n == 0 ? "it closed its output (ended?)" : std::string("reading from it failed: ") + std::strerror(errno));
            return;
        }
        std::string_view chunk(buffer, static_cast<std::size_t>(n));
        while (!chunk.empty()) {
            const std::size_t nl = chunk.find('\n');
            const std::string_view part = chunk.substr(0, nl);
            if (!skipping) {
                // Checked before appending, so pending never grows past the limit: with a limit of
                // 10, 8 bytes held and 5 more drop the line.
                if (pending.size() + part.size() > options_.maxLineBytes) {
                    spdlog::error("native side \"{}\": a line over {} bytes was dropped", name_, options_.maxLineBytes);
                    pending.clear();
                    skipping = true;
                } else {
                    pending.append(part);
                }
            }
            if (nl == std::string_view::npos) break;
            if (!skipping) TakeLine(std::move(pending));
            pending.clear();
            skipping = false;
            chunk.remove_prefix(nl + 1);
        }
    }
}

}  // namespace lumo
