/*
 * Finds the user's base folders and reads and replaces whole files in a guarded way. A write goes
 * from anchoredSteps, which picks a starting folder, through openFolderWithoutLinks, which
 * descends from there by descriptor, to a temporary file that is renamed into place. From then on
 * the folder is addressed by its open descriptor and not by its path, so swapping a folder on the
 * way cannot redirect the write. whyNotWritable runs the same checks without creating anything.
 * Refusals are thrown as FileRefused and other failures as plain std::system_error, a difference
 * the callers rely on.
 */
#include "platform/Files.h"
#include "platform/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sorvane::platform {

namespace {

// The error is taken by value, so callers pass errno before the message is built; the allocations
// made here could change it.
[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(),
                            what + " \u201C" + path.string() + "\u201D");
}

} // namespace

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // The entry lies in static storage that a later lookup may overwrite, so the folder is copied
    // into the returned string at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::optional<std::filesystem::path> configuredBaseFolder(BaseFolder which) {
    const char* variable = which == BaseFolder::config ? "XDG_CONFIG_HOME"
                           : which == BaseFolder::data ? "XDG_DATA_HOME"
                                                       : "XDG_CACHE_HOME";
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return std::filesystem::path(value);
    return std::nullopt;
}

std::filesystem::path baseFolder(BaseFolder which, const std::filesystem::path& home) {
    if (std::optional<std::filesystem::path> configured = configuredBaseFolder(which))
        return *configured;
    return which == BaseFolder::config ? home / ".config"
           : which == BaseFolder::data ? home / ".local" / "share"
                                       : home / ".cache";
}

std::filesystem::path baseFolder(BaseFolder which) {
    return baseFolder(which, homeFolder());
}

std::vector<std::filesystem::path> baseFolderSearch(BaseFolder which) {
    if (which == BaseFolder::cache)
        return {};
    const bool data = which == BaseFolder::data;
    const char* value = std::getenv(data ? "XDG_DATA_DIRS" : "XDG_CONFIG_DIRS");
    // A variable that is set but empty counts as unset and gets the default list.
    const std::string_view list = value && *value ? value
                                  : data          ? "/usr/local/share:/usr/share"
                                                  : "/etc/xdg";
    std::vector<std::filesystem::path> result;
    // For "/a::/b" the entries are "/a", an empty one that is dropped, and "/b"; the next start is
    // 7, past the size of 6, which ends the loop. The clamp to the size makes the last entry end
    // there when no colon follows.
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string_view entry = list.substr(start, end - start);
        if (!entry.empty() && entry.front() == '/')
            result.emplace_back(entry);
        start = end + 1;
    }
    return result;
}

std::filesystem::path applicationSupportFolder() {
    return baseFolder(BaseFolder::data);
}

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\u201C" + path.string() + "\u201D";
}

// Where a write into `folder` starts following no link: the deepest of the places the user
// named that holds it (the XDG base folders when set, else the home folder, which may itself
// be reached through a link, as the user has it), else `folder` itself. Gives that starting
// folder and the steps below it.
std::pair<std::filesystem::path, std::vector<std::filesystem::path>>
anchoredSteps(const std::filesystem::path& folder) {
    // Both sides are compared as normalised text and the disk is not consulted, so a ".." in the
    // path is folded away before the comparison.
    const std::filesystem::path normal = folder.lexically_normal();
    std::vector<std::filesystem::path> named{std::filesystem::path(homeFolder())};
    for (const BaseFolder which : {BaseFolder::config, BaseFolder::data, BaseFolder::cache})
        if (std::optional<std::filesystem::path> configured = configuredBaseFolder(which))
            named.push_back(std::move(*configured));
    std::optional<std::pair<std::filesystem::path, std::vector<std::filesystem::path>>> best;
    // With the home folder /home/u and XDG_CONFIG_HOME set to /home/u/.config, the folder
    // /home/u/.config/app is two steps below the first and one below the second. The second wins,
    // and only "app" is then held to the rule against links.
    for (const std::filesystem::path& place : named) {
        const std::filesystem::path anchor = place.lexically_normal();
        const std::filesystem::path below = normal.lexically_relative(anchor);
        // A relative path that begins with ".." leads out of the anchor, so that place does not
        // hold the folder. An empty one means that the two cannot be related at all.
        if (!anchor.is_absolute() || !normal.is_absolute() || below.empty() ||
            *below.begin() == "..")
            continue;
        std::vector<std::filesystem::path> steps;
        // When the folder is the anchor itself the relative path is ".", which leaves no steps.
        for (const std::filesystem::path& step : below)
            if (!step.empty() && step != ".")
                steps.push_back(step);
        if (!best || steps.size() < best->second.size())
            best.emplace(anchor, std::move(steps));
    }
    if (best)
        return *best;
    // No named place holds the folder, as with a relative path such as ".": it is opened directly,
    // links included, with no steps to check.
    return {normal, {}};
}

