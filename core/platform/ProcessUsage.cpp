/*
 * Builds an index from device and inode to the processes that use the thing, then answers
 * questions from it. One pass over the numbered folders of proc collects each process's links and
 * mapped files, and files the process under the thing itself and under the folders above it. That
 * is why a question about a folder needs one lookup and no walk down the tree. The answers reflect
 * the moment of the pass, except program names, which are read from proc when a question first
 * needs them.
 */
#include "platform/ProcessUsage.h"

#include "platform/Descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace sorvane::platform {

namespace {

std::optional<std::string> readLink(int folder, const char* name) {
    char buffer[4096];
    const ssize_t length = ::readlinkat(folder, name, buffer, sizeof buffer);
    // A full buffer may mean the target was cut off, and a shortened path could name something
    // else, so it counts as unreadable.
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

// The whole of a small file of /proc (they have no size to ask for).
std::optional<std::string> readAll(int folder, const char* name) {
    const Descriptor file(::openat(folder, name, O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // What was read before the error is dropped too, so callers get the whole text or nothing.
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool isProcessId(const char* name) {
    // Without this an empty name would pass, as the loop would find no character to refuse.
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// The kernel marks what was deleted while in use.
std::string_view withoutDeletedMark(std::string_view path) {
    constexpr std::string_view mark = " (deleted)";
    if (path.ends_with(mark))
        path.remove_suffix(mark.size());
    return path;
}

// "/usr/lib" gives "/usr", and "/usr" gives "/". A path without any slash also gives "/", so
// walking upwards always ends there.
std::string_view parentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? std::string_view("/")
                                                         : path.substr(0, slash);
}

} // namespace

// Fills one ProcessUsage during the pass. index_ and walked_ belong to the process being added,
// while folders_ is kept for the whole pass and shared by all processes.
class ProcessUsage::Reader {
public:
    explicit Reader(ProcessUsage& usage)
        : usage_(usage) {}

    void addProcess(int proc, const char* name, uid_t user) {
        // Everything below is opened relative to this descriptor, so it stays with this process
        // even if its number is given to another one meanwhile.
        const Descriptor folder(::openat(proc, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat owner {};
        if (!folder.valid() || ::fstat(folder.get(), &owner) != 0 || owner.st_uid != user)
            return;
        // Its name is read only if it turns out to use an item.
        index_ = static_cast<std::uint32_t>(usage_.processes_.size());
        // index_ was taken just before, so it is the place of this entry. Entries must not be
        // removed or reordered later, because users_ refers to them by place.
        usage_.processes_.push_back({std::strtoll(name, nullptr, 10), {}});
        // A folder walked for an earlier process must still be noted for this one.
        walked_.clear();

        for (const char* link : {"cwd", "root", "exe"})
            useLink(folder.get(), link);
        const Descriptor fdFolder(::openat(folder.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // closedir closes the descriptor its stream was given, so the stream gets a duplicate and
        // fdFolder stays open for the readlinkat calls.
        if (fdFolder.valid())
            if (DIR* entries = ::fdopendir(::dup(fdFolder.get()))) {
                while (const dirent* entry = ::readdir(entries))
                    if (entry->d_name[0] != '.')
                        useLink(fdFolder.get(), entry->d_name);
                ::closedir(entries);
            }
        if (const std::optional<std::string> maps = readAll(folder.get(), "maps"))
            useMaps(*maps);
    }

private:
    // A link of /proc/<pid>: the path it names. (Looked up by that path, like the folders
    // above it, so that what many programs use is looked up once; what was deleted is no
    // item any more, and counts only for the folders it was in.)
    void useLink(int folder, const char* name) {
        const std::optional<std::string> target = readLink(folder, name);
        if (!target || !target->starts_with('/'))
            return; // a socket, a pipe, an anonymous inode
        const std::string_view path(*target);
        use(path == withoutDeletedMark(path) ? folderKey(*target) : std::nullopt, path);
    }

    // Lines of "address perms offset major:minor inode path", one per mapped range.
    void useMaps(std::string_view maps) {
        // A file's ranges usually follow each other, so comparing with the previous path saves
        // most repeats. A file that turns up again later does no harm, since note() drops the
        // duplicate.
        std::string_view last;
        while (!maps.empty()) {
            const std::size_t end = maps.find('\n');
            std::string_view line = maps.substr(0, end);
            maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
            // For "7f10-7f20 r-xp 00000000 fd:01 1234 /opt/my lib.so", fields[3] is "fd:01",
            // fields[4] is "1234", and the rest of the line is the path. The path is not split as
            // a field because it may contain spaces.
            std::string_view fields[5];
            for (std::string_view& field : fields) {
                const std::size_t start = line.find_first_not_of(' ');
                if (start == std::string_view::npos) {
                    line = {};
                    break;
                }
                line.remove_prefix(start);
                const std::size_t space = line.find(' ');
                field = line.substr(0, space);
                line = space == std::string_view::npos ? std::string_view() : line.substr(space);
            }
            const std::size_t start = line.find_first_not_of(' ');
            const std::string_view path =
                start == std::string_view::npos ? std::string_view() : line.substr(start);
            if (!path.starts_with('/') || path == last)
                continue; // anonymous memory, or the next range of the same file
            last = path;
            const std::string device(fields[3]);
            const std::size_t colon = device.find(':');
            const std::uint64_t inode = std::strtoull(std::string(fields[4]).c_str(), nullptr, 10);
            std::optional<Key> key;
            // The device numbers are hexadecimal and the inode decimal: "fd:01" becomes
            // makedev(253, 1), the form st_dev has. Taking the key from the line rather than from
            // the path still identifies a mapped file that has been deleted.
            if (colon != std::string::npos && inode != 0)
                key = Key{static_cast<std::uint64_t>(
                              makedev(std::strtoul(device.substr(0, colon).c_str(), nullptr, 16),
                                      std::strtoul(device.substr(colon + 1).c_str(), nullptr, 16))),
                          inode};
            use(key, path);
        }
    }

    // The process uses the thing `key` at `path`, and so everything above it.
    void use(std::optional<Key> key, std::string_view path) {
        // Without a key only the folders above are noted.
        if (key)
            note(*key);
        std::string_view folder = withoutDeletedMark(path);
        while (folder != "/") {
            folder = parentOf(folder);
            // A folder in walked_ has had everything above it walked too, so the walk can stop.
            // After "/home/a/x" has noted "/home/a", "/home" and "/", "/home/a/y" stops at its
            // first step.
            if (!walked_.emplace(folder).second)
                return; // this process has been seen above here already
            if (const std::optional<Key> above = folderKey(std::string(folder)))
                note(*above);
        }
    }

    std::optional<Key> folderKey(const std::string& path) {
        const auto known = folders_.find(path);
        if (known != folders_.end())
            return known->second;
        struct stat st {};
        std::optional<Key> key;
        if (::stat(path.c_str(), &st) == 0)
            key = Key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        // Failures are remembered as well, so a path that cannot be looked up is tried once per
        // pass.
        folders_.emplace(path, key);
        return key;
    }

    void note(const Key& key) {
        // Processes are added one after another with rising indexes, so if this one is already
        // listed it is the last entry, and checking that is enough.
        std::vector<std::uint32_t>& users = usage_.users_[key];
        if (users.empty() || users.back() != index_)
            users.push_back(index_);
    }

    ProcessUsage& usage_;
    std::uint32_t index_ = 0;
    std::unordered_set<std::string> walked_;
    std::unordered_map<std::string, std::optional<Key>> folders_;
};

ProcessUsage ProcessUsage::read(const std::string& proc) {
    ProcessUsage usage;
    usage.proc_ = proc;
    const Descriptor folder(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return usage;
    DIR* entries = ::fdopendir(::dup(folder.get()));
    if (!entries)
        return usage;
    const std::string self = std::to_string(::getpid());
    const uid_t user = ::getuid();
    // One reader serves all processes, so that they share its folder lookups.
    Reader reader(usage);
    while (const dirent* entry = ::readdir(entries))
        if (isProcessId(entry->d_name) && self != entry->d_name)
            reader.addProcess(folder.get(), entry->d_name, user);
    ::closedir(entries);
    return usage;
}

std::vector<ProcessUse> ProcessUsage::usersOf(const std::string& path) const {
    struct stat st {};
    // A symbolic link is looked up as itself, so use of its target does not count as use of the
    // link.
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    const auto found =
        users_.find({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    if (found == users_.end())
        return {};
    std::vector<ProcessUse> users;
    for (const std::uint32_t index : found->second) {
        ProcessUse& process = processes_[index];
        // An empty program means the name has not been read yet. A failed read leaves it empty, so
        // the next call tries again.
        if (process.program.empty()) {
            // A program that has ended meanwhile uses nothing any more.
            const std::string comm = proc_ + '/' + std::to_string(process.pid) + "/comm";
            std::optional<std::string> name = readAll(AT_FDCWD, comm.c_str());
            if (!name || name->empty())
                continue;
            if (name->ends_with('\n'))
                name->pop_back();
            process.program = std::move(*name);
        }
        users.push_back(process);
    }
    // The indexes follow the order in which the folder listed its entries, which need not be by
    // process id.
    std::sort(users.begin(), users.end(),
              [](const ProcessUse& a, const ProcessUse& b) { return a.pid < b.pid; });
    return users;
}

} // namespace sorvane::platform
