#pragma once

// A library that opens files by name (libgit2 reading a repository and its work tree)
// waits in open() for as long as a FIFO put where it expects a file has no writer: a
// tarball can hold one. Our own reads check what a file is before opening it; for a
// library's, a FifoWatch is the net: a thread that holds a Watch and has sat in open()
// on a FIFO for longer than the patience has that FIFO opened for writing and closed
// again, so its open returns and its read sees an empty file. The watch then says so,
// and the caller drops whatever the library made of it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace sorvane::platform {

class FifoWatch {
    struct Watched {
        pid_t thread = 0;
        std::chrono::steady_clock::time_point since;
        std::string released; // the FIFO that was let go, empty while none
    };

public:
    explicit FifoWatch(std::chrono::milliseconds patience = std::chrono::milliseconds(1000));
    ~FifoWatch();

    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Watches the calling thread for as long as it lives.
    class Watch {
    public:
        Watch(Watch&&) = delete;
        ~Watch();
        // The FIFO this thread was released from, or empty.
        std::string released() const;

    private:
        friend class FifoWatch;
        Watch(FifoWatch& owner, std::list<Watched>::iterator entry)
            : owner_(owner)
            , entry_(entry) {}
        FifoWatch& owner_;
        std::list<Watched>::iterator entry_;
    };

    std::unique_ptr<Watch> watch();

private:
    void patrol(std::stop_token stop);

    const std::chrono::milliseconds patience_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::list<Watched> watched_;
    std::jthread patrol_; // last: it stops before what it reads goes
};

// The FIFO that thread `thread` of this process waits to open, read from its system
// call; empty when it is not waiting in open() or the file is not a FIFO.
std::string fifoBeingOpened(pid_t thread);

} // namespace sorvane::platform
