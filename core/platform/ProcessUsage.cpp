#include "platform/ProcessUsage.h"

#include "platform/Descriptor.h"
#include "platform/DirectoryReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace sorvane::platform {

namespace {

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

FileIdentity identityOf(const struct stat& st) {
    return {deviceNumber(major(st.st_dev), minor(st.st_dev)),
            static_cast<std::uint64_t>(st.st_ino)};
}

// Skips the field at the start of `text` and the spaces after it.
void skipField(std::string_view& text) {
    const std::size_t space = text.find(' ');
    text.remove_prefix(space == std::string_view::npos ? text.size() : space);
    const std::size_t next = text.find_first_not_of(' ');
    text.remove_prefix(next == std::string_view::npos ? text.size() : next);
}

// The file a line of maps ("address perms offset major:minor inode path") has mapped:
// the device in hex, as the kernel prints it, and the inode; nothing for anonymous memory.
std::optional<FileIdentity> mappedFile(std::string_view line) {
    for (int field = 0; field < 3; ++field)
        skipField(line);
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;
    const char* end = line.data() + line.size();
    auto parsed = std::from_chars(line.data(), end, major, 16);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ':')
        return std::nullopt;
    parsed = std::from_chars(parsed.ptr + 1, end, minor, 16);
    if (parsed.ec != std::errc())
        return std::nullopt;
    line.remove_prefix(static_cast<std::size_t>(parsed.ptr - line.data()));
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    parsed = std::from_chars(line.data() + start, end, inode, 10);
    if (parsed.ec != std::errc() || inode == 0)
        return std::nullopt;
    return FileIdentity{deviceNumber(major, minor), inode};
}

} // namespace

class ProcessUsage::Reader {
public:
    explicit Reader(ProcessUsage& usage)
        : usage_(usage) {}

