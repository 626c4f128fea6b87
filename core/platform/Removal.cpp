#include "platform/Removal.h"
#include "platform/RemovalWalk.h"

#include "platform/FileAttributes.h"
#include "platform/Paths.h"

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

namespace sorvane::platform::removal {

namespace {

// Removal holds at most this many folders open; deeper ones are reached again through
// "..". Keeps a deep tree within any sensible descriptor limit.
constexpr std::size_t heldFolders = 64;

// Cause texts of our own, for what no error number says.
constexpr const char* mountCause = "another volume is mounted there";
constexpr const char* movedCause = "a folder was moved while it was being removed";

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

} // namespace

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

// The item's mount and device, and the Trash's, compared before anything is written.
bool sameMount(const Identity& a, const Identity& b) {
    return a.device == b.device && (!a.mountKnown || !b.mountKnown || a.mount == b.mount);
}

int listEntries(int folder, DirectoryReader& reader, std::vector<Entry>& entries) {
    int error = 0;
    if (!reader.forEachEntry(
            folder, [](const std::optional<std::uint64_t>&) { return true; },
            [&entries](const char* name, std::size_t length, unsigned char type) {
                entries.push_back({std::string(name, length), type});
                return true;
            },
            error))
        return error;
    return 0;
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

// A failure before anything was touched.
[[noreturn]] void failBefore(const char* verb, int error) {
    Tally tally;
    tally.error = error;
    tally.cause = causeOf(error);
    tally.fail(verb);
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
        if (const int error = listEntries(folder.get(), reader_, frame.entries);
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
    DirectoryReader reader_{listingBuffer};
    std::vector<Frame> stack_;
    std::size_t held_ = 0; // frames whose folder is open: always the deepest ones
};

Remover::Remover(Tally& tally, bool ownsBase)
    : remover_(std::make_unique<TreeRemover>(tally, ownsBase)) {}

Remover::~Remover() = default;

bool Remover::remove(int parent, const Identity& parentIdentity, const Entry& entry) {
    return remover_->remove(parent, parentIdentity, entry);
}

// Lists a folder being emptied, making it readable first when it is the user's own and
// is not: 0, or the error.
int listOwnFolder(int folder, DirectoryReader& reader, std::vector<Entry>& entries) {
    int error = listEntries(folder, reader, entries);
    if (error == EACCES && makeOwnFolderWritable(folder)) {
        entries.clear();
        ::lseek(folder, 0, SEEK_SET);
        error = listEntries(folder, reader, entries);
    }
    return error;
}

// Removes everything inside the open folder but the entries `untouched` names; the names
// of entries that stayed (in part) are added to `skipped`.
void emptyOpenFolder(int folder, std::vector<std::string>& skipped,
                     const std::vector<std::string>& untouched) {
    Identity identity;
    if (!identityOf(folder, identity))
        failBefore(emptyVerb, errno);
    DirectoryReader reader(listingBuffer);
    std::vector<Entry> entries;
    const int error = listOwnFolder(folder, reader, entries);
    if (error == ENOENT)
        return; // the folder itself was removed meanwhile: nothing is left in it
    if (error)
        failBefore(emptyVerb, error);

    Tally tally;
    Remover remover(tally, /*ownsBase=*/true);
    for (const Entry& entry : entries)
        if (std::find(untouched.begin(), untouched.end(), entry.name) == untouched.end() &&
            !remover.remove(folder, identity, entry))
            skipped.push_back(entry.name);
}

} // namespace sorvane::platform::removal

namespace sorvane::platform {

using namespace removal;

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

std::vector<std::string> removeContents(const RemovalTarget& folder) {
    const std::vector<std::string> components = componentsOf(folder.relative, emptyVerb);
    const Descriptor own = openBelowRoot(folder, components, components.size(), emptyVerb);
    std::vector<std::string> skipped;
    emptyOpenFolder(own.get(), skipped);
    return skipped;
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
