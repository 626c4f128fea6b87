#include "platform/LineFile.h"

#include "platform/Descriptor.h"
#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorvane::platform::LineFile {

namespace {

// Each look again follows another writer's trim, which takes thousands of lines to come
// round again; replaced this often between the open and the lock, it is being played with.
constexpr int attempts = 100;

[[noreturn]] void fail(int error, const std::filesystem::path& file) {
    throw std::system_error(error, std::generic_category(), file.string());
}

const char* kindOf(mode_t mode) {
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISFIFO(mode)                 ? "a FIFO"
           : S_ISLNK(mode)                  ? "a symbolic link"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISSOCK(mode)                 ? "a socket"
                                            : "something else";
}

[[noreturn]] void refuse(const std::filesystem::path& file, mode_t mode) {
    throw FileRefused(std::errc::invalid_argument,
                      file.string() + " is " + kindOf(mode) + ", not a regular file");
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The regular file at `file`, opened with `flags` (made when missing and `create`), and
// what fstat says of it; an invalid descriptor when it changed between the look and the
// open, to be looked at again. What is not a regular file is refused before any open.
Descriptor openRegular(const std::filesystem::path& file, int flags, bool create,
                       struct stat& opened) {
    constexpr int always = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat seen {};
    Descriptor fd;
    if (::lstat(file.c_str(), &seen) == 0) {
        if (!S_ISREG(seen.st_mode))
            refuse(file, seen.st_mode);
        fd.reset(::open(file.c_str(), flags | always));
    } else if (errno == ENOENT && create) {
        fd.reset(::open(file.c_str(), flags | always | O_CREAT | O_EXCL, 0600));
        if (!fd.valid() && errno == EEXIST)
            return fd;
        seen = {};
    } else if (errno == ENOENT) {
        return fd;
    } else {
        fail(errno, file);
    }
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ELOOP)
            return fd;
        fail(errno, file);
    }
    if (::fstat(fd.get(), &opened) != 0)
        fail(errno, file);
    if (!S_ISREG(opened.st_mode) || (seen.st_ino != 0 && !sameFile(seen, opened)))
        return Descriptor();
    return fd;
}

// `size` bytes at `offset`, or fewer at the end of the file.
std::string readAt(int fd, off_t offset, std::size_t size, const std::filesystem::path& file) {
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd, text.data() + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno, file);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

// The newest whole lines of a file of `size` bytes within `within` bytes: the byte before
// them tells whether the first starts a line.
std::string tailOf(int fd, off_t size, std::size_t within, bool& cut,
                   const std::filesystem::path& file) {
    const auto whole = static_cast<std::size_t>(size);
    if (whole <= within) {
        cut = false;
        return readAt(fd, 0, whole, file);
    }
    cut = true;
    std::string text = readAt(fd, size - static_cast<off_t>(within + 1), within + 1, file);
    const std::size_t end = text.find('\n');
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    return text;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Under an exclusive lock on `fd`: the newest whole lines that `keep` holds go to a new
// file that then takes the place of `file`. Best effort: the lines are in the file already.
void trim(const std::filesystem::path& file, int fd, off_t size, std::size_t within,
          const std::function<bool(std::string_view)>& keep) {
    bool cut = false;
    std::string kept;
    try {
        const std::string text = tailOf(fd, size, within, cut, file);
        kept.reserve(text.size());
        // A line without its end (cut short by a full volume) is no line.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string_view line(text.data() + start, end - start);
            if (!line.empty() && keep(line))
                kept.append(line).push_back('\n');
        }
    } catch (const std::system_error&) {
        return;
    }
    const std::string temporary = file.string() + "." + std::to_string(::getpid()) + ".new";
    ::unlink(temporary.c_str()); // left by a process of this id that ended half-way
    const Descriptor out(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        return;
    if (!writeAll(out.get(), kept) || ::fsync(out.get()) != 0 ||
        ::rename(temporary.c_str(), file.c_str()) != 0)
        ::unlink(temporary.c_str());
}

} // namespace

void append(const std::filesystem::path& file, std::string_view line, std::size_t trimAbove,
            const std::function<bool(std::string_view)>& keep) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        struct stat opened {};
        const Descriptor fd = openRegular(file, O_RDWR | O_APPEND, true, opened);
        if (!fd.valid())
            continue;
        if (::flock(fd.get(), LOCK_SH) != 0)
            fail(errno, file);
        // A trim may have put a new file in place between the open and the lock.
        struct stat named {};
        if (::lstat(file.c_str(), &named) != 0 || !sameFile(opened, named))
            continue;
        std::string text(line);
        char last = '\n';
        if (named.st_size > 0 && ::pread(fd.get(), &last, 1, named.st_size - 1) == 1 &&
            last != '\n')
            text.insert(text.begin(), '\n');
        const ssize_t written = ::write(fd.get(), text.data(), text.size());
        if (written != static_cast<ssize_t>(text.size()))
            fail(written < 0 ? errno : ENOSPC, file); // cut short: the disk is full
        if (static_cast<std::size_t>(named.st_size) + text.size() <= trimAbove)
            return;
        if (::flock(fd.get(), LOCK_EX) != 0)
            return;
        if (::lstat(file.c_str(), &named) == 0 && sameFile(opened, named) &&
            static_cast<std::size_t>(named.st_size) > trimAbove)
            trim(file, fd.get(), named.st_size, trimAbove / 2, keep);
        return;
    }
    throw FileRefused(std::errc::resource_unavailable_try_again,
                      file.string() + " kept being replaced while it was being written");
}

std::optional<Tail> readTail(const std::filesystem::path& file, std::size_t limit) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        struct stat opened {};
        const Descriptor fd = openRegular(file, O_RDONLY, false, opened);
        if (!fd.valid()) {
            struct stat status {};
            if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT)
                return std::nullopt;
            continue;
        }
        Tail tail;
        tail.text = tailOf(fd.get(), opened.st_size, limit, tail.cut, file);
        return tail;
    }
    throw FileRefused(std::errc::resource_unavailable_try_again,
                      file.string() + " kept being replaced while it was being read");
}

} // namespace sorvane::platform::LineFile
