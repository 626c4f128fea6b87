#pragma once

#include "platform/FileIdentity.h"
#include "platform/ProcessUse.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane::platform {

// What the user's running programs hold, read in one pass over /proc: each one's working
// folder, root, executable, open files and mapped files, by device and inode. These come
// from stat() of the /proc links and from the columns of maps, which the kernel resolves in
// the program's own view, so a program in another mount namespace (a bind mount, a rootless
// container) or holding a file through another of its hard links is seen for what it holds;
// no path text is resolved here. For a folder held, the folders above it on the program's
// own way up are held too, so a folder the walk of an item cannot enter still counts. Programs
// of other users, this process itself, and entries that vanish or cannot be read meanwhile
// are left out.
//
// An item is in use when something held lies in its tree: the walk of the tree asks holds()
// of every entry (DiskUsage::usersOf), and a file deleted while open lies in none.
class ProcessUsage {
public:
    static ProcessUsage read(const std::string& proc = "/proc");

    // Whether some program holds the file or folder `identity`. Asked of every entry a walk
    // meets, so most answers come from a small bit table without a lookup.
    bool holds(const FileIdentity& identity) const {
        const std::uint64_t slot = std::hash<FileIdentity>{}(identity) >> (64 - filterBits);
        return (filter_[slot / 64] >> (slot % 64) & 1) != 0 && held_.contains(identity);
    }

    // The programs holding any of `held`, each once, by process id, leaving out those that
    // have ended since.
    std::vector<ProcessUse> usersOf(const std::vector<FileIdentity>& held) const;

    std::size_t processCount() const { return processes_.size(); }

private:
    static constexpr unsigned filterBits = 18;
    class Reader;

    ProcessUsage();

    std::string proc_;
    // Named when first found holding something in an item.
    mutable std::vector<ProcessUse> processes_;
    // Everything held: the processes (by their place in processes_) that hold it, each
    // once, in order.
    std::unordered_map<FileIdentity, std::vector<std::uint32_t>> held_;
    // A bit for each slot that something held falls in.
    std::vector<std::uint64_t> filter_;
};

} // namespace sorvane::platform
