#pragma once

#include "model/ProcessUse.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane::platform {

// What the user's running programs use, read in one pass over /proc: each one's working
// folder, root, executable, open files and mapped files. Programs of other users, this
// process itself, and entries that vanish or cannot be read meanwhile are left out.
//
// An item is in use when one of those is the item or lies inside it. Inside is decided by
// device and inode, walking up from what the program uses, so a folder reached through a
// bind mount or renamed since, and a file deleted while open, are still seen for what
// they are.
class ProcessUsage {
public:
    static ProcessUsage read(const std::string& proc = "/proc");

    // The programs using `path` or anything under it, by process id, leaving out those that
    // have ended since. None when `path` cannot be read.
    std::vector<ProcessUse> usersOf(const std::string& path) const;

    std::size_t processCount() const { return processes_.size(); }

private:
    struct Key {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return std::hash<std::uint64_t>{}(key.device * 0x9e3779b97f4a7c15ULL ^ key.inode);
        }
    };
    class Reader;

    std::string proc_;
    // Named when first found using something.
    mutable std::vector<ProcessUse> processes_;
    // Everything used, and every folder above it: the processes (by their place in
    // processes_) that use it or something under it, each once, in order.
    std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> users_;
};

} // namespace sorvane::platform
