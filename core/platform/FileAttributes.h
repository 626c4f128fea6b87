#pragma once

// Single-entry file system reads for the project walk and activity dating. None of
// them throws: what cannot be read comes back empty.

#include "platform/Date.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::platform {

enum class EntryType { missing, directory, file, other };

// What is at `path`, following symbolic links (a dangling link is missing).
EntryType entryType(const std::string& path);
inline bool exists(const std::string& path) {
    return entryType(path) != EntryType::missing;
}

// The entry's own modification time; a symbolic link is not followed.
std::optional<Date> modificationTime(const std::string& path);

struct EntryTimes {
    std::optional<Date> modified;
    std::optional<Date> created; // absent where the file system keeps no creation time
};

// Modification and creation time of the entry itself, in one call.
EntryTimes entryTimes(const std::string& path);

// The names in a folder in the order the file system lists them, without "." and "..".
// A folder that cannot be listed gives an empty list.
std::vector<std::string> listDirectory(const std::string& path);

enum class Links { follow, refuse };

// The whole content of the regular file at `path` of at most `limit` bytes. Anything else
// (missing, unreadable, not a regular file, larger, a symbolic link when `links` refuses
// them) gives nothing. What is not a regular file is never opened: opening a FIFO can wait
// for a writer and opening a device can change its state; the file opened must be the one
// looked at.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit, Links links);
// The same for `name` inside the open folder `folder`.
std::optional<std::string> readRegularFileAt(int folder, const std::string& name, std::size_t limit,
                                             Links links);

// A small file read as above, symbolic links followed.
inline std::optional<std::string> readSmallFile(const std::string& path,
                                                std::size_t limit = 64 * 1024) {
    return readRegularFile(path, limit, Links::follow);
}

} // namespace sorvane::platform
