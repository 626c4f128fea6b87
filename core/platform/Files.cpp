/*
 * Finds the user's folders, and reads and replaces whole files. writeFileAtomically() goes through
 * a hidden temporary file next to the target: write, flush, close, rename, then flush the folder;
 * readFile() opens first and judges the open file afterwards. Failed system calls are reported
 * through fail(), while readFile() refuses an unsuitable file with FileRefused.
 */
#include "platform/Files.h"
#include "platform/Descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace sorvane::platform {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(),
                            what + " \u201C" + path.string() + "\u201D");
}

} // namespace

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path applicationSupportFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    return std::filesystem::path(homeFolder()) / ".local" / "share";
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        fail(ec.value(), "Cannot create the folder", folder);

    // The same folder means the same file system, which rename needs. For /a/b.json the template
    // is /a/.b.json.XXXXXX, and mkostemp writes the chosen letters into this string.
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "Cannot create a temporary file in", folder);

    // The error comes in by value, so unlink cannot change which one is reported.
    auto abandon = [&](int error, const std::string& what) {
        ::unlink(temporary.c_str());
        fail(error, what, path);
    };

    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        // write may take fewer bytes than asked for; the loop goes on from where it stopped.
        const ssize_t written = ::write(fd.get(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno, "Cannot write");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // Flushed before the rename, so that a crash cannot leave the new name on data that did not
    // reach the disk.
    if (::fsync(fd.get()) != 0)
        abandon(errno, "Cannot flush");
    // Closed by hand, because an error can still surface here and must stop the rename.
    if (::close(fd.release()) != 0)
        abandon(errno, "Cannot write");
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        abandon(errno, "Cannot replace");

    // Make the rename itself durable.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure here is not reported: the new contents are already in place.
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

std::string readFile(const std::filesystem::path& path, std::uintmax_t limit) {
    // Non-blocking, so that a FIFO in its place cannot hold the open; no controlling
    // terminal from a device.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "Cannot read", path);
    // fstat asks about the open file, not the path, so what is checked is what gets read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(errno, "Cannot read", path);
    const std::string quoted = "\u201C" + path.string() + "\u201D";
    if (!S_ISREG(st.st_mode))
        throw FileRefused(std::errc::invalid_argument, quoted + " is not a regular file");
    // 5242880 reads as "5 MiB" in the message, 1500 as "1500 bytes".
    const std::string limitText = limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                         : std::to_string(limit) + " bytes";
    auto tooLarge = [&] {
        throw FileRefused(std::errc::file_too_large, quoted + " is larger than " + limitText);
    };
    if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit)
        tooLarge();
    std::string contents;
    contents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "Cannot read", path);
        }
        if (n == 0)
            break;
        // The size may have changed since fstat, or not be known (files of /proc).
        if (contents.size() + static_cast<std::size_t>(n) > limit)
            tooLarge();
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return contents;
}

} // namespace sorvane::platform
