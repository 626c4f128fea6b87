/*
 * Asks the system about paths and copies what it says into plain values, so that no descriptor or
 * C buffer reaches the caller. Failures come back as an empty optional or an error code, which
 * describe() turns into text. The functions keep no state between calls and can be used in any
 * order.
 */
#include "platform/FileSystem.h"
#include "platform/Descriptor.h"
#include "platform/DirectoryReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sorvane::platform {

// Names gathered before a read fails part way stay in the listing beside the error, so `error` has
// to be looked at even when `names` is not empty.
Listing readDirectory(const std::string& path) {
    Listing listing;
    // As opendir opens it: following links, and never waiting on a FIFO.
    const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!folder.valid()) {
        listing.error = std::error_code(errno, std::generic_category());
        return listing;
    }
    DirectoryReader reader(DirectoryReader::smallBufferSize);
    int error = 0;
    if (!reader.forEachEntry(
            folder.get(), [](const std::optional<std::uint64_t>&) { return true; },
            [&listing](const char* name, std::size_t length) {
                listing.names.emplace_back(name, length);
                return true;
            },
            error))
        listing.error = std::error_code(error, std::generic_category());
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
    // statx can succeed without this field; the bit in stx_mask says whether stx_mnt_id was filled
    // in.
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

// On success `error` is left as it was, so the returned optional is what tells success from
// failure.
std::optional<std::string> realPath(const std::string& path, std::error_code* error) {
    // Given a null buffer, realpath allocates the result with malloc, so it is copied and then
    // freed here.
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
