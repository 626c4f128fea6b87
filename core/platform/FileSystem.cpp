#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sorvane::platform {

Listing readDirectory(const std::string& path) {
    Listing listing;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        listing.error = std::error_code(errno, std::generic_category());
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                listing.error = std::error_code(errno, std::generic_category());
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        listing.names.emplace_back(name);
    }
    ::closedir(dir);
    return listing;
}

std::optional<ItemStatus> itemStatus(const std::string& path, bool followLinks) {
    struct statx st;
    if (::statx(AT_FDCWD, path.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    ItemStatus status{S_ISLNK(st.stx_mode), S_ISDIR(st.stx_mode),
                      static_cast<unsigned long long>(makedev(st.stx_dev_major, st.stx_dev_minor)),
                      std::nullopt};
    if (st.stx_mask & STATX_MNT_ID)
        status.mountID = st.stx_mnt_id;
    return status;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{deviceNumber(major(st.st_dev), minor(st.st_dev)),
                        static_cast<unsigned long long>(st.st_ino)};
}

std::optional<std::string> realPath(const std::string& path, std::error_code* error) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        if (error)
            *error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::string describe(const std::error_code& error) {
    return error.message();
}

} // namespace sorvane::platform
