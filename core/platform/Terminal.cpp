#include "platform/Terminal.h"

#include "model/Paths.h"

#include <iostream>
#include <unistd.h>

namespace sorvane::platform {

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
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
