/*
 * Frees threads that hang in open() on a FIFO. A thread registers itself through watch(), which
 * puts its id in a shared list; the patrol thread goes over that list at intervals, asks
 * fifoBeingOpened() what a long-watched thread waits for, and opens a FIFO found there for
 * writing. The name is written back to the list entry, where the Watch reads it. One mutex guards
 * the list, and a Watch must be destroyed before its FifoWatch, whose lock and list it uses to
 * deregister.
 */
#include "platform/FifoWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sorvane::platform {

namespace {

// A NUL-terminated string at `address` in this process, read without trusting the
// address: a page that is not mapped ends it.
std::string stringAt(std::uintptr_t address) {
    std::string text;
    const long page = ::sysconf(_SC_PAGESIZE);
    while (text.size() < PATH_MAX) {
        const auto pageSize = static_cast<std::size_t>(page);
        // Each read stays within one page, so that an unmapped page after the string cannot spoil
        // the part before it: at 0x1ff0 with 4096-byte pages the first read asks for 16 bytes.
        const std::size_t room = pageSize - address % pageSize;
        char buffer[4096];
        const std::size_t want = std::min(room, sizeof buffer);
        iovec local{buffer, want};
        iovec remote{reinterpret_cast<void*>(address), want};
        const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
        if (got <= 0)
            return {};
        const void* end = std::memchr(buffer, '\0', static_cast<std::size_t>(got));
        if (end) {
            text.append(buffer, static_cast<const char*>(end) - buffer);
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        address += static_cast<std::uintptr_t>(got);
    }
    return {};
}

bool isFifo(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

std::string fifoBeingOpened(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string line;
    if (!std::getline(file, line))
        return {};
    std::istringstream fields(line);
    long number = -1;
    std::string first, second;
    // A thread that is not blocked shows "running" here, which does not parse as a number.
    if (!(fields >> number >> first >> second))
        return {};
    std::string path;
    try {
        if (number == SYS_openat) {
            // The kernel prints the arguments as unsigned hexadecimal; the cast to int brings back
            // AT_FDCWD, as 0xffffffffffffff9c becomes -100.
            const auto directory = static_cast<int>(std::stoull(first, nullptr, 16));
            path = stringAt(static_cast<std::uintptr_t>(std::stoull(second, nullptr, 16)));
            if (!path.empty() && path.front() != '/' && directory != AT_FDCWD)
                path = "/proc/self/fd/" + std::to_string(directory) + "/" + path;
#ifdef SYS_open
        } else if (number == SYS_open) {
            path = stringAt(static_cast<std::uintptr_t>(std::stoull(first, nullptr, 16)));
#endif
        } else {
            return {};
        }
    } catch (const std::exception&) {
        return {};
    }
    return !path.empty() && isFifo(path) ? path : std::string();
}

FifoWatch::FifoWatch(std::chrono::milliseconds patience)
    : patience_(patience)
    , patrol_([this](std::stop_token stop) { patrol(std::move(stop)); }) {}

FifoWatch::~FifoWatch() {
    patrol_.request_stop();
    wake_.notify_all();
}

std::unique_ptr<FifoWatch::Watch> FifoWatch::watch() {
    std::lock_guard lock(mutex_);
    // gettid names the caller, so watch() has to be called on the thread that will make the
    // library call. The patience counts from here.
    watched_.push_back({static_cast<pid_t>(::gettid()), std::chrono::steady_clock::now(), {}});
    return std::unique_ptr<Watch>(new Watch(*this, std::prev(watched_.end())));
}

FifoWatch::Watch::~Watch() {
    std::lock_guard lock(owner_.mutex_);
    owner_.watched_.erase(entry_);
}

std::string FifoWatch::Watch::released() const {
    std::lock_guard lock(owner_.mutex_);
    return entry_->released;
}

void FifoWatch::patrol(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // The predicate never holds, so this ends by timeout or a stop request: at 1000 ms of
        // patience, a round about every 250 ms. The mutex is free during the wait.
        wake_.wait_for(lock, stop, patience_ / 4, [] { return false; });
        const auto now = std::chrono::steady_clock::now();
        for (Watched& watched : watched_) {
            if (now - watched.since < patience_)
                continue;
            // The thread may move on while we read its call: the path is read with
            // process_vm_readv, which fails rather than faults, and only a FIFO found
            // there by name is ever opened.
            const std::string fifo = fifoBeingOpened(watched.thread);
            if (fifo.empty())
                continue;
            // A writer that comes and goes: the waiting open returns, reads find nothing.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            if (watched.released.empty())
                watched.released = fifo;
        }
    }
}

} // namespace sorvane::platform
