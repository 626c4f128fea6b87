#pragma once

// The freedesktop home Trash: moving an item there (its entry in files/ and an exclusively
// made info/*.trashinfo saying where it came from and when), reading an entry's info,
// putting an entry back and emptying the Trash. Each walks to the item as the removal does
// (see Removal.h), never following a link below the starting folder, and fails with
// RemovalError.

#include "platform/Removal.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::platform {

// Empties a freedesktop Trash folder: everything in it goes, except that its files/ and
// info/ folders are emptied and kept (and made when missing), so the Trash stays usable.
// An entry's info file goes only once the entry in files/ is wholly gone. The entries
// named in `keep` (names in files/) stay, with their info files. Skipped entries are
// returned as for removeContents, with "files/" or "info/" before the names found there.
std::vector<std::string> emptyTrash(const RemovalTarget& trash,
                                    const std::vector<std::string>& keep = {});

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

// What a look at one entry of a Trash found: the entry with its info file; or that the
// Trash was read and does not hold it; or that it could not be checked, and why.
struct TrashLook {
    std::optional<TrashInfo> info; // when the Trash holds the entry and its readable info file
    // Why the entry could not be checked, as a sentence: the Trash or its folders could not
    // be read, or the entry is there but its info file cannot be. Nothing when it was
    // checked (`info` holds what was found, or nothing when the entry is not there).
    std::optional<std::string> unchecked;
};

// The info file of `entry` (a name in files/), when the Trash holds both the entry and a
// readable info file for it. `moved` is what a clean recorded of the entry, when it did:
// without it, only a folder or a regular file is taken for what a clean moved there.
std::optional<TrashInfo> trashEntryInfo(const std::string& trashFolder, const std::string& entry,
                                        const std::optional<EntryIdentity>& moved);

// Moves `entry` from the Trash's files/ folder back to `item`, which must be the place its
// info file names, and removes the info file, as a file manager puts an item back. Only
// the entry `moved` describes goes back (see trashEntryInfo): never a link, so nothing put
// back leads elsewhere. Walks to the item's folder as the removal does, never following a
// link, and never replaces what is there. Throws RemovalError, with nothing changed, when
// the entry is gone or is another one, its info file names another place, something is at
// `item`, or the folder that held it is gone.
void restoreFromTrash(const std::string& trashFolder, const std::string& entry,
                      const RemovalTarget& item, const std::optional<EntryIdentity>& moved);

// A Trash folder opened once, for looking at and putting back many of its entries:
// trashEntryInfo and restoreFromTrash over it cost no opening of the Trash's folders each,
// and its cache of folder sizes is rewritten once for all that went back, when it goes.
// Opening never makes anything; when it fails, every look finds nothing and every put back
// fails as restoreFromTrash does on a Trash it cannot open. Used by one thread at a time.
class Trash {
public:
    explicit Trash(const std::string& trashFolder);
    ~Trash();
    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // As trashEntryInfo.
    std::optional<TrashInfo> entryInfo(const std::string& entry,
                                       const std::optional<EntryIdentity>& moved) const;
    // The same, telling an entry that is not there from one that could not be checked.
    TrashLook look(const std::string& entry, const std::optional<EntryIdentity>& moved) const;
    // As restoreFromTrash.
    void restore(const std::string& entry, const RemovalTarget& item,
                 const std::optional<EntryIdentity>& moved);

private:
    struct Opened;
    std::unique_ptr<Opened> opened_;
};

} // namespace sorvane::platform
