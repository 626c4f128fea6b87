/*
 * Ties a descriptor's lifetime to a single owner, which can be moved but not copied, so two owners
 * do not close the same number.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace sorvane::platform {

// Owns one open file descriptor and closes it when it goes; -1 owns nothing.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    // Swapping hands the old descriptor to the source, which closes it when destroyed or reset,
    // not at once.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The caller must close the returned descriptor.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

} // namespace sorvane::platform
