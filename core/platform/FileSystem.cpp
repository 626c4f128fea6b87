#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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
    struct stat st;
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    return ItemStatus{S_ISLNK(st.st_mode), S_ISDIR(st.st_mode),
                      static_cast<unsigned long long>(st.st_dev)};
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

std::string describe(const std::error_code& error) {
    return error.message();
}

} // namespace sorvane::platform
