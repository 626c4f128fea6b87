#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvane::platform {

// An advisory lock (flock) on a file or a folder, held for the object's life. Other
// processes that ask for the same lock are refused while it is held; the kernel drops it
// when the process ends, however it ends.
class FileLock {
public:
    // Takes the lock on the regular file `path` without waiting; nothing when another
    // process holds it. A missing file is made empty, which takes an inode but no block,
    // so this works on a full volume; one that is there is used as it is. When `path`
    // names another file once the lock is taken (it was deleted or replaced meanwhile),
    // the lock is taken on what it names now, a few times at most. Throws
    // std::system_error when the file cannot be opened or locked, is not a regular file
    // (which is never opened), or kept changing.
    static std::optional<FileLock> tryAcquire(const std::filesystem::path& path);

    // The same on the existing folder `path`.
    static std::optional<FileLock> tryAcquireFolder(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    ~FileLock();

    // Makes `text` the whole content of the locked file, when it can be written; false,
    // and the file left empty, when not (a full volume has no block for it).
    bool note(std::string_view text) const;

private:
    explicit FileLock(int fd)
        : fd_(fd) {}
    int fd_;
};

} // namespace sorvane::platform
