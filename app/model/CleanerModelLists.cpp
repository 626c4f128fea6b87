// The filtered lists, totals, groups and sections of CleanerModel, and their caches.

#include "CleanerModel.h"

#include "model/FindingGroups.h"
#include "model/Saturating.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <numeric>

namespace sorvane {

// --- Caches ---

void CleanerModel::validateCaches() const {
    // Brings the list caches in line with the current report and preferences; visibleFindings(),
    // cachedBytes() and groups() call it before they look anything up. When the key differs,
    // clearing destroys the stored lists, so references handed out earlier by visibleFindings(),
    // groups() or categoryFindings() must not be kept across such a change.
    const auto& report = this->report();
    // Without a report the key holds no scan time and a count of 0, so losing or gaining a report
    // also starts a new generation.
    const CacheKey key{report ? std::optional(report->scannedAt) : std::nullopt,
                       report ? static_cast<std::int64_t>(report->findings.size()) : 0,
                       preferences_->unusedDays(), preferences_->sortOrder()};
    if (cacheKey_ == key)
        return;
    cacheKey_ = key;
    visibleCache_.clear();
    bytesCache_.clear();
    groupsCache_.reset();
    cacheNow_.reset();
    ++statistics_.generations;
}

// Reads the clock once per generation, so lists built minutes apart are still judged against the
// same moment. validateCaches() drops the value with the lists.
Date CleanerModel::cacheNow() const {
    if (!cacheNow_)
        cacheNow_ = std::chrono::system_clock::now();
    return *cacheNow_;
}

// Names a list by its length and the ids at its two ends, without walking it: findings a, b and c
// give "3|a|c", and an empty list gives "0||".
std::string CleanerModel::listKey(const FindingList& list) const {
    std::string key = std::to_string(list.size()) + "|";
    if (!list.empty())
        key += list.front()->id();
    key += "|";
    if (!list.empty())
        key += list.back()->id();
    return key;
}

// Works by address, not by id: only a pointer into the report's own vector has a position, and a
// copy of a finding gives nullopt.
std::optional<std::uint32_t> CleanerModel::positionOf(const Finding& finding) const {
    const auto& report = this->report();
    if (!report || report->findings.empty())
        return std::nullopt;
    const Finding* first = report->findings.data();
    const Finding* end = first + report->findings.size();
    // std::less gives a total order even for addresses outside the report.
    if (std::less<const Finding*>{}(&finding, first) || !std::less<const Finding*>{}(&finding, end))
        return std::nullopt;
    // Pointer subtraction counts elements rather than bytes, and is defined only within one array,
    // which the range check has just established.
    return static_cast<std::uint32_t>(&finding - first);
}

// All or nothing: one finding from outside the report discards the positions gathered so far, so
// exclusiveBytes() does not total just part of a list.
std::optional<std::vector<std::uint32_t>> CleanerModel::positionsOf(const FindingList& list) const {
    std::vector<std::uint32_t> positions;
    positions.reserve(list.size());
    for (const Finding* f : list) {
        const auto position = positionOf(*f);
        if (!position)
            return std::nullopt;
        positions.push_back(*position);
    }
    return positions;
}

const ExclusiveBytesIndex& CleanerModel::reportIndex() const {
    return scanSession_->reportIndex();
}

// Findings of the current report are totalled by position, which spares copying them. An empty
// list takes that path too, since its positions are present but empty.
std::int64_t CleanerModel::exclusiveBytes(const FindingList& list) const {
    if (const auto positions = positionsOf(list))
        return reportIndex().total(*positions);
    // Findings from elsewhere: measure copies.
    std::vector<Finding> copies;
    copies.reserve(list.size());
    for (const Finding* f : list)
        copies.push_back(*f);
    return totalExclusiveBytes(copies);
}

// Call this before the data behind the lists changes, and endListChange() once it has changed.
void CleanerModel::beginListChange(bool sameFindings) {
    for (auto& [id, lists] : lists_)
        lists->beginRefresh(sameFindings);
}

// The signal goes out last, so a listener that reads the groups, sections or category lists finds
// them already refreshed.
void CleanerModel::endListChange(ListChange change) {
    groupModel_->refresh(change);
    sectionModel_->refresh(change);
    for (auto& [id, lists] : lists_)
        lists->endRefresh();
    Q_EMIT listsChanged();
}

// --- Filtered lists and totals ---

const CleanerModel::VisibleFindings& CleanerModel::visibleFindings(const FindingList& list) const {
    // Validation has to precede the lookup, or a list filtered under an earlier threshold or sort
    // order could be returned.
    validateCaches();
    std::string key = listKey(list);
    if (auto it = visibleCache_.find(key); it != visibleCache_.end())
        return it->second;
    ++statistics_.visibleBuilds;

    // The qualified name is needed because the member function of the same name hides the free
    // one.
    VisibleFindings visible = sorvane::visibleFindings(list, preferences_->unusedDays(),
                                                       preferences_->sortOrder(), cacheNow());
    return visibleCache_.emplace(std::move(key), std::move(visible)).first->second;
}

// An actionable finding that is in use but not careful lands neither here nor in carefulMatches(),
// which does not look at use.
FindingList CleanerModel::selectableMatches(const FindingList& list) const {
    FindingList matches;
    for (const Finding* f : visibleFindings(list).matching)
        if (f->action.isActionable() && f->risk != Risk::careful && f->inUse.empty())
            matches.push_back(f);
    return matches;
}

FindingList CleanerModel::carefulMatches(const FindingList& list) const {
    FindingList matches;
    for (const Finding* f : visibleFindings(list).matching)
        if (f->action.isActionable() && f->risk == Risk::careful)
            matches.push_back(f);
    return matches;
}

namespace {

// Looser than selectableMatches(): careful findings and those in use stay in, as only the action
// is checked.
FindingList selectableOf(const FindingList& list) {
    FindingList selectable;
    for (const Finding* f : list)
        if (f->action.isActionable())
            selectable.push_back(f);
    return selectable;
}

} // namespace

// Totals the list that members builds, but caches it under the input list. On a hit members is not
// called, so the filtering is saved as well as the measuring.
std::int64_t CleanerModel::cachedBytes(char kind, const FindingList& list,
                                       const std::function<FindingList()>& members) const {
    validateCaches();
    // The kind keeps different totals over one list apart: findings a, b and c give "t3|a|c" for
    // totalBytes() and "f3|a|c" for matchingBytes(). A new kind of total needs its own letter.
    std::string key = kind + listKey(list);
    if (auto it = bytesCache_.find(key); it != bytesCache_.end())
        return it->second;
    ++statistics_.byteTotals;
    const std::int64_t bytes = exclusiveBytes(members());
    bytesCache_.emplace(std::move(key), bytes);
    return bytes;
}

std::int64_t CleanerModel::matchingBytes(const FindingList& list) const {
    return cachedBytes('f', list, [&] { return selectableOf(visibleFindings(list).matching); });
}

std::int64_t CleanerModel::totalBytes(const FindingList& list) const {
    return cachedBytes('t', list, [&] { return selectableOf(list); });
}

std::int64_t CleanerModel::selectableMatchBytes(const FindingList& list) const {
    return cachedBytes('s', list, [&] { return selectableMatches(list); });
}

// Filters the list as given, so the threshold has no effect on this total.
std::int64_t CleanerModel::safeBytes(const FindingList& list) const {
    return cachedBytes('k', list, [&] {
        FindingList safe;
        for (const Finding* f : list)
            if (f->risk == Risk::safe && f->action.isActionable())
                safe.push_back(f);
        return safe;
    });
}

// Bypasses the caches, whose key holds the threshold in force and not the days being tried here.
// Each call walks the list and reads the clock again.
CleanerModel::ThresholdPreview CleanerModel::thresholdPreview(int days,
                                                              const FindingList& list) const {
    const Date now = std::chrono::system_clock::now();
    FindingList passing;
    for (const Finding* f : list)
        if (f->action.isActionable() && isUnused(*f, days, now))
            passing.push_back(f);
    return {static_cast<int>(passing.size()), exclusiveBytes(passing)};
}

// The test is whether a threshold is set, so one of 0 days would count. Categories without
// activity dates keep their full total under any threshold.
std::int64_t CleanerModel::groupBytes(const CategoryGroup& group) const {
    return preferences_->unusedDays() && group.category.hasActivityDates()
               ? matchingBytes(group.findings)
               : totalBytes(group.findings);
}

// --- Groups and sections ---

const std::vector<CategoryGroup>& CleanerModel::groups() const {
    validateCaches();
    if (groupsCache_)
        return *groupsCache_;
    ++statistics_.groupBuilds;

    std::vector<CategoryGroup> groups;
    // groupBytes() re-enters validateCaches() while the groups are built, but the key is current
    // by then, so nothing is cleared midway.
    if (const auto& report = this->report())
        groups = categoryGroups(*report, preferences_->unusedDays().has_value(),
                                [this](const CategoryGroup& group) { return groupBytes(group); });
    // Without a report an empty vector is stored, so later calls return it instead of building
    // again.
    groupsCache_ = std::move(groups);
    return *groupsCache_;
}

const FindingList& CleanerModel::categoryFindings(std::string_view categoryID) const {
    // Gives an unknown id, or a missing report, something lasting to refer to.
    static const FindingList none;
    for (const CategoryGroup& group : groups())
        if (group.category.id == categoryID)
            return group.findings;
    return none;
}

std::vector<SidebarSection> CleanerModel::sidebarSections() const {
    return sorvane::sidebarSections(
        groups(), [this](const CategoryGroup& group) { return groupBytes(group); });
}

CleanerModel::SharedCacheSummary CleanerModel::sharedCacheSummary() const {
    SharedCacheSummary summary;
    for (const CategoryGroup& group : groups())
        if (!group.category.hasActivityDates()) {
            ++summary.count;
            // These groups have no dates, so groupBytes() would give the same totalBytes().
            // Saturating addition is used because signed overflow is undefined.
            summary.bytes = saturatingAdd(summary.bytes, totalBytes(group.findings));
        }
    return summary;
}

// Creates the lists of a category on first request and returns the same object afterwards. The
// model is their QObject parent and deletes them; the map only points to them.
FindingLists* CleanerModel::listsFor(const QString& categoryId) {
    auto it = lists_.find(categoryId);
    if (it == lists_.end())
        it = lists_.emplace(categoryId, new FindingLists(*this, categoryId, this)).first;
    return it->second;
}

// --- Selection ---

void CleanerModel::selectionChangedFor(const FindingList* changed) {
    groupModel_->selectionChanged(changed);
    sectionModel_->selectionChanged(changed);
    for (auto& [id, lists] : lists_)
        lists->selectionChangedFor(changed);
}

} // namespace sorvane
