#include "platform/FileLock.h"

#include "platform/Descriptor.h"
#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace sorvane::platform {

namespace {

// Deleted or replaced this often between the open and the lock, it is being played with.
constexpr int attempts = 8;

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), path.string());
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<int> take(const std::filesystem::path& path, bool folder) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A folder reached through a link is that folder; the file itself is never a link.
        struct stat seen {};
        const bool there =
            (folder ? ::stat(path.c_str(), &seen) : ::lstat(path.c_str(), &seen)) == 0;
        if (!there && (folder || errno != ENOENT))
            fail(errno, path);
        // Opening a FIFO can wait for a writer and opening a device can change its state.
        if (there && !(folder ? S_ISDIR(seen.st_mode) : S_ISREG(seen.st_mode)))
            throw FileRefused(std::errc::invalid_argument,
                              path.string() +
                                  (folder ? " is not a folder" : " is not a regular file"));
        // A missing file is made here, so what is opened is that file and nothing put
        // there meanwhile.
        Descriptor fd(::open(path.c_str(),
                             folder ? O_RDONLY | O_DIRECTORY | O_CLOEXEC
                                    : O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                          (there ? 0 : O_CREAT | O_EXCL),
                             0600));
        if (!fd.valid()) {
            if (!folder && (errno == ENOENT || errno == EEXIST || errno == ELOOP))
                continue; // removed, made or swapped since the look: looked at anew
            fail(errno, path);
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0)
            fail(errno, path);
        if ((there && !sameFile(seen, opened)) ||
            !(folder ? S_ISDIR(opened.st_mode) : S_ISREG(opened.st_mode)))
            continue; // swapped between the look and the open: looked at anew
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return std::nullopt;
            fail(errno, path);
        }
        // A lock on a file the path no longer names holds no one back: whoever comes next
        // opens what is there now.
        struct stat named {};
        if ((folder ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) == 0 &&
            sameFile(named, opened))
            return fd.release();
    }
    throw FileRefused(std::errc::resource_unavailable_try_again,
                      path.string() + " kept being replaced while it was being locked");
}

} // namespace

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& path) {
    if (const auto fd = take(path, false))
        return FileLock(*fd);
    return std::nullopt;
}

std::optional<FileLock> FileLock::tryAcquireFolder(const std::filesystem::path& path) {
    if (const auto fd = take(path, true))
        return FileLock(*fd);
    return std::nullopt;
}

bool FileLock::note(std::string_view text) const {
    // Written over what is there, so a block the file has already is used again.
    const ssize_t written = ::pwrite(fd_, text.data(), text.size(), 0);
    if (written == static_cast<ssize_t>(text.size()) &&
        ::ftruncate(fd_, static_cast<off_t>(text.size())) == 0)
        return true;
    // Half a name would name no one.
    [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
    return false;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    // The lock held here so far passes to `other` and lasts until that object goes.
    std::swap(fd_, other.fd_);
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace sorvane::platform
