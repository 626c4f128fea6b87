#include "platform/Removal.h"
#include "platform/Descriptor.h"
#include "platform/FileAttributes.h"
#include "platform/Paths.h"
#include "platform/UTF8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace sorvane::platform {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removal holds at most this many folders open; deeper ones are reached again through
// "..". Keeps a deep tree within any sensible descriptor limit.
constexpr std::size_t heldFolders = 64;

// Cause texts of our own, for what no error number says.
constexpr const char* mountCause = "another volume is mounted there";
constexpr const char* movedCause = "a folder was moved while it was being removed";

// Which folder an open descriptor is, and on which mount.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t mount = 0;
    bool mountKnown = false;
    bool mountRoot = false;

    bool sameFolder(const Identity& other) const {
        return device == other.device && inode == other.inode;
    }
};

bool identityAt(int folder, const char* name, int flags, Identity& identity) {
    struct statx status;
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_MNT_ID, &status) != 0)
        return false;
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = status.stx_ino;
    identity.mountKnown = (status.stx_mask & STATX_MNT_ID) != 0;
    identity.mount = status.stx_mnt_id;
    identity.mountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return true;
}

bool identityOf(int fd, Identity& identity) {
    return identityAt(fd, "", AT_EMPTY_PATH, identity);
}

// Another file system, or another mount of the same one (a bind mount keeps the device).
bool isOtherMount(const Identity& folder, const Identity& inside) {
    return inside.device != folder.device || inside.mountRoot ||
           (inside.mountKnown && folder.mountKnown && inside.mount != folder.mount);
}

// What the entry `name` in `folder` is, never following a link.
std::optional<EntryIdentity> entryIdentity(int folder, const char* name) {
    struct statx status;
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_BTIME, &status) != 0)
        return std::nullopt;
    using Type = EntryIdentity::Type;
    EntryIdentity identity;
    identity.type = S_ISDIR(status.stx_mode)   ? Type::folder
                    : S_ISREG(status.stx_mode) ? Type::file
                    : S_ISLNK(status.stx_mode) ? Type::link
                                               : Type::other;
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = status.stx_ino;
    identity.size = static_cast<std::int64_t>(status.stx_size);
    identity.allocatedBytes = static_cast<std::int64_t>(status.stx_blocks) * 512;
    if (status.stx_mask & STATX_BTIME)
        identity.birthTime =
            status.stx_btime.tv_sec * std::int64_t{1'000'000'000} + status.stx_btime.tv_nsec;
    return identity;
}

// Why `now`, an entry of files/ on a Trash whose device is `trashDevice`, is not the
// entry `moved` describes; nothing when it is.
std::optional<std::string> notTheMovedEntry(const EntryIdentity& now,
                                            const std::optional<EntryIdentity>& moved,
                                            std::uint64_t trashDevice) {
    using Type = EntryIdentity::Type;
    const auto refusal = [](const char* what) {
        return "What is in the Trash under its name is " + std::string(what) +
               ", so it was left alone. Nothing was changed.";
    };
    // A clean never moves a link (the checks refuse one), and one put back could lead
    // anywhere.
    if (now.type == Type::link)
        return refusal("a link, which no clean moves there");
    // A line from before cleans recorded what they moved: what a clean can move.
    if (!moved)
        return now.type == Type::folder || now.type == Type::file
                   ? std::nullopt
                   : std::optional(refusal("neither a folder nor a file, which no clean moves "
                                           "there"));
    // A volume can come up with another device number (device-mapper, btrfs): then the
    // entry must be on the Trash's own. The birth time tells a reused inode number apart.
    const bool sameVolume = now.device == moved->device || now.device == trashDevice;
    const bool sameBirth = !now.birthTime || !moved->birthTime || now.birthTime == moved->birthTime;
    if (now.type != moved->type || !sameVolume || now.inode != moved->inode ||
        now.size != moved->size || now.allocatedBytes != moved->allocatedBytes || !sameBirth)
        return refusal("not what the clean moved there");
    return std::nullopt;
}

std::uint64_t deviceOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_dev) : 0;
}

// An entry of a folder; the type as the listing gave it, DT_UNKNOWN when it did not.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// Reads the entries of an open folder, without "." and "..", through a reused buffer.
// Gives 0, or the error number of a listing that failed part way.
int listEntries(int folder, std::vector<char>& buffer, std::vector<Entry>& entries) {
    for (;;) {
        const ssize_t filled = ::getdents64(folder, buffer.data(), buffer.size());
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (filled == 0)
            return 0;
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            entries.push_back({name, entry->d_type});
        }
    }
}

