#include "platform/Terminal.h"

#include "model/Paths.h"

#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sorvane::platform {

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

std::optional<std::size_t> terminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return size.ws_col;
}

std::string absolutePath(const std::string& path) {
    if (path.starts_with("/"))
        return standardizePath(path);
    char buffer[4096];
    const char* cwd = ::getcwd(buffer, sizeof buffer);
    return standardizePath(joinPath(cwd ? cwd : "/", path));
}

bool readLine(std::string& line) {
    return static_cast<bool>(std::getline(std::cin, line));
}

} // namespace sorvane::platform
