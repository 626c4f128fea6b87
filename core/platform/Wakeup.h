#pragma once

// Waiting for input on a descriptor or a wake-up from another thread, whichever comes
// first: the loop of a program that reads its terminal while a background thread works.

#include <chrono>

namespace sorvane::platform {

class Wakeup {
public:
    Wakeup(); // an eventfd; throws std::system_error when none can be made
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Any thread, also a stop callback: makes the next or current wait return.
    void wake();
    // Waits until `fd` is readable, wake() was called, a signal came or `limit` passed;
    // a wake-up is used up by it.
    void wait(int fd, std::chrono::milliseconds limit);

private:
    int event_ = -1;
};

// While it lives, the calling thread takes no SIGWINCH, and nor does a thread it starts:
// made around starting helper threads, it keeps a terminal's resize for the thread that
// draws, whose wait it ends.
class ResizeSignalsHeld {
public:
    ResizeSignalsHeld();
    ~ResizeSignalsHeld();
    ResizeSignalsHeld(const ResizeSignalsHeld&) = delete;
    ResizeSignalsHeld& operator=(const ResizeSignalsHeld&) = delete;
};

} // namespace sorvane::platform
