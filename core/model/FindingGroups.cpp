/*
 * Turns a flat report into what a list screen shows. Findings are bucketed by category, the
 * category groups are put in order, and those groups can then be gathered into sections; a single
 * list can also be filtered by age and sorted. Findings are passed around as pointers into the
 * report, so the report must outlive the groups and its findings must not move meanwhile.
 */
#include "model/FindingGroups.h"

#include "model/Findings.h"
#include "model/Saturating.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace sorvane {

VisibleFindings visibleFindings(const FindingList& list, std::optional<int> unusedDays,
                                FindingSort order, Date now) {
    VisibleFindings visible;
    if (!unusedDays) {
        visible.matching = list;
    } else {
        // With a threshold of 30 days, a finding dated 31 days ago matches, an undated one goes to
        // the second list, and one dated 5 days ago appears in neither.
        for (const Finding* f : list) {
            if (isUnused(*f, *unusedDays, now))
                visible.matching.push_back(f);
            else if (!f->lastActivity)
                visible.undated.push_back(f);
        }
        // Undated findings go by size whatever the sort order.
        std::stable_sort(visible.undated.begin(), visible.undated.end(),
                         [](const Finding* a, const Finding* b) {
                             return sortsBefore(*a, *b, FindingSort::size);
                         });
    }
    std::stable_sort(
        visible.matching.begin(), visible.matching.end(),
        [order](const Finding* a, const Finding* b) { return sortsBefore(*a, *b, order); });
    return visible;
}

namespace {

// Each item is moved out, so `order` must name every index once: items {a, b, c} with order {2, 0,
// 1} become {c, a, b}.
template <typename T>
std::vector<T> inOrder(std::vector<T> items, const std::vector<std::size_t>& order) {
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    return sorted;
}

} // namespace

std::vector<CategoryGroup> categoryGroups(const ScanReport& report, bool filtered,
                                          const GroupBytes& bytesOf) {
    std::vector<CategoryGroup> groups;
    // The keys are views of the findings' own category IDs, valid while the report is.
    std::unordered_map<std::string_view, FindingList> buckets;
    for (const Finding& f : report.findings)
        buckets[f.categoryID].push_back(&f);
    for (const CategoryInfo& category : report.categories) {
        auto bucket = buckets.find(category.id);
        // Walking the categories rather than the buckets keeps the report's order for ties, and
        // drops findings whose category the report does not list.
        if (bucket == buckets.end())
            continue;
        groups.push_back({category, std::move(bucket->second)});
        buckets.erase(bucket); // a category listed twice gets one group
    }
    // Sizes are worked out once per group up front, so the sort does not call `bytesOf` for each
    // comparison.
    std::vector<std::int64_t> bytes;
    bytes.reserve(groups.size());
    for (const CategoryGroup& group : groups)
        bytes.push_back(bytesOf(group));
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const bool tracksA = groups[a].category.hasActivityDates();
        const bool tracksB = groups[b].category.hasActivityDates();
        if (filtered && tracksA != tracksB)
            return tracksA;
        return bytes[a] > bytes[b];
    });
    return inOrder(std::move(groups), order);
}

std::vector<SidebarSection> sidebarSections(const std::vector<CategoryGroup>& groups,
                                            const GroupBytes& bytesOf) {
    // A section kind's enum value is its index into the array, so the values must run from zero
    // without gaps.
    constexpr std::size_t kinds = SidebarSection::allCases.size();
    std::array<std::vector<CategoryGroup>, kinds> byKind;
    for (const CategoryGroup& group : groups)
        byKind[static_cast<std::size_t>(sidebarKind(group.category.id))].push_back(group);

    std::vector<SidebarSection> sections;
    std::vector<std::int64_t> totals;
    for (SidebarSection::Kind kind : SidebarSection::allCases) {
        auto& groupsOfKind = byKind[static_cast<std::size_t>(kind)];
        if (groupsOfKind.empty())
            continue;
        // The total is taken before the groups are moved into the section, while `bytesOf` can
        // still read their findings.
        std::int64_t total = 0;
        for (const CategoryGroup& group : groupsOfKind)
            total = saturatingAdd(total, bytesOf(group));
        sections.push_back({kind, std::move(groupsOfKind)});
        totals.push_back(total);
    }
    std::vector<std::size_t> order(sections.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&totals](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
    return inOrder(std::move(sections), order);
}

bool isSafePick(const Finding& f) {
    return f.risk == Risk::safe && f.inUse.empty() && f.action.isActionable();
}

} // namespace sorvane