std::string causeOf(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string itemsLeft(std::uint64_t left) {
    return left == 1 ? "1 item could not be removed and is still there"
                     : std::to_string(left) + " items could not be removed and are still there";
}

// What is left after a removal, and why: the first error decides the cause.
struct Tally {
    RemovalCounts counts;
    int error = 0;
    std::string cause;

    void leave(int why, const char* text = nullptr) {
        ++counts.left;
        if (error == 0) {
            error = why;
            cause = text ? text : causeOf(why);
        }
    }

    [[noreturn]] void fail(const char* verb) const {
        if (counts.removed == 0)
            throw RemovalError(error, counts,
                               std::string("It couldn\u2019t be ") + verb + " (" + cause +
                                   "). Nothing was changed.");
        throw RemovalError(error, counts,
                           "Part of it was removed; " + itemsLeft(counts.left) + " (" + cause +
                               ").");
    }
};

// A failure before anything was touched.
[[noreturn]] void failBefore(const char* verb, int error) {
    Tally tally;
    tally.error = error;
    tally.cause = causeOf(error);
    tally.fail(verb);
}

// The name of the `attempt`th try in the Trash's files/ folder: the item's own name, then
// "NAME.2", "NAME.3"…, cut where needed (never inside a UTF-8 character) so that the info
// file's name, NAME.trashinfo, is no longer than a name may be. The info file's Path= keeps
// the whole name.
std::string trashEntryName(const std::string& name, unsigned attempt) {
    constexpr std::size_t longest = NAME_MAX - std::char_traits<char>::length(".trashinfo");
    const std::string suffix = attempt == 1 ? "" : "." + std::to_string(attempt);
    return name.substr(0, characterPrefix(name, longest - suffix.size())) + suffix;
}

// Opens the root (following links: it is the resolved home folder) and then every
// component of `relative` up to `components` of them, never following a link.
Descriptor openBelowRoot(const RemovalTarget& target, const std::vector<std::string>& components,
                         std::size_t count, const char* verb) {
    Descriptor current(::open(target.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        failBefore(verb, errno);
    for (std::size_t i = 0; i < count; ++i) {
        Descriptor next(::openat(current.get(), components[i].c_str(), folderFlags));
        if (!next.valid())
            failBefore(verb, errno);
        current = std::move(next);
    }
    return current;
}

std::vector<std::string> componentsOf(const std::string& relative, const char* verb) {
    std::vector<std::string> components;
    for (const std::string_view component : pathComponents(relative)) {
        // A NUL would end the name early: "..\0" is ".." to the kernel.
        if (component == "." || component == ".." || component.find('\0') != std::string::npos)
            failBefore(verb, EINVAL); // the walk would leave the path it was given
        components.emplace_back(component);
    }
    return components;
}

// The folder that holds the item, and the item's name.
std::pair<Descriptor, std::string> openParent(const RemovalTarget& target, const char* verb) {
    std::vector<std::string> components = componentsOf(target.relative, verb);
    if (components.empty())
        failBefore(verb, EINVAL); // never the root itself
    Descriptor parent = openBelowRoot(target, components, components.size() - 1, verb);
    return {std::move(parent), std::move(components.back())};
}

// Adds the owner's read, write and search bits to a folder we own that lacks one: the
// owner may always change them, and a read-only folder inside an item (the Go module
// cache, a Trash holding one) would otherwise keep everything in it. False when there is
// nothing to add or the folder is not ours.
bool makeOwnFolderWritable(int folder) {
    struct stat status;
    if (::fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & S_IRWXU) == S_IRWXU)
        return false;
    return ::fchmod(folder, (status.st_mode & 07777) | S_IRWXU) == 0;
}

// The same for a folder named inside an open one, never through a link.
bool makeOwnFolderWritableAt(int parent, const char* name) {
    struct stat status;
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & S_IRWXU) == S_IRWXU)
        return false;
    return ::fchmodat(parent, name, (status.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes trees with an explicit stack: memory grows with depth, the call stack and the
// number of open descriptors do not. Folders below the starting folder that we own but
// may not change are made writable first; the starting folder only when `ownsBase` (it
// is part of the item, as the folder being emptied is).
class TreeRemover {
public:
    explicit TreeRemover(Tally& tally, bool ownsBase = false)
        : tally_(tally)
        , ownsBase_(ownsBase) {}

    // Removes `name` inside the open folder `parent` and everything below it; true when
    // nothing of it stayed.
    bool remove(int parent, const Identity& parentIdentity, const Entry& entry) {
        const std::uint64_t leftBefore = tally_.counts.left;
        walk(parent, parentIdentity, entry);
        return tally_.counts.left == leftBefore;
    }

private:
    void walk(int parent, const Identity& parentIdentity, const Entry& entry) {
        stack_.clear();
        held_ = 0;
        base_ = parent;
        if (step(parent, parentIdentity, entry) != Step::entered)
            return;
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next < top.entries.size()) {
                // Copied: entering the child grows the stack and moves the frames.
                const Entry child = std::move(top.entries[top.next++]);
                const Identity identity = top.identity;
                if (step(top.folder.get(), identity, child) == Step::left)
                    stack_.back().keep = true; // nothing was pushed
                continue;
            }
            if (!leave(parent))
                return;
        }
    }

    enum class Step { removed, gone, left, entered };

    struct Frame {
        Descriptor folder; // closed while it is not among the deepest `heldFolders`
        Identity identity;
        std::string name;
        std::vector<Entry> entries;
        std::size_t next = 0;
        bool keep = false; // something inside stays, so this folder stays too
    };

    void markKept(std::size_t index) {
        if (index < stack_.size())
            stack_[index].keep = true;
    }

    // One entry of an open folder: unlinked when it is not a folder (a link included),
    // entered (pushed) when it is a folder on the same mount, left otherwise.
    Step step(int parent, const Identity& parentIdentity, const Entry& entry) {
        const std::string& name = entry.name;
        // What the listing says is a folder is opened straight away: a system call less
        // per level. The open itself still refuses a link.
        if (entry.type != DT_DIR && unlinkIn(parent, name.c_str(), 0)) {
            ++tally_.counts.removed;
            return Step::removed;
        }
        const int unlinkError = entry.type == DT_DIR ? EISDIR : errno;
        if (unlinkError == ENOENT)
            return Step::gone;
        if (unlinkError != EISDIR && unlinkError != EPERM) {
            tally_.leave(unlinkError);
            return Step::left;
        }
        Descriptor folder(::openat(parent, name.c_str(), folderFlags));
        if (!folder.valid() && errno == EACCES && makeOwnFolderWritableAt(parent, name.c_str()))
            folder = Descriptor(::openat(parent, name.c_str(), folderFlags));
        if (!folder.valid()) {
            const int openError = errno;
            if (openError == ENOENT)
                return Step::gone;
            if (openError == ENOTDIR || openError == ELOOP) {
                // Not a folder after all (EPERM on a file we may not remove), or a folder
                // swapped for a link meanwhile: the link goes, as a link.
                if (::unlinkat(parent, name.c_str(), 0) == 0) {
                    ++tally_.counts.removed;
                    return Step::removed;
                }
                if (errno == ENOENT)
                    return Step::gone;
                tally_.leave(errno == EISDIR ? unlinkError : errno);
                return Step::left;
            }
            // A folder we may not list still goes when it is empty.
            if (unlinkIn(parent, name.c_str(), AT_REMOVEDIR)) {
                ++tally_.counts.removed;
                return Step::removed;
            }
            tally_.leave(openError);
            return Step::left;
        }
        Frame frame;
        if (!identityOf(folder.get(), frame.identity)) {
            tally_.leave(errno);
            return Step::left;
        }
        if (isOtherMount(parentIdentity, frame.identity)) {
            tally_.leave(EXDEV, mountCause);
            return Step::left;
        }
        if (const int error = listEntries(folder.get(), buffer_, frame.entries);
            error && error != ENOENT) {
            // What was listed still goes; the folder itself stays and counts as left.
            tally_.leave(error);
            frame.keep = true;
        }
        // ENOENT: another program removed the folder while it was listed, with what it
        // held; what was listed is found gone one by one, and so is the folder.
        frame.folder = std::move(folder);
        frame.name = name;
        stack_.push_back(std::move(frame));
        if (++held_ > heldFolders) {
            stack_[stack_.size() - held_].folder = Descriptor();
            --held_;
        }
        return Step::entered;
    }

    // The top folder is done: goes back to its parent and removes it there. False when
    // the way back up is not the way down, and removal stops.
    bool leave(int base) {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        --held_;
        int parent = base;
        if (!stack_.empty()) {
            Frame& above = stack_.back();
            if (!above.folder.valid()) {
                Descriptor reopened(::openat(done.folder.get(), "..", folderFlags));
                Identity identity;
                if (!reopened.valid() || !identityOf(reopened.get(), identity) ||
                    !identity.sameFolder(above.identity)) {
                    // Never remove from a folder that is not the one we came from.
                    tally_.leave(ESTALE, movedCause);
                    stack_.clear();
                    return false;
                }
                above.folder = std::move(reopened);
                ++held_;
            }
            parent = above.folder.get();
        }
        done.folder = Descriptor();
        if (done.keep) {
            markKept(stack_.size() - 1);
            return true;
        }
        if (unlinkIn(parent, done.name.c_str(), AT_REMOVEDIR)) {
            ++tally_.counts.removed;
        } else if (errno != ENOENT) {
            tally_.leave(errno);
            markKept(stack_.size() - 1);
        }
        return true;
    }

    // unlinkat, once more after making the folder writable when it refused for that.
    bool unlinkIn(int parent, const char* name, int flags) {
        if (::unlinkat(parent, name, flags) == 0)
            return true;
        if (errno != EACCES || (parent == base_ && !ownsBase_))
            return false;
        const int error = errno;
        if (makeOwnFolderWritable(parent) && ::unlinkat(parent, name, flags) == 0)
            return true;
        errno = error;
        return false;
    }

    Tally& tally_;
    const bool ownsBase_;
    int base_ = -1; // the folder the current removal started in
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::vector<Frame> stack_;
    std::size_t held_ = 0; // frames whose folder is open: always the deepest ones
};

// The item's mount and device, and the Trash's, compared before anything is written.
bool sameMount(const Identity& a, const Identity& b) {
    return a.device == b.device && (!a.mountKnown || !b.mountKnown || a.mount == b.mount);
}

// Percent-encodes all but the unreserved characters and "/", as a URL path.
std::string escapedPath(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xF];
        }
    }
    return escaped;
}

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

