#include "platform/Interrupts.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace sorvane::platform {

InterruptWatcher::InterruptWatcher() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::jthread([this, set](std::stop_token stop) {
        const timespec tick{0, 100'000'000};
        while (!stop.stop_requested()) {
            if (sigtimedwait(&set, nullptr, &tick) == SIGINT) {
                interrupted_ = true;
                source_.request_stop();
                return;
            }
        }
    });
}

InterruptWatcher::~InterruptWatcher() {
    watcher_.request_stop();
    watcher_.join();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace sorvane::platform
