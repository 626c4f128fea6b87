#pragma once

// A file of lines that several programs add to at once (the clean history). Each line goes
// in one write to a file opened for appending, so two programs never interleave a line, and
// the file is trimmed by size to its newest whole lines, reading no more than it keeps.
// Only a regular file is read or written, never through a link: a FIFO, a folder or a
// device is never opened (a FIFO would take the lines and keep none, or block a writer).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::platform::LineFile {

// Adds `line` (one line, ending in '\n'), making the file when missing. A last line cut
// short earlier (a full volume) is ended first, so this one stays whole. Past `trimAbove`
// bytes the file is rewritten to its newest whole lines within trimAbove / 2 for which
// `keep` holds, read from its end only, and the new file takes its place in one step; a
// rewrite that fails leaves the file as it is, the line in it. Throws std::system_error
// naming the file and the cause, platform::FileRefused when it is not a regular file.
void append(const std::filesystem::path& file, std::string_view line, std::size_t trimAbove,
            const std::function<bool(std::string_view)>& keep);

struct Tail {
    std::string text; // from the start of a line to the end of the file
    bool cut = false; // older lines were left unread
};

// The end of the file: at most `limit` bytes, from the first line that starts in them.
// Nothing when there is no file. Throws platform::FileRefused when it is not a regular
// file, std::system_error when it cannot be read.
std::optional<Tail> readTail(const std::filesystem::path& file, std::size_t limit);

} // namespace sorvane::platform::LineFile