constexpr const char* trashVerb = "moved to the Trash";
constexpr const char* putBackVerb = "put back";

[[noreturn]] void refuseLinkedTrash(const std::string& folder, const char* verb) {
    throw RemovalError(ELOOP, {},
                       "The Trash folder " + folder + " is a symbolic link, so nothing was " +
                           (verb == trashVerb ? "moved to it." : "put back from it."));
}

// Opens `name` inside `parent`, refusing a link; with `create`, makes it first (mode 0700)
// when missing.
Descriptor trashFolderAt(int parent, const std::string& name, const std::string& shown,
                         const char* verb, bool create) {
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        failBefore(verb, errno);
    Descriptor folder(::openat(parent, name.c_str(), folderFlags));
    if (!folder.valid()) {
        const int error = errno;
        struct stat status;
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            refuseLinkedTrash(shown, verb);
        failBefore(verb, error);
    }
    return folder;
}

// Creates the folders above the Trash when missing, mode 0700 as for our own data.
void createParents(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        if (::mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            failBefore(trashVerb, errno);
}

// Renames without replacing what is at the new name: 0, or the error number (EEXIST when
// something is there). A file system without RENAME_NOREPLACE gets a look first.
int renameWithoutReplacing(int fromFolder, const std::string& from, int toFolder,
                           const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat status;
    if (::fstatat(toFolder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A Trash's files/ and info/ folders. Folders above the Trash may be links (a dotfiles
// checkout, say); the Trash and its files/ and info/ may not. With `create`, whatever is
// missing of them is made.
struct OpenTrash {
    Descriptor files;
    Descriptor info;
    Descriptor top; // the Trash folder itself
};
OpenTrash openTrash(const std::string& trashFolder, const char* verb, bool create) {
    std::string trash = trashFolder;
    while (trash.size() > 1 && trash.back() == '/')
        trash.pop_back();
    const auto slash = trash.rfind('/');
    if (trash.empty() || trash[0] != '/' || slash == std::string::npos || trash == "/")
        failBefore(verb, EINVAL);
    const std::string above = slash == 0 ? "/" : trash.substr(0, slash);
    Descriptor aboveTrash(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!aboveTrash.valid() && errno == ENOENT && create) {
        createParents(trash);
        aboveTrash = Descriptor(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!aboveTrash.valid())
        failBefore(verb, errno);
    Descriptor trashFd =
        trashFolderAt(aboveTrash.get(), trash.substr(slash + 1), trash, verb, create);
    Descriptor files = trashFolderAt(trashFd.get(), "files", trash + "/files", verb, create);
    Descriptor info = trashFolderAt(trashFd.get(), "info", trash + "/info", verb, create);
    return {std::move(files), std::move(info), std::move(trashFd)};
}

// Undoes escapedPath; nothing when an escape is malformed or makes a NUL.
std::optional<std::string> unescapedPath(std::string_view text) {
    const auto digit = [](char c) -> int {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return std::nullopt;
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? digit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? digit(text[i + 2]) : -1;
        if (high < 0 || low < 0 || high * 16 + low == 0)
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// A name of one entry in files/: what a history or a caller hands in must not reach
// outside it.
bool isEntryName(const std::string& entry) {
    return !entry.empty() && entry != "." && entry != ".." &&
           entry.find('/') == std::string::npos && entry.find('\0') == std::string::npos;
}

// Reads an info file: a regular file of a few hundred bytes (anything past 64 KiB is not
// one of ours), never through a link.
std::optional<TrashInfo> readInfo(int info, const std::string& entry) {
    const std::optional<std::string> text =
        readRegularFileAt(info, entry + ".trashinfo", 64 * 1024, Links::refuse);
    if (!text)
        return std::nullopt;
    TrashInfo result;
    bool inGroup = false;
    bool hasPath = false;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        std::string_view line(text->data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            inGroup = line == "[Trash Info]";
        } else if (inGroup && line.starts_with("Path=")) {
            auto path = unescapedPath(line.substr(5));
            if (!path)
                return std::nullopt;
            result.path = std::move(*path);
            hasPath = true;
        } else if (inGroup && line.starts_with("DeletionDate=")) {
            std::tm local{};
            const std::string date(line.substr(13));
            if (std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &local.tm_year, &local.tm_mon,
                            &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) == 6) {
                local.tm_year -= 1900;
                local.tm_mon -= 1;
                local.tm_isdst = -1;
                const std::time_t seconds = std::mktime(&local);
                result.deletionDate = seconds == static_cast<std::time_t>(-1) ? 0 : seconds;
            }
        }
    }
    if (!hasPath)
        return std::nullopt;
    return result;
}
} // namespace

std::string RemovalTarget::path() const {
    return root == "/" ? "/" + relative : root + "/" + relative;
}

RemovalError::RemovalError(int error, RemovalCounts counts, std::string sentence)
    : std::system_error(error, std::generic_category(), sentence)
    , counts_(counts)
    , sentence_(std::move(sentence)) {}

void removeTree(const RemovalTarget& item) {
    constexpr const char* verb = "removed";
    auto [parent, name] = openParent(item, verb);
    Identity parentIdentity;
    if (!identityOf(parent.get(), parentIdentity))
        failBefore(verb, errno);
    struct stat status;
    if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return; // removed by someone else since it was checked: gone all the same
        failBefore(verb, errno);
    }
    Tally tally;
    TreeRemover(tally).remove(parent.get(), parentIdentity, {name, DT_UNKNOWN});
    if (tally.counts.left > 0)
        tally.fail(verb);
}

namespace {

constexpr const char* emptyVerb = "emptied";

// Lists a folder being emptied, making it readable first when it is the user's own and
// is not: 0, or the error.
int listOwnFolder(int folder, std::vector<char>& buffer, std::vector<Entry>& entries) {
    int error = listEntries(folder, buffer, entries);
    if (error == EACCES && makeOwnFolderWritable(folder)) {
        entries.clear();
        ::lseek(folder, 0, SEEK_SET);
        error = listEntries(folder, buffer, entries);
    }
    return error;
}

// Removes everything inside the open folder but the entries `untouched` names; the names
// of entries that stayed (in part) are added to `skipped`.
void emptyOpenFolder(int folder, std::vector<std::string>& skipped,
                     const std::vector<std::string>& untouched = {}) {
    Identity identity;
    if (!identityOf(folder, identity))
        failBefore(emptyVerb, errno);
    std::vector<char> buffer(64 * 1024);
    std::vector<Entry> entries;
    const int error = listOwnFolder(folder, buffer, entries);
    if (error == ENOENT)
        return; // the folder itself was removed meanwhile: nothing is left in it
    if (error)
        failBefore(emptyVerb, error);

    Tally tally;
    TreeRemover remover(tally, /*ownsBase=*/true);
    for (const Entry& entry : entries)
        if (std::find(untouched.begin(), untouched.end(), entry.name) == untouched.end() &&
            !remover.remove(folder, identity, entry))
            skipped.push_back(entry.name);
}

// One of a Trash's own folders, open and listed, when it is a folder on the Trash's
// mount; anything else by that name is emptied away with the rest of the Trash. One that
// cannot be listed is named in `skipped`.
struct TrashPart {
    Descriptor folder;
    Identity identity;
    std::vector<Entry> entries;
};

std::optional<TrashPart> trashPart(int trash, const Identity& trashIdentity, const char* name,
                                   std::vector<char>& buffer, std::vector<std::string>& skipped) {
    TrashPart part{Descriptor(::openat(trash, name, folderFlags)), {}, {}};
    if (!part.folder.valid() || !identityOf(part.folder.get(), part.identity) ||
        isOtherMount(trashIdentity, part.identity))
        return std::nullopt;
    if (const int error = listOwnFolder(part.folder.get(), buffer, part.entries);
        error && error != ENOENT)
        skipped.push_back(name);
    return part;
}

constexpr std::string_view infoSuffix = ".trashinfo";

} // namespace

std::vector<std::string> removeContents(const RemovalTarget& folder) {
    const std::vector<std::string> components = componentsOf(folder.relative, emptyVerb);
    const Descriptor own = openBelowRoot(folder, components, components.size(), emptyVerb);
    std::vector<std::string> skipped;
    emptyOpenFolder(own.get(), skipped);
    return skipped;
}

std::vector<std::string> emptyTrash(const RemovalTarget& trash,
                                    const std::vector<std::string>& keep) {
    const std::vector<std::string> components = componentsOf(trash.relative, emptyVerb);
    const Descriptor own = openBelowRoot(trash, components, components.size(), emptyVerb);
    Identity identity;
    if (!identityOf(own.get(), identity))
        failBefore(emptyVerb, errno);
    const auto kept = [&keep](std::string_view name) {
        return std::find(keep.begin(), keep.end(), name) != keep.end();
    };
    std::vector<std::string> skipped;
    std::vector<char> buffer(64 * 1024);
    Tally tally;
    TreeRemover remover(tally, /*ownsBase=*/true);

    // The entries first: an entry's info file goes only once the entry is wholly gone, so
    // that what stays is still listed, with the place it came from.
    const std::optional<TrashPart> files = trashPart(own.get(), identity, "files", buffer, skipped);
    if (files)
        for (const Entry& entry : files->entries)
            if (!kept(entry.name) && !remover.remove(files->folder.get(), files->identity, entry))
                skipped.push_back("files/" + entry.name);
    // Info files of entries that are gone (or never were) go too; those of entries that
    // stay are kept.
    const std::optional<TrashPart> info = trashPart(own.get(), identity, "info", buffer, skipped);
    if (info)
        for (const Entry& entry : info->entries) {
            const std::string_view name = entry.name;
            if (name.ends_with(infoSuffix)) {
                const std::string base(name.substr(0, name.size() - infoSuffix.size()));
                struct stat status;
                if (kept(base) || (files && ::fstatat(files->folder.get(), base.c_str(), &status,
                                                      AT_SYMLINK_NOFOLLOW) == 0))
                    continue;
            }
            if (!remover.remove(info->folder.get(), info->identity, entry))
                skipped.push_back("info/" + entry.name);
        }
    // Whatever else the Trash holds (a size cache, a program's own folders).
    std::vector<std::string> parts;
    if (files)
        parts.push_back("files");
    if (info)
        parts.push_back("info");
    emptyOpenFolder(own.get(), skipped, parts);
    // Both stay (or come back) so the file manager and other programs can trash again.
    for (const char* name : {"files", "info"})
        if (::mkdirat(own.get(), name, 0700) != 0 && errno != EEXIST)
            skipped.push_back(name);
    return skipped;
}

TrashMove moveToTrash(const RemovalTarget& item, const std::string& trashFolder) {
    auto [parent, name] = openParent(item, trashVerb);
    Identity itemIdentity;
    if (!identityAt(parent.get(), name.c_str(), 0, itemIdentity))
        failBefore(trashVerb, errno);
    const auto [files, info, top] = openTrash(trashFolder, trashVerb, true);

    Identity filesIdentity;
    if (!identityOf(files.get(), filesIdentity))
        failBefore(trashVerb, errno);
    const auto otherVolume = [] {
        throw RemovalError(EXDEV, {},
                           "It\u2019s on another volume than the Trash, so it was left alone.");
    };
    if (!sameMount(itemIdentity, filesIdentity))
        otherVolume();

    const std::string record = "[Trash Info]\nPath=" + escapedPath(item.path()) +
                               "\nDeletionDate=" + localTimestamp() + "\n";
    for (unsigned attempt = 1; attempt < 100'000; ++attempt) {
        const std::string entry = trashEntryName(name, attempt);
        const std::string infoName = entry + ".trashinfo";
        // The info file claims the name: created exclusively, so two moves never share it.
        Descriptor infoFd(::openat(info.get(), infoName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid()) {
            if (errno == EEXIST)
                continue;
            failBefore(trashVerb, errno);
        }
        const bool written = writeAll(infoFd.get(), record);
        const int writeError = errno;
        infoFd = Descriptor();
        if (!written) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            failBefore(trashVerb, writeError);
        }
        // A name in files/ without an info file stays as it is: never replaced.
        const std::optional<EntryIdentity> before = entryIdentity(parent.get(), name.c_str());
        const int renameError = renameWithoutReplacing(parent.get(), name, files.get(), entry);
        if (renameError == 0) {
            // What is there now, for putting back only that.
            const std::optional<EntryIdentity> moved = entryIdentity(files.get(), entry.c_str());
            return {entry, moved ? *moved : before.value_or(EntryIdentity{})};
        }
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (renameError == EEXIST)
            continue;
        if (renameError == EXDEV)
            otherVolume();
        failBefore(trashVerb, renameError);
    }
    failBefore(trashVerb, EEXIST);
}

std::optional<TrashInfo> trashEntryInfo(const std::string& trashFolder, const std::string& entry,
                                        const std::optional<EntryIdentity>& moved) {
    if (!isEntryName(entry))
        return std::nullopt;
    try {
        const auto [files, info, top] = openTrash(trashFolder, putBackVerb, false);
        const std::optional<EntryIdentity> now = entryIdentity(files.get(), entry.c_str());
        if (!now)
            return std::nullopt;
        std::optional<TrashInfo> result = readInfo(info.get(), entry);
        if (result)
            result->otherEntry = notTheMovedEntry(*now, moved, deviceOf(files.get()));
        return result;
    } catch (const RemovalError&) {
        return std::nullopt;
    }
}

namespace {

// Drops `entry`'s line from the Trash's cache of folder sizes ("directorysizes": a line a
// folder, "SIZE MTIME NAME" with the name escaped), which file managers keep beside files/
// and info/, so that none of them counts what has left. Best effort: the cache is only
// a cache, and one that is not a regular file of sensible size is left alone.
void forgetFolderSize(int trash, const std::string& entry) {
    const Descriptor cache(
        ::openat(trash, "directorysizes", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!cache.valid() || ::fstat(cache.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > (16 << 20))
        return;
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    if (::pread(cache.get(), text.data(), text.size(), 0) != status.st_size)
        return;
    std::string kept;
    bool dropped = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        start = end;
        std::string_view fields = line;
        while (!fields.empty() && (fields.back() == '\n' || fields.back() == '\r'))
            fields.remove_suffix(1);
        const auto first = fields.find(' ');
        const auto second = first == std::string_view::npos ? first : fields.find(' ', first + 1);
        if (second != std::string_view::npos && unescapedPath(fields.substr(second + 1)) == entry) {
            dropped = true;
            continue;
        }
        kept.append(line);
    }
    if (!dropped)
        return;
    const std::string temporary = "directorysizes." + std::to_string(::getpid()) + ".tmp";
    const Descriptor out(::openat(trash, temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        return;
    if (::write(out.get(), kept.data(), kept.size()) != static_cast<ssize_t>(kept.size()) ||
        ::renameat(trash, temporary.c_str(), trash, "directorysizes") != 0)
        ::unlinkat(trash, temporary.c_str(), 0);
}

} // namespace

void restoreFromTrash(const std::string& trashFolder, const std::string& entry,
                      const RemovalTarget& item, const std::optional<EntryIdentity>& moved) {
    const auto gone = [] {
        throw RemovalError(ENOENT, {},
                           "It\u2019s no longer in the Trash: the Trash was emptied, or it was "
                           "put back already. Nothing was changed.");
    };
    if (!isEntryName(entry))
        failBefore(putBackVerb, EINVAL);
    OpenTrash trash;
    try {
        trash = openTrash(trashFolder, putBackVerb, false);
    } catch (const RemovalError& error) {
        if (error.code().value() == ENOENT)
            gone();
        throw;
    }
    const std::optional<EntryIdentity> now = entryIdentity(trash.files.get(), entry.c_str());
    if (!now) {
        if (errno == ENOENT)
            gone();
        failBefore(putBackVerb, errno);
    }
    const auto info = readInfo(trash.info.get(), entry);
    if (!info || info->path != item.path())
        throw RemovalError(EEXIST, {},
                           "Its place in the Trash holds something else now, so it was left "
                           "alone. Nothing was changed.");
    if (const auto other = notTheMovedEntry(*now, moved, deviceOf(trash.files.get())))
        throw RemovalError(EEXIST, {}, *other);

    std::vector<std::string> components = componentsOf(item.relative, putBackVerb);
    if (components.empty())
        failBefore(putBackVerb, EINVAL);
    const auto folderGone = [&item] {
        const std::string path = item.path();
        throw RemovalError(ENOENT, {},
                           "The folder it came from, " + path.substr(0, path.rfind('/')) +
                               ", is gone, so it stays in the Trash. Nothing was changed.");
    };
    Descriptor parent;
    try {
        parent = openBelowRoot(item, components, components.size() - 1, putBackVerb);
    } catch (const RemovalError& error) {
        if (error.code().value() != ENOENT)
            throw;
        folderGone();
    }
    const std::string& name = components.back();
    const auto taken = [&item] {
        throw RemovalError(EEXIST, {},
                           "Something else is at " + item.path() +
                               " now, so it stays in the Trash. Nothing was changed.");
    };
    // Never over what is there: a name taken since the check is refused by the rename.
    if (const int error = renameWithoutReplacing(trash.files.get(), entry, parent.get(), name)) {
        if (error == EEXIST || error == ENOTEMPTY)
            taken();
        // Gone since the look: the entry, or the folder it goes back to.
        struct stat status;
        if (error == ENOENT &&
            ::fstatat(trash.files.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            gone();
        if (error == ENOENT)
            folderGone();
        if (error == EXDEV)
            throw RemovalError(EXDEV, {},
                               "Its folder is on another volume than the Trash now, so it stays "
                               "in the Trash. Nothing was changed.");
        failBefore(putBackVerb, error);
    }
    // What went is what was looked at, or it goes back: something put under the entry's
    // name between the look and the move (a link, say) never stays at the item's place.
    const std::optional<EntryIdentity> placed = entryIdentity(parent.get(), name.c_str());
    if (!placed || placed->type != now->type || placed->device != now->device ||
        placed->inode != now->inode) {
        if (renameWithoutReplacing(parent.get(), name, trash.files.get(), entry) != 0 && placed &&
            placed->type == EntryIdentity::Type::link)
            ::unlinkat(parent.get(), name.c_str(), 0);
        throw RemovalError(EAGAIN, {},
                           "What is in the Trash under its name changed while it was being put "
                           "back, so it was not put back.");
    }
    // The info file goes with it, as a file manager puts an item back. One that stays is
    // an info file without its entry, which the next emptying of the Trash clears.
    ::unlinkat(trash.info.get(), (entry + ".trashinfo").c_str(), 0);
    forgetFolderSize(trash.top.get(), entry);
}

std::optional<EntryIdentity> identityAt(const RemovalTarget& item) {
    try {
        const auto [parent, name] = openParent(item, "look at");
        return entryIdentity(parent.get(), name.c_str());
    } catch (const RemovalError&) {
        return std::nullopt;
    }
}

} // namespace sorvane::platform
