#pragma once

#include "model/SharedFileKey.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane {

struct Finding;

// The storage a finding shares with other findings, as a table of groups (clone
// families or hard-linked files). Entries stay in ascending order of `index`.
struct SharedFiles {
    struct Entry {
        std::uint32_t index = 0; // group number, the same in every finding of one report
        std::uint32_t seen = 0;  // copies of the group inside this finding
        std::uint32_t total = 0; // copies of the group on the volume
        std::int64_t bytes = 0;  // freed once every copy is gone
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> entries;

    SharedFiles() = default;
    explicit SharedFiles(std::vector<Entry> entries); // sorts by index

    // Gives each finding whose storage can be freed together with other findings its
    // table; `counts` maps a measured path to its shared-storage counts.
    using CountsByPath =
        std::unordered_map<std::string, std::unordered_map<SharedFileKey, SharedFileCount>>;
    static void attach(const CountsByPath& counts, std::vector<Finding>& findings);

    friend bool operator==(const SharedFiles&, const SharedFiles&) = default;
};

} // namespace sorvane

template <> struct std::hash<sorvane::SharedFiles> {
    std::size_t operator()(const sorvane::SharedFiles& files) const noexcept {
        return std::hash<std::size_t>{}(files.entries.size());
    }
};
