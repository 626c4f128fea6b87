#pragma once

// Permanent removal that never follows a symbolic link at any depth: every folder on the
// way is opened with O_NOFOLLOW | O_DIRECTORY relative to its parent's descriptor and
// every entry is unlinked relative to its folder, so a folder swapped for a link after
// it was checked is removed as a link and nothing outside the path is touched.

#include <string>
#include <vector>

namespace sorvane::platform {

// Removes the item at the absolute `path` and everything below it. Goes on past entries
// it cannot remove and then throws std::system_error with the first error.
void removeTree(const std::string& path);

// Removes everything inside the folder at the absolute `path` and keeps the folder.
// An entry on another device (a mount point) is not touched; it and every entry that
// could not be removed are returned by name, in listing order. Throws std::system_error
// when the folder cannot be listed.
std::vector<std::string> removeContents(const std::string& path);

// Moves the item to the user's Trash (the freedesktop Trash, or the volume's own trash
// folder). Throws std::system_error.
void moveToTrash(const std::string& path);

} // namespace sorvane::platform
