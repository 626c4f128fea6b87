#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace sorvane::platform {

// The user's home folder: $HOME when it is an absolute path, else the password database.
std::string homeFolder();

// The user's base folders for configuration, data and caches.
enum class BaseFolder { config, data, cache };

// The value of $XDG_CONFIG_HOME, $XDG_DATA_HOME or $XDG_CACHE_HOME when it is an absolute
// path (a relative or empty one is ignored, as freedesktop's base-folder rules say), else
// nothing.
std::optional<std::filesystem::path> configuredBaseFolder(BaseFolder which);

// The base folder in force: the configured one, else ~/.config, ~/.local/share or ~/.cache
// of `home`.
std::filesystem::path baseFolder(BaseFolder which, const std::filesystem::path& home);
std::filesystem::path baseFolder(BaseFolder which);

// The system's folders searched after the base folder, most important first: the absolute
// entries of $XDG_DATA_DIRS (else /usr/local/share and /usr/share) or $XDG_CONFIG_DIRS
// (else /etc/xdg); relative ones are ignored, as for the base folders. None for caches.
std::vector<std::filesystem::path> baseFolderSearch(BaseFolder which);

// Where per-user application data lives: the data base folder.
std::filesystem::path applicationSupportFolder();

// Replaces `path` with `contents` atomically and durably: a temporary file in the same
// folder is written in full and flushed before it is renamed over the old file. On
// failure the temporary file is removed, the old file stays, and std::system_error
// is thrown. Missing parent folders are created.
//
// Nothing is written through a link: below the deepest place the user named that holds
// `path` (an XDG base folder, else the home folder; else `path`'s own folder) no folder on
// the way may be a symbolic link, and what stands at `path` must be a regular file or
// nothing. Otherwise FileRefused says which and why.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Why writeFileAtomically would refuse `path` (a sentence naming it), or nothing when it
// may be written.
std::optional<std::string> whyNotWritable(const std::filesystem::path& path);

// A file that opens but may not be read whole: a std::system_error whose description is a
// sentence of its own rather than the system's text for the code.
class FileRefused : public std::system_error {
public:
    FileRefused(std::errc code, std::string description)
        : std::system_error(std::make_error_code(code))
        , description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// Reads a whole regular file of at most `limit` bytes. Anything else (a FIFO, a device, a
// folder, or a link to one) is refused without blocking or reading it: FileRefused.
// Other failures throw std::system_error.
std::string readFile(const std::filesystem::path& path, std::uintmax_t limit);

} // namespace sorvane::platform
