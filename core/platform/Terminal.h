#pragma once

#include <string>

namespace sorvane::platform {

// Whether the descriptor is a terminal a person watches.
bool isTerminal(int fd);

// `path` made absolute against the current folder, lexically standardized.
std::string absolutePath(const std::string& path);

// Reads one line from standard input; false at end of input.
bool readLine(std::string& line);

} // namespace sorvane::platform
