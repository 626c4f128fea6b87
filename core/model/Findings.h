#pragma once

// Operations on any collection of findings.

#include "model/Date.h"
#include "model/Finding.h"
#include "model/FindingSort.h"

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

// Findings dated no later than `days` days before `now`; undated ones never match.
std::vector<Finding> unused(std::span<const Finding> findings, std::int64_t days, Date now);

// Findings without a last-use date.
std::vector<Finding> withoutActivityData(std::span<const Finding> findings);

// A stable sort: `size` puts the largest first; `oldest` puts dated findings first,
// oldest first, then the undated ones, largest first.
std::vector<Finding> sorted(std::span<const Finding> findings, FindingSort by);

} // namespace sorvane
