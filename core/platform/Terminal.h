#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sorvane::platform {

// Whether the descriptor is a terminal a person watches.
bool isTerminal(int fd);

// The width in columns of the terminal at the descriptor; nothing when it is no terminal
// or does not say.
std::optional<std::size_t> terminalColumns(int fd);

// The columns a character takes on a terminal, by the C library's UTF-8 tables (which
// terminals and curses use too), whatever the locale: 0 for a mark that combines with the
// character before it, 2 for a wide one, else 1.
std::size_t characterColumns(char32_t c);

// Whether the descriptor writes into a pipe or socket that nobody reads any more.
bool readerHasGone(int fd);

// `path` made absolute against the current folder, lexically standardized; nothing when
// `path` is relative and the current folder cannot be found.
std::optional<std::string> absolutePath(const std::string& path);

// Reads one line from standard input; false at end of input.
bool readLine(std::string& line);

} // namespace sorvane::platform
