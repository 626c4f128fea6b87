#pragma once

#include <filesystem>
#include <optional>

namespace sorvane::platform {

// An advisory lock on a file (flock), held for the object's life. Other processes that
// ask for the same lock are refused while it is held; the kernel drops it when the
// process ends, however it ends.
class FileLock {
public:
    // Takes the lock on `path` (created when missing) without waiting; nothing when
    // another process holds it. Throws std::system_error when the file cannot be opened.
    static std::optional<FileLock> tryAcquire(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    ~FileLock();

    // The open lock file, for writing who holds it.
    int descriptor() const { return fd_; }

private:
    explicit FileLock(int fd)
        : fd_(fd) {}
    int fd_;
};

} // namespace sorvane::platform
