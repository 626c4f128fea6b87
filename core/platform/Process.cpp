#include "platform/Process.h"
#include "platform/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace sorvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Makes sure a started child never outlives the call unreaped, whatever throws.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid)
        : pid_(pid) {}
    ~ChildGuard() {
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGKILL);
        wait();
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    pid_t pid() const { return pid_; }

    // Reaps the child and returns its status, exit code or 128 + signal.
    int wait() {
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(raw))
            return WEXITSTATUS(raw);
        if (WIFSIGNALED(raw))
            return 128 + WTERMSIG(raw);
        return raw;
    }

    // The process group has the child's pid; signalling it before the child is reaped
    // cannot reach an unrelated process, since the id stays taken until then.
    void signalGroup(int signal) const { ::kill(-pid_, signal); }

private:
    pid_t pid_;
};

// A posix_spawn settings object, destroyed with its owner.
template <typename T, int (*init)(T*), int (*destroy)(T*)> class SpawnSettings {
public:
    SpawnSettings() { check(init(&value_)); }
    ~SpawnSettings() { destroy(&value_); }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    T* get() { return &value_; }
    void check(int error) {
        if (error)
            fail(error, "Cannot prepare a process");
    }

private:
    T value_;
};

using SpawnActions = SpawnSettings<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                                   ::posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnSettings<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

// Keeps the newest `limit` bytes in a ring, so endless output costs no more than that.
class OutputTail {
public:
    explicit OutputTail(std::size_t limit)
        : limit_(limit) {}

    void append(const char* bytes, std::size_t count) {
        if (limit_ == 0)
            return;
        if (count >= limit_) {
            data_.assign(bytes + (count - limit_), limit_);
            head_ = 0;
            return;
        }
        if (data_.size() < limit_) {
            const std::size_t fill = std::min(count, limit_ - data_.size());
            data_.append(bytes, fill);
            bytes += fill;
            count -= fill;
        }
        while (count > 0) {
            const std::size_t part = std::min(count, limit_ - head_);
            std::memcpy(data_.data() + head_, bytes, part);
            head_ = (head_ + part) % limit_;
            bytes += part;
            count -= part;
        }
    }

    std::string take() {
        std::rotate(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_), data_.end());
        head_ = 0;
        return std::move(data_);
    }

private:
    std::size_t limit_;
    std::string data_;
    std::size_t head_ = 0; // oldest byte once the ring is full
};

std::optional<Clock::time_point> after(Clock::time_point start,
                                       std::chrono::duration<double> span) {
    // Anything beyond a few years is as good as no limit, and would overflow the clock.
    if (!std::isfinite(span.count()) || span.count() > 1e8)
        return std::nullopt;
    return start + std::chrono::duration_cast<Clock::duration>(span);
}

int pollTimeout(std::optional<Clock::time_point> until, Clock::time_point now) {
    if (!until)
        return -1;
    if (*until <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
}

std::vector<std::string> environmentWith(const std::optional<std::string>& path) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!path || std::strncmp(*entry, "PATH=", 5) != 0)
            entries.emplace_back(*entry);
    if (path)
        entries.push_back("PATH=" + *path);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (std::string& s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

pid_t spawn(const ProcessRequest& request, int outputFd) {
    SpawnActions actions;
    // The pipe first, in case it landed on descriptor 0 of a parent that had it closed.
    actions.check(::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDOUT_FILENO));
    actions.check(::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDERR_FILENO));
    actions.check(
        ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    actions.check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3));
    if (request.workingDirectory)
        actions.check(::posix_spawn_file_actions_addchdir_np(actions.get(),
                                                             request.workingDirectory->c_str()));

    SpawnAttributes attributes;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // A parent that ignores SIGPIPE must not hand that on to tools writing into pipes.
    sigaddset(&defaults, SIGPIPE);
    attributes.check(::posix_spawnattr_setpgroup(attributes.get(), 0));
    attributes.check(::posix_spawnattr_setsigmask(attributes.get(), &none));
    attributes.check(::posix_spawnattr_setsigdefault(attributes.get(), &defaults));
    attributes.check(::posix_spawnattr_setflags(
        attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    std::vector<std::string> argumentStrings;
    argumentStrings.reserve(request.arguments.size() + 1);
    argumentStrings.push_back(request.executable);
    argumentStrings.insert(argumentStrings.end(), request.arguments.begin(),
                           request.arguments.end());
    std::vector<std::string> environmentStrings = environmentWith(request.pathVariable);
    std::vector<char*> argv = pointers(argumentStrings);
    std::vector<char*> envp = pointers(environmentStrings);

    pid_t pid = -1;
    if (int error = ::posix_spawn(&pid, request.executable.c_str(), actions.get(), attributes.get(),
                                  argv.data(), envp.data())) {
        std::string what = "Cannot start \u201C" + request.executable + "\u201D";
        if (request.workingDirectory)
            what += " in \u201C" + *request.workingDirectory + "\u201D";
        fail(error, what);
    }
    return pid;
}

} // namespace

