#pragma once

// How the findings of a report are shown: by category and section, filtered by the age
// threshold and sorted, as the app's sidebar and category screens and the terminal
// browser list them.

#include "model/CategoryGroup.h"
#include "platform/Date.h"
#include "model/FindingSort.h"
#include "model/ScanReport.h"
#include "model/SidebarSection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sorvane {

// The pair of lists a category shows: what passes the age threshold, in the sort order,
// and what carries no date (by size). Without a threshold every finding matches.
struct VisibleFindings {
    FindingList matching;
    FindingList undated;
};
VisibleFindings visibleFindings(const FindingList& list, std::optional<int> unusedDays,
                                FindingSort order, Date now);

// What a group shows as its size.
using GroupBytes = std::function<std::int64_t(const CategoryGroup&)>;

// The report's categories that hold findings, each once, largest first by `bytes`; with
// a threshold (`filtered`) the categories that date their items come first.
std::vector<CategoryGroup> categoryGroups(const ScanReport& report, bool filtered,
                                          const GroupBytes& bytes);

// The groups by sidebar section, the sections largest first, the groups in the order
// given.
std::vector<SidebarSection> sidebarSections(const std::vector<CategoryGroup>& groups,
                                            const GroupBytes& bytes);

// What "Select safe" picks: a safe finding that can be cleaned and that no program used.
bool isSafePick(const Finding& finding);

} // namespace sorvane
