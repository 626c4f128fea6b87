#pragma once

// Operations on any collection of findings.

#include "model/Finding.h"
#include "model/FindingSort.h"
#include "platform/Date.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sorvane {

// Sum of `allocatedBytes` over the findings that could be read.
std::int64_t knownAllocatedBytes(std::span<const Finding> findings);

// True when there is at least one finding and none of them could be read.
bool isEntirelyUnreadable(std::span<const Finding> findings);

// What removing all of these together frees: nested findings count once, and
// storage shared between findings counts only when every copy is in the set.
std::int64_t totalExclusiveBytes(std::span<const Finding> findings);

// What cleaning these frees at once, and what of it goes to the Trash instead, freed only
// once the Trash is emptied; the two make totalExclusiveBytes.
struct CleanFigures {
    std::int64_t freedBytes = 0;
    std::int64_t trashedBytes = 0;
};
CleanFigures cleanFigures(std::span<const Finding> findings);

// Answers totalExclusiveBytes() for many subsets of one list of findings. How the paths
// nest is worked out once, so a total then costs about as much as reading its members
// (a selection of thousands is re-totalled on every click).
class ExclusiveBytesIndex {
public:
    // Keeps a view of `findings`: the list must stay unchanged while the index is used.
    explicit ExclusiveBytesIndex(std::span<const Finding> findings);

    // totalExclusiveBytes() of the findings at these positions of the list, in any order;
    // a position given twice counts once, and of findings with the same path the one
    // earliest in the list counts. Positions outside the list are ignored.
    std::int64_t total(std::span<const std::uint32_t> positions) const;

    std::size_t size() const { return findings_.size(); }

    // Whether this index was made over exactly this list (the same elements in memory).
    bool describes(std::span<const Finding> findings) const {
        return findings.data() == findings_.data() && findings.size() == findings_.size();
    }

private:
    std::span<const Finding> findings_;
    // The nearest finding whose folder holds this one (or an earlier one with the same
    // path), or -1; following it visits every finding that would make this one count as
    // already freed.
    std::vector<std::int32_t> enclosing_;
};

// Whether the finding is dated no later than `days` days before `now`.
bool isUnused(const Finding& finding, std::int64_t days, Date now);

// Findings dated no later than `days` days before `now`; undated ones never match.
std::vector<Finding> unused(std::span<const Finding> findings, std::int64_t days, Date now);

// Findings without a last-use date.
std::vector<Finding> withoutActivityData(std::span<const Finding> findings);

// The order of `sorted`: whether `a` goes before `b`.
bool sortsBefore(const Finding& a, const Finding& b, FindingSort by);

// A stable sort: `size` puts the largest first; `oldest` puts dated findings first,
// oldest first, then the undated ones, largest first.
std::vector<Finding> sorted(std::span<const Finding> findings, FindingSort by);

} // namespace sorvane