ProcessOutcome runProcess(const ProcessRequest& request, std::stop_token stop) {
    if (stop.stop_requested())
        return {ProcessEnd::cancelled, 0, {}};

    Descriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0)
        fail(errno, "Cannot create an event descriptor");
    std::stop_callback onStop(stop, [fd = wake.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    });
    // Checked again now that a later request is sure to wake the loop: a tool whose stop
    // came before its start is never started.
    if (stop.stop_requested())
        return {ProcessEnd::cancelled, 0, {}};

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        fail(errno, "Cannot create a pipe");
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    // Only our end: the child's end shares the open file and must stay blocking.
    if (::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) != 0)
        fail(errno, "Cannot configure a pipe");

    ChildGuard child(spawn(request, writeEnd.get()));
    writeEnd.reset(); // end of file comes once every writer in the child's group is done

    // The raw call: glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
    Descriptor exitFd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0)));
    if (exitFd.get() < 0)
        fail(errno, "Cannot watch a process");

    OutputTail tail(request.outputLimit);
    std::optional<ProcessEnd> stopReason;
    std::optional<Clock::time_point> killAt;
    std::optional<Clock::time_point> drainUntil;
    const std::optional<Clock::time_point> deadline = after(Clock::now(), request.timeLimit);
    bool exited = false;
    bool pipeOpen = true;
    bool wakeSeen = false;
    bool stopAfterExit = false;

    auto requestStop = [&](ProcessEnd reason, Clock::time_point now) {
        if (exited || stopReason)
            return;
        stopReason = reason;
        child.signalGroup(SIGTERM);
        killAt = after(now, request.killGrace);
        if (!killAt)
            killAt = Clock::time_point::max();
    };

    std::string buffer(64 * 1024, '\0');
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (!exited) {
            if (deadline && now >= *deadline)
                requestStop(ProcessEnd::timedOut, now);
            if (killAt && now >= *killAt) {
                child.signalGroup(SIGKILL);
                killAt.reset();
            }
        } else if (!pipeOpen || stopReason || stopAfterExit || now >= *drainUntil) {
            break;
        }

        std::optional<Clock::time_point> next;
        if (exited)
            next = drainUntil;
        else if (stopReason)
            next = killAt;
        else
            next = deadline;

        pollfd fds[3] = {{pipeOpen ? readEnd.get() : -1, POLLIN, 0},
                         {exited ? -1 : exitFd.get(), POLLIN, 0},
                         {wakeSeen ? -1 : wake.get(), POLLIN, 0}};
        if (::poll(fds, 3, pollTimeout(next, now)) < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Cannot wait for a process");
        }

        if (fds[0].revents != 0) {
            const ssize_t count = ::read(readEnd.get(), buffer.data(), buffer.size());
            if (count > 0)
                tail.append(buffer.data(), static_cast<std::size_t>(count));
            else if (count == 0 || (errno != EAGAIN && errno != EINTR))
                pipeOpen = false;
        }
        if (fds[1].revents != 0) {
            exited = true;
            // A grandchild that keeps the pipe open must not hold us much longer.
            drainUntil = after(Clock::now(), request.drainLimit);
            if (!drainUntil)
                drainUntil = Clock::time_point::max();
        }
        if (fds[2].revents != 0) {
            wakeSeen = true;
            if (exited)
                stopAfterExit = true; // the result is in; just stop reading
            else
                requestStop(ProcessEnd::cancelled, Clock::now());
        }
    }

    const int status = child.wait();
    if (stopReason)
        return {*stopReason, status, {}};
    return {ProcessEnd::exited, status, tail.take()};
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

void runThreadInBackground() {
    // A new process takes the policy of the thread that starts it.
    const sched_param idle{};
    ::sched_setscheduler(0, SCHED_IDLE, &idle);
}

namespace {

// <linux/ioprio.h> is not in every set of kernel headers; these values are the kernel's.
constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassIdle = 3;
constexpr int ioprioClassShift = 13;

} // namespace

bool lowerThreadPriority() {
    const auto thread = static_cast<id_t>(::gettid());
    const bool niced = ::setpriority(PRIO_PROCESS, thread, 19) == 0;
    const bool idle = ::syscall(SYS_ioprio_set, ioprioWhoProcess, static_cast<int>(thread),
                                ioprioClassIdle << ioprioClassShift) == 0;
    return niced && idle;
}

std::pair<int, bool> threadPriority() {
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    const long io = ::syscall(SYS_ioprio_get, ioprioWhoProcess, static_cast<int>(thread));
    return {nice, io >= 0 && (io >> ioprioClassShift) == ioprioClassIdle};
}

std::string loginShell() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_shell && found->pw_shell[0] == '/')
        return found->pw_shell;
    return "/bin/sh";
}

} // namespace sorvane::platform
