#pragma once

// Permanent removal and the move to the Trash, both without following a symbolic link
// below the starting folder: every folder on the way is opened with O_NOFOLLOW |
// O_DIRECTORY relative to its parent's descriptor and every entry is removed or renamed
// relative to its folder, so a folder swapped for a link after it was checked is removed
// as a link (or refused) and nothing outside the item is touched. Removal never enters
// another volume: a mount point below the item, bind mounts included, stays as it is.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace sorvane::platform {

// Where an item is: `root` is an existing folder, opened following links (the resolved
// home folder), and `relative` the item's path below it, walked without following any.
struct RemovalTarget {
    std::string root;
    std::string relative;

    std::string path() const;
};

// How much of an item went. A folder that stays only because something inside it
// stayed is not counted as left: the count names what could not be removed.
struct RemovalCounts {
    std::uint64_t removed = 0;
    std::uint64_t left = 0; // entries that could not be removed, mount points included
};

// A removal or Trash move that did not finish. what() is one complete sentence that
// gives the cause once and says whether anything changed.
class RemovalError : public std::system_error {
public:
    RemovalError(int error, RemovalCounts counts, std::string sentence);

    const RemovalCounts& counts() const { return counts_; }
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    RemovalCounts counts_;
    std::string sentence_;
};

// Removes the item and everything below it. Goes on past entries it cannot remove and
// then throws RemovalError with the counts and the first cause.
void removeTree(const RemovalTarget& item);

// Removes everything inside the folder and keeps the folder. Each entry that could not
// be removed completely (a mount point below it included) is returned by name, in
// listing order. Throws RemovalError when the folder cannot be opened or listed.
std::vector<std::string> removeContents(const RemovalTarget& folder);

// Empties a freedesktop Trash folder: everything in it goes, except that its files/ and
// info/ folders are emptied and kept (and made when missing), so the Trash stays usable.
// An entry's info file goes only once the entry in files/ is wholly gone. The entries
// named in `keep` (names in files/) stay, with their info files. Skipped entries are
// returned as for removeContents, with "files/" or "info/" before the names found there.
std::vector<std::string> emptyTrash(const RemovalTarget& trash,
                                    const std::vector<std::string>& keep = {});

// What an entry of the Trash's files/ folder is, taken as a clean moved it there: enough
// to tell it from anything put under its name since.
struct EntryIdentity {
    enum class Type { folder, file, link, other };
    Type type = Type::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t allocatedBytes = 0;
    std::optional<std::int64_t> birthTime; // nanoseconds since 1970, where the volume keeps it

    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

// An item moved to the Trash: the name of its entry in files/, and what that entry is.
struct TrashMove {
    std::string entry;
    EntryIdentity identity;
};

// Moves the item into `trashFolder` (its files/ folder, with an info/ entry saying
// where it came from and when), creating the folders when missing. Refuses an item on
// another volume than the Trash and a Trash whose folders are symbolic links. Throws
// RemovalError; nothing is changed then.
TrashMove moveToTrash(const RemovalTarget& item, const std::string& trashFolder);

// What the info file of a Trash entry says: where the entry came from and when it was
// moved there; and whether the entry is the one a clean moved there.
struct TrashInfo {
    std::string path;             // absolute, unescaped
    std::time_t deletionDate = 0; // 0 when the file gives none
    // Why the entry is not the one `moved` describes, as a sentence; nothing when it is.
    std::optional<std::string> otherEntry;
};

// The info file of `entry` (a name in files/), when the Trash holds both the entry and a
// readable info file for it. `moved` is what a clean recorded of the entry, when it did:
// without it, only a folder or a regular file is taken for what a clean moved there.
std::optional<TrashInfo> trashEntryInfo(const std::string& trashFolder, const std::string& entry,
                                        const std::optional<EntryIdentity>& moved);

// What is at `item` now, reached as a removal reaches it, never through a link; nothing
// when nothing is there or it cannot be reached.
std::optional<EntryIdentity> identityAt(const RemovalTarget& item);

// Moves `entry` from the Trash's files/ folder back to `item`, which must be the place its
// info file names, and removes the info file, as a file manager puts an item back. Only
// the entry `moved` describes goes back (see trashEntryInfo): never a link, so nothing put
// back leads elsewhere. Walks to the item's folder as the removal does, never following a
// link, and never replaces what is there. Throws RemovalError, with nothing changed, when
// the entry is gone or is another one, its info file names another place, something is at
// `item`, or the folder that held it is gone.
void restoreFromTrash(const std::string& trashFolder, const std::string& entry,
                      const RemovalTarget& item, const std::optional<EntryIdentity>& moved);

} // namespace sorvane::platform
