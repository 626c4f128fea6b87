#include "platform/Terminal.h"

#include "platform/Paths.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <locale.h>
#include <poll.h>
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

bool readerHasGone(int fd) {
    // Error and hang-up are reported whatever is asked for: a pipe's writing end has the
    // error once the last reader closed it.
    pollfd entry{fd, 0, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLERR | POLLHUP)) != 0;
}

namespace {

// The current folder; nothing when it cannot be found, as when it has been deleted.
std::optional<std::string> currentFolder() {
    // Allocated to fit, however long the path.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return std::nullopt;
    std::string folder(cwd);
    std::free(cwd);
    return folder;
}

} // namespace

std::optional<std::string> absolutePath(const std::string& path) {
    if (path.starts_with("/"))
        return standardizePath(path);
    const std::optional<std::string> cwd = currentFolder();
    if (!cwd)
        return std::nullopt;
    return standardizePath(joinPath(*cwd, path));
}

bool readLine(std::string& line) {
    return static_cast<bool>(std::getline(std::cin, line));
}

std::size_t characterColumns(char32_t c) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (!utf8)
        return 1;
    const locale_t previous = ::uselocale(utf8);
    const int width = ::wcwidth(static_cast<wchar_t>(c));
    ::uselocale(previous);
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

} // namespace sorvane::platform