// Opens `folder` without following a link below its anchor, making what is missing when
// `create`. A link or something other than a folder on the way: FileRefused.
Descriptor openFolderWithoutLinks(const std::filesystem::path& folder, bool create) {
    const auto [anchor, steps] = anchoredSteps(folder);
    // The anchor is the user's own choice, so it may be made and reached through links; the strict
    // descent begins below it.
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(anchor, ec);
        if (ec)
            fail(ec.value(), "Cannot create the folder", anchor);
    }
    Descriptor fd(::open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "Cannot open the folder", anchor);
    std::filesystem::path reached = anchor;
    // Each step is opened relative to the descriptor of the folder before it. Opening the whole
    // path at once would apply O_NOFOLLOW to its last part only.
    for (const std::filesystem::path& step : steps) {
        reached /= step;
        Descriptor next(
            ::openat(fd.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 && errno == ENOENT && create) {
            // EEXIST means that someone else made the entry since the failed open. It is accepted
            // here because the second open still refuses a link or anything that is not a folder.
            if (::mkdirat(fd.get(), step.c_str(), 0777) != 0 && errno != EEXIST)
                fail(errno, "Cannot create the folder", reached);
            next = Descriptor(
                ::openat(fd.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (next.get() < 0) {
            // Kept before fstatat can overwrite errno. The entry is then looked at to give a
            // precise refusal; if it is a folder after all, or gone, the first error is reported.
            const int error = errno;
            struct stat st {};
            if (::fstatat(fd.get(), step.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode))
                    throw FileRefused(std::errc::too_many_symbolic_link_levels,
                                      quoted(reached) + " is a symbolic link, which Sorvane "
                                                        "does not write through");
                if (!S_ISDIR(st.st_mode))
                    throw FileRefused(std::errc::not_a_directory,
                                      quoted(reached) + " is not a folder");
            }
            fail(error, "Cannot open the folder", reached);
        }
        // Moving the new descriptor in makes this folder the base of the next step.
        fd = std::move(next);
    }
    return fd;
}

// Why the name `name` in `folder` must not be replaced: a link, or not a regular file.
std::optional<FileRefused> notOurs(int folder, const std::filesystem::path& name,
                                   const std::filesystem::path& path) {
    struct stat st {};
    // A name that is missing or cannot be looked at gives no objection; a write that cannot work
    // then fails at its own call.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode))
        return FileRefused(std::errc::too_many_symbolic_link_levels,
                           quoted(path) + " is a symbolic link, which Sorvane does not "
                                          "write through");
    if (!S_ISREG(st.st_mode))
        return FileRefused(std::errc::invalid_argument, quoted(path) + " is not a regular file");
    return std::nullopt;
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path folderPath = path.parent_path().empty() ? "." : path.parent_path();
    const std::filesystem::path name = path.filename();
    // Held open to the end, since the check, the temporary file, the rename and the last flush all
    // have to concern the same folder.
    const Descriptor folder = openFolderWithoutLinks(folderPath, true);
    if (std::optional<FileRefused> refused = notOurs(folder.get(), name, path))
        throw *refused;

    // A temporary name of our own, made exclusively: nothing already there is opened.
    thread_local std::mt19937 random{std::random_device{}()};
    // The array's size counts the closing NUL, so one is taken off below to draw from the 36
    // characters alone.
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string temporary;
    Descriptor fd;
    // A name already taken (EEXIST) leads to another draw, up to 100 times; a different error
    // would not go away with a new name and ends the loop by throwing.
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        // For settings.json this gives a hidden name such as .settings.json.k3x9ab. It lies in the
        // target's own folder because a rename cannot cross file systems.
        temporary = "." + name.string() + ".";
        for (int i = 0; i < 6; ++i)
            temporary += alphabet[random() % (sizeof alphabet - 1)];
        fd = Descriptor(::openat(folder.get(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0 && errno != EEXIST)
            fail(errno, "Cannot create a temporary file in", folderPath);
    }
    if (fd.get() < 0)
        fail(EEXIST, "Cannot create a temporary file in", folderPath);

    // The caller's errno arrives as a value, so unlinkat cannot replace it. As fail throws, code
    // after a call to abandon is not reached.
    auto abandon = [&](int error, const std::string& what) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        fail(error, what, path);
    };

    const char* data = contents.data();
    std::size_t left = contents.size();
    // write may take less than it was given, so the pointer and the count advance by what was
    // written until nothing is left. Empty contents skip the loop and give an empty file.
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno, "Cannot write");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // Flushed before the rename: otherwise a crash could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd.get()) != 0)
        abandon(errno, "Cannot flush");
    // Some file systems report a failed write only at close, so it is checked. release() gives the
    // descriptor up first, which keeps the destructor from closing it a second time.
    if (::close(fd.release()) != 0)
        abandon(errno, "Cannot write");
    // Renaming replaces whatever stands at the name (a link put there meanwhile included)
    // without following it.
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
        abandon(errno, "Cannot replace");

    // Make the rename itself durable.
    ::fsync(folder.get());
}

std::optional<std::string> whyNotWritable(const std::filesystem::path& path) {
    // FileRefused derives from std::system_error, so its handler has to stand first; the other way
    // round, refusals would be taken for missing folders and reported as writable.
    try {
        const std::filesystem::path folderPath =
            path.parent_path().empty() ? "." : path.parent_path();
        // With `create` false a missing folder throws a plain std::system_error, which counts as
        // no objection, since writeFileAtomically would make it.
        const Descriptor folder = openFolderWithoutLinks(folderPath, false);
        if (std::optional<FileRefused> refused = notOurs(folder.get(), path.filename(), path))
            return std::string(refused->what());
    } catch (const FileRefused& refused) {
        return std::string(refused.what());
    } catch (const std::system_error&) {
        // Missing or unreadable on the way: nothing there to write through yet.
    }
    return std::nullopt;
}

std::string readFile(const std::filesystem::path& path, std::uintmax_t limit) {
    // Non-blocking, so that a FIFO in its place cannot hold the open; no controlling
    // terminal from a device.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "Cannot read", path);
    // The open descriptor is examined and not the path, so the answer holds for the file that is
    // then read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(errno, "Cannot read", path);
    const std::string quoted = "\u201C" + path.string() + "\u201D";
    if (!S_ISREG(st.st_mode))
        throw FileRefused(std::errc::invalid_argument, quoted + " is not a regular file");
    // Whole multiples of 1048576 are shown in MiB: 2097152 gives "2 MiB", while 1000 gives "1000
    // bytes".
    const std::string limitText = limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                         : std::to_string(limit) + " bytes";
    auto tooLarge = [&] {
        throw FileRefused(std::errc::file_too_large, quoted + " is larger than " + limitText);
    };
    // A file known to be too large is refused before memory is reserved for it; one of exactly
    // `limit` bytes is accepted.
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
        // The end of the file is taken from read returning 0, not from the size seen earlier.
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
