#pragma once

#include "model/SharedFileKey.h"
#include "platform/Date.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sorvane {

// What measuring one path found.
struct SizeResult {
    std::int64_t allocatedBytes = 0; // a hard-linked file counts once, each clone in full
    std::int64_t exclusiveBytes = 0; // freed by removing this path alone
    std::int64_t fileCount = 0;      // non-directory entries, every hard-link name
    std::int64_t unreadableCount = 0;
    std::optional<Date> newestModification; // whole seconds; ".DS_Store" files don't count
    std::unordered_map<SharedFileKey, SharedFileCount> sharedFiles; // shared with the outside
    bool isPartial = false;                                         // cut short by cancellation
    // What running programs hold in the tree, when the measurement was asked to look.
    std::vector<platform::FileIdentity> held;

    friend bool operator==(const SizeResult&, const SizeResult&) = default;
};

} // namespace sorvane
