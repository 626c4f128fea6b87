#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::platform {

// The user's home folder: $HOME when it is an absolute path, else the password database.
std::string homeFolder();

// Where per-user application data lives: $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share.
std::filesystem::path applicationSupportFolder();

// Replaces `path` with `contents` atomically and durably: a temporary file in the same
// folder is written in full and flushed before it is renamed over the old file. On
// failure the temporary file is removed, the old file stays, and std::system_error
// is thrown. Missing parent folders are created.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Reads a whole file; throws std::system_error on failure.
std::string readFile(const std::filesystem::path& path);

} // namespace sorvane::platform
