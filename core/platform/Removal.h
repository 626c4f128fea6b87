#pragma once

// Permanent removal, without following a symbolic link below the starting folder: every folder on
// the way is opened with O_NOFOLLOW | O_DIRECTORY relative to its parent's descriptor and every
// entry is removed or renamed relative to its folder, so a folder swapped for a link after it was
// checked is removed as a link (or refused) and nothing outside the item is touched. Removal never
// enters another volume: a mount point below the item, bind mounts included, stays as it is.

#include <cstdint>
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

// What is at `item` now, reached as a removal reaches it, never through a link; nothing
// when nothing is there or it cannot be reached.
std::optional<EntryIdentity> identityAt(const RemovalTarget& item);

} // namespace sorvane::platform
