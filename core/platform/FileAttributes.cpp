/*
 * Looks up single entries by path and reads small files whole. The type lookup follows symbolic
 * links, while the time lookups describe the link itself. Both file readers end in
 * readRegularFileAt, which checks the file before and after opening it and holds the content to
 * the limit.
 */
#include "platform/FileAttributes.h"
#include "platform/Descriptor.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::platform {

namespace {

Date toDate(const statx_timestamp& t) {
    return dateFromUnix(t.tv_sec, t.tv_nsec);
}

} // namespace

EntryType entryType(const std::string& path) {
    struct stat st {};
    // Every failure counts as missing, a folder that may not be searched included.
    if (::stat(path.c_str(), &st) != 0)
        return EntryType::missing;
    if (S_ISDIR(st.st_mode))
        return EntryType::directory;
    if (S_ISREG(st.st_mode))
        return EntryType::file;
    return EntryType::other;
}

std::optional<Date> modificationTime(const std::string& path) {
    struct statx st {};
    // The call can succeed without supplying the time; the mask tells, and an unfilled zero would
    // pass for 1970.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &st) != 0 ||
        !(st.stx_mask & STATX_MTIME))
        return std::nullopt;
    return toDate(st.stx_mtime);
}

EntryTimes entryTimes(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &st) != 0)
        return {};
    EntryTimes times;
    if (st.stx_mask & STATX_MTIME)
        times.modified = toDate(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME)
        times.created = toDate(st.stx_btime);
    return times;
}

std::vector<std::string> listDirectory(const std::string& path) {
    return readDirectory(path).names;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           Links links) {
    // With AT_FDCWD a relative path starts at the working folder.
    return readRegularFileAt(AT_FDCWD, path, limit, links);
}

std::optional<std::string> readRegularFileAt(int folder, const std::string& name, std::size_t limit,
                                             Links links) {
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, links == Links::follow ? 0 : AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !S_ISREG(seen.st_mode) || static_cast<std::uint64_t>(seen.st_size) > limit)
        return std::nullopt;
    // Non-blocking and without a controlling terminal in case it is swapped for something
    // else after the look.
    const Descriptor fd(::openat(folder, name.c_str(),
                                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                     (links == Links::refuse ? O_NOFOLLOW : 0)));
    // Device and inode must match the first look, and the size is tested again because the file
    // may have grown in between.
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
        static_cast<std::uint64_t>(opened.st_size) > limit)
        return std::nullopt;
    std::string contents;
    contents.reserve(static_cast<std::size_t>(opened.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The file can still grow while it is read, so the limit is tested before each append.
        // Exactly `limit` bytes pass; one more gives nothing, not a cut-off text. A negative count
        // must be caught first, since the cast would make it huge.
        if (n < 0 || contents.size() + static_cast<std::size_t>(n) > limit)
            return std::nullopt;
        // The end is a read of zero bytes, not the reported size, which only sets the reservation.
        if (n == 0)
            return contents;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace sorvane::platform
