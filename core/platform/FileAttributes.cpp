#include "platform/FileAttributes.h"

#include <cerrno>
#include <dirent.h>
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
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    // Only a regular file is opened: opening a device can do something, and a FIFO or an
    // endless file could hold the caller. Non-blocking and without a controlling terminal
    // in case it is swapped for one after the check; checked again once open.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> contents;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        contents.emplace();
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || contents->size() + static_cast<std::size_t>(n) > limit) {
                contents.reset();
                break;
            }
            if (n == 0)
                break;
            contents->append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return contents;
}

} // namespace sorvane::platform
