#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

namespace sorvane::platform {

// Turns Ctrl-C (SIGINT), SIGTERM and SIGHUP into a stop request. While one exists, these
// signals are blocked in every thread started after it and picked up by a watcher
// thread, so long-running work stops cleanly (a running tool's process group included)
// instead of the process dying half-way. Signals after the first are taken in too, so
// the summary owed for the work done so far is still printed. Make it before any other
// thread.
class InterruptWatcher {
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    bool interrupted() const { return interrupted_.load(); }

private:
    std::stop_source source_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> ending_{false};
    int signals_ = -1; // a signalfd of the stop signals
    int wake_ = -1;    // an eventfd that ends the watcher
    std::jthread watcher_;
};

// Lets a write to a pipe whose reader has gone fail with EPIPE instead of ending the
// process with SIGPIPE, so the caller can stop its work and say why. Processes started
// later get the default action back (see Process.cpp).
void ignoreBrokenPipes();

} // namespace sorvane::platform
