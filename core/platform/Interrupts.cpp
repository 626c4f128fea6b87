#include "platform/Interrupts.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>

namespace sorvane::platform {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

InterruptWatcher::InterruptWatcher() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The watcher sleeps until a signal comes or it is told to end: no tick, so that
    // nothing waits for one at exit.
    signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    watcher_ = std::jthread([this, set] {
        if (signals_ < 0 || wake_ < 0) {
            // Without the descriptors, a short wait on the signals themselves serves.
            const timespec tick{0, 100'000'000};
            while (!ending_.load()) {
                if (sigtimedwait(&set, nullptr, &tick) > 0) {
                    interrupted_ = true;
                    source_.request_stop();
                }
            }
            return;
        }
        pollfd watched[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (watched[1].revents != 0)
                return;
            signalfd_siginfo info;
            if (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                interrupted_ = true;
                source_.request_stop();
            }
        }
    });
}

InterruptWatcher::~InterruptWatcher() {
    ending_ = true;
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    watcher_.join();
    for (const int fd : {signals_, wake_})
        if (fd >= 0)
            ::close(fd);
    // Signals that came after the watcher's last look are taken here, not delivered on
    // unblocking: the work they asked to stop is over.
    const sigset_t set = stopSignals();
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace sorvane::platform
