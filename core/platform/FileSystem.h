#pragma once

#include "platform/FileIdentity.h"

// File-system queries of the known-location scan and the cleaner that need more than a
// yes or no: why a folder could not be listed, an item's own status.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace sorvane::platform {

struct Listing {
    std::vector<std::string> names; // in the order the folder lists them, without "." and ".."
    std::error_code error;          // set when the folder could not be listed
};

// The names directly inside a folder, hidden ones included, or why they cannot be read.
Listing readDirectory(const std::string& path);

// The item's own status (or its target's, when following links).
struct ItemStatus {
    bool isSymlink = false;
    bool isDirectory = false;
    unsigned long long device = 0;
    // The mount the item belongs to; bind mounts keep the device number but not this.
    // Nothing when the kernel does not report it.
    std::optional<unsigned long long> mountID;
};
std::optional<ItemStatus> itemStatus(const std::string& path, bool followLinks = false);

// The identity of what `path` reaches, links followed; nothing when it cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// The path with every symbolic link resolved (POSIX realpath), or nothing with the
// reason in `error`.
std::optional<std::string> realPath(const std::string& path, std::error_code* error = nullptr);

// The value of an environment variable, or nothing when it is unset or empty.
std::optional<std::string> environmentValue(const char* name);

// The text of an error code for the user, such as "Permission denied".
std::string describe(const std::error_code& error);

} // namespace sorvane::platform