    void addProcess(int proc, const char* name, uid_t user) {
        const Descriptor folder(::openat(proc, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat owner {};
        if (!folder.valid() || ::fstat(folder.get(), &owner) != 0 || owner.st_uid != user)
            return;
        // Its name is read only if it turns out to hold something in an item.
        index_ = static_cast<std::uint32_t>(usage_.processes_.size());
        usage_.processes_.push_back({std::strtoll(name, nullptr, 10), {}});
        // The way up from a folder depends on the mounts the program sees.
        struct stat mounts {};
        namespace_ = ::fstatat(folder.get(), "ns/mnt", &mounts, 0) == 0
                         ? std::optional<std::uint64_t>(mounts.st_ino)
                         : std::nullopt;

        for (const char* link : {"cwd", "root", "exe"})
            holdLink(folder.get(), link);
        const Descriptor fdFolder(::openat(folder.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (int error = 0; fdFolder.valid())
            fds_.forEachEntry(
                fdFolder.get(), [](const std::optional<std::uint64_t>&) { return true; },
                [&](const char* name, std::size_t) {
                    holdLink(fdFolder.get(), name);
                    return true;
                },
                error);
        if (const std::optional<std::string> maps = readAll(folder.get(), "maps"))
            holdMapped(*maps);
    }

private:
    struct Step {
        std::uint64_t mountNamespace = 0;
        FileIdentity folder;
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct StepHash {
        std::size_t operator()(const Step& step) const noexcept {
            return std::hash<FileIdentity>{}(step.folder) ^ step.mountNamespace;
        }
    };

    // A link of /proc/<pid>: what it leads to, as the program sees it (stat follows the
    // link in the program's own namespace; the path text it reads as would be ours).
    void holdLink(int folder, const char* name) {
        struct stat st {};
        if (::fstatat(folder, name, &st, 0) != 0)
            return; // gone, or not ours to read
        const mode_t type = st.st_mode & S_IFMT;
        if (type == S_IFSOCK || type == 0)
            return; // a socket or an anonymous inode: in no folder
        const FileIdentity held = identityOf(st);
        note(held);
        // A folder removed while in use is in no folder any more.
        if (type == S_IFDIR && st.st_nlink > 0)
            holdFoldersAbove(folder, name, held);
    }

    // The folders on the program's way up from the folder the link `name` leads to, to the
    // top of its mount namespace: each step is `..` taken from the open folder, which the
    // kernel resolves among the program's mounts. Steps taken once are remembered for the
    // programs that share the namespace.
    void holdFoldersAbove(int folder, const char* name, FileIdentity current) {
        Descriptor at; // the folder `current`, while the walk is there
        for (int depth = 0; depth < maxDepth; ++depth) {
            FileIdentity parent;
            const auto known = namespace_ ? steps_.find({*namespace_, current}) : steps_.end();
            if (known != steps_.end()) {
                parent = known->second;
                at.reset();
            } else {
                if (!at.valid()) {
                    if (depth > 0)
                        return; // the rest of this way was never taken
                    at.reset(::openat(folder, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
                    struct stat st {};
                    if (!at.valid() || ::fstat(at.get(), &st) != 0 || identityOf(st) != current)
                        return; // moved on meanwhile
                }
                Descriptor up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                struct stat st {};
                if (!up.valid() || ::fstat(up.get(), &st) != 0)
                    return;
                parent = identityOf(st);
                if (namespace_)
                    steps_.emplace(Step{*namespace_, current}, parent);
                at = std::move(up);
            }
            if (parent == current)
                return; // the top
            note(parent);
            current = parent;
        }
    }

    void holdMapped(std::string_view maps) {
        std::optional<FileIdentity> last;
        while (!maps.empty()) {
            const std::size_t end = maps.find('\n');
            const std::optional<FileIdentity> mapped = mappedFile(maps.substr(0, end));
            maps.remove_prefix(end == std::string_view::npos ? maps.size() : end + 1);
            // The ranges of one file follow each other.
            if (mapped && mapped != last)
                note(*mapped);
            last = mapped;
        }
    }

    void note(const FileIdentity& held) {
        std::vector<std::uint32_t>& holders = usage_.held_[held];
        if (holders.empty()) {
            const std::uint64_t slot = std::hash<FileIdentity>{}(held) >> (64 - filterBits);
            usage_.filter_[slot / 64] |= std::uint64_t{1} << (slot % 64);
        }
        if (holders.empty() || holders.back() != index_)
            holders.push_back(index_);
    }

    // Deeper than any path can name.
    static constexpr int maxDepth = 4096;

    ProcessUsage& usage_;
    DirectoryReader fds_{DirectoryReader::smallBufferSize}; // each program's open files
    std::uint32_t index_ = 0;
    std::optional<std::uint64_t> namespace_;
    std::unordered_map<Step, FileIdentity, StepHash> steps_;
};

ProcessUsage::ProcessUsage()
    : filter_((std::size_t{1} << filterBits) / 64) {}

ProcessUsage ProcessUsage::read(const std::string& proc) {
    ProcessUsage usage;
    usage.proc_ = proc;
    const Descriptor folder(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return usage;
    const std::string self = std::to_string(::getpid());
    const uid_t user = ::getuid();
    Reader reader(usage);
    DirectoryReader processes(DirectoryReader::smallBufferSize);
    int error = 0;
    processes.forEachEntry(
        folder.get(), [](const std::optional<std::uint64_t>&) { return true; },
        [&](const char* name, std::size_t) {
            if (isProcessId(name) && self != name)
                reader.addProcess(folder.get(), name, user);
            return true;
        },
        error);
    return usage;
}

std::vector<ProcessUse> ProcessUsage::usersOf(const std::vector<FileIdentity>& held) const {
    std::vector<std::uint32_t> indices;
    for (const FileIdentity& identity : held)
        if (const auto found = held_.find(identity); found != held_.end())
            indices.insert(indices.end(), found->second.begin(), found->second.end());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::vector<ProcessUse> users;
    for (const std::uint32_t index : indices) {
        ProcessUse& process = processes_[index];
        if (process.program.empty()) {
            // A program that has ended meanwhile holds nothing any more.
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
    std::sort(users.begin(), users.end(),
              [](const ProcessUse& a, const ProcessUse& b) { return a.pid < b.pid; });
    return users;
}

} // namespace sorvane::platform
