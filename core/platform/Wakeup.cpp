/*
 * Polls a descriptor and an eventfd together, so that another thread can end a wait. The counter
 * keeps its value until a wait reads it, so a wake that comes before the wait isn't lost.
 */
#include "platform/Wakeup.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace sorvane::platform {

Wakeup::Wakeup()
    : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (event_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

Wakeup::~Wakeup() {
    close(event_);
}

void Wakeup::wake() {
    const std::uint64_t one = 1;
    // A full counter already wakes the waiter.
    [[maybe_unused]] const ssize_t written = write(event_, &one, sizeof one);
}

void Wakeup::wait(int fd, std::chrono::milliseconds limit) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {event_, POLLIN, 0}};
    // EINTR (a resize's SIGWINCH) returns too, so the caller draws again.
    if (poll(fds, 2, static_cast<int>(limit.count())) > 0 && (fds[1].revents & POLLIN)) {
        // Reading sets the counter back to 0, so several wakes end one wait; left unread, it would
        // end each later wait at once.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(event_, &count, sizeof count);
    }
}

namespace {

sigset_t resizeSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    return set;
}

} // namespace

// Threads started now inherit the blocked mask and keep it after the destructor, which unblocks
// only its own thread.
ResizeSignalsHeld::ResizeSignalsHeld() {
    const sigset_t set = resizeSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ResizeSignalsHeld::~ResizeSignalsHeld() {
    const sigset_t set = resizeSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace sorvane::platform
