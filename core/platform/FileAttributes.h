#pragma once

// Single-entry file system reads for the project walk and activity dating. None of
// them throws: what cannot be read comes back empty.

#include "model/Date.h"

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

// The whole content of a regular file (symbolic links followed) of at most `limit` bytes.
// Anything else (missing, unreadable, not a regular file, larger) gives nothing.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit = 64 * 1024);

} // namespace sorvane::platform
