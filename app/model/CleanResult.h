#pragma once

#include "clean/Cleaner.h"
#include "model/Finding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The summary of one finished clean.
struct CleanResult {
    std::int64_t freedBytes = 0; // free space after minus before, never below 0
    std::int64_t freeBefore = 0;
    std::int64_t freeAfter = 0;
    std::vector<CleanupOutcome> outcomes; // one per clean item, in clean order
    bool wasStopped = false;
    // The sentence saying that, and why, the history misses this clean or some of it.
    std::optional<std::string> historyWarning;

    std::vector<CleanupOutcome> cleanedOutcomes() const;
    // Left alone: neither cleaned nor cleaned in part.
    std::vector<CleanupOutcome> skippedOutcomes() const;
    std::vector<CleanupOutcome> partialOutcomes() const;
    // The cleaned findings that went to the Trash, and those removed any other way.
    std::vector<Finding> trashedFindings() const;
    std::vector<Finding> deletedFindings() const;

    friend bool operator==(const CleanResult&, const CleanResult&) = default;
};

} // namespace sorvane
