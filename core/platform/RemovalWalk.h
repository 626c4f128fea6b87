#pragma once

// What the removal and the Trash share, for Removal.cpp and Trash.cpp only: reaching an
// item through descriptors without following a link, naming what went wrong, and removing
// a tree below an open folder.

#include "platform/Descriptor.h"
#include "platform/DirectoryReader.h"
#include "platform/Removal.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace sorvane::platform::removal {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* emptyVerb = "emptied";
// The listing buffer of a removal: folders removed hold few entries.
constexpr std::size_t listingBuffer = 64 * 1024;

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

// `name` in the open folder `folder` (with `flags` such as AT_EMPTY_PATH), never through a
// link; false when it cannot be read, with errno set.
bool identityAt(int folder, const char* name, int flags, Identity& identity);
bool identityOf(int fd, Identity& identity);

// Another file system, or another mount of the same one (a bind mount keeps the device).
bool isOtherMount(const Identity& folder, const Identity& inside);

// The item's mount and device, and the Trash's, compared before anything is written.
bool sameMount(const Identity& a, const Identity& b);

// What the entry `name` in `folder` is, never following a link.
std::optional<EntryIdentity> entryIdentity(int folder, const char* name);

// An entry of a folder; the type as the listing gave it, DT_UNKNOWN when it did not.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// Reads the entries of an open folder, without "." and "..", through the reader's buffer.
// Gives 0, or the error number of a listing that failed part way.
int listEntries(int folder, DirectoryReader& reader, std::vector<Entry>& entries);

// Lists a folder being emptied, making it readable first when it is the user's own and
// is not: 0, or the error.
int listOwnFolder(int folder, DirectoryReader& reader, std::vector<Entry>& entries);

std::string causeOf(int error);
std::string itemsLeft(std::uint64_t left);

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
[[noreturn]] void failBefore(const char* verb, int error);

// Opens the root (following links: it is the resolved home folder) and then every
// component of `relative` up to `components` of them, never following a link.
Descriptor openBelowRoot(const RemovalTarget& target, const std::vector<std::string>& components,
                         std::size_t count, const char* verb);

// The components of an item's relative path; refuses "." and ".." and a NUL (the walk
// would leave the path it was given).
std::vector<std::string> componentsOf(const std::string& relative, const char* verb);

// The folder that holds the item, and the item's name.
std::pair<Descriptor, std::string> openParent(const RemovalTarget& target, const char* verb);

// Removes trees below open folders, counting into one tally; see Removal.cpp.
class TreeRemover;
class Remover {
public:
    // Folders below the starting folder that we own but may not change are made writable
    // first; the starting folder only when `ownsBase` (it is part of the item, as the
    // folder being emptied is).
    explicit Remover(Tally& tally, bool ownsBase = false);
    ~Remover();
    Remover(const Remover&) = delete;
    Remover& operator=(const Remover&) = delete;

    // Removes `entry` inside the open folder `parent` and everything below it; true when
    // nothing of it stayed.
    bool remove(int parent, const Identity& parentIdentity, const Entry& entry);

private:
    std::unique_ptr<TreeRemover> remover_;
};

// Removes everything inside the open folder but the entries `untouched` names; the names
// of entries that stayed (in part) are added to `skipped`.
void emptyOpenFolder(int folder, std::vector<std::string>& skipped,
                     const std::vector<std::string>& untouched = {});

} // namespace sorvane::platform::removal
