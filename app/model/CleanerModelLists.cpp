// The filtered lists, totals, groups, sections and the selection of CleanerModel.

#include "CleanerModel.h"

#include "model/Saturating.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <numeric>

namespace sorvane {

// --- Caches ---

void CleanerModel::validateCaches() const {
    const CacheKey key{report_ ? std::optional(report_->scannedAt) : std::nullopt,
                       report_ ? static_cast<std::int64_t>(report_->findings.size()) : 0,
                       unusedDays_, sortOrder_};
    if (cacheKey_ == key)
        return;
    cacheKey_ = key;
    visibleCache_.clear();
    bytesCache_.clear();
    groupsCache_.reset();
    cacheNow_.reset();
    ++statistics_.generations;
}

Date CleanerModel::cacheNow() const {
    if (!cacheNow_)
        cacheNow_ = std::chrono::system_clock::now();
    return *cacheNow_;
}

std::string CleanerModel::listKey(const FindingList& list) const {
    std::string key = std::to_string(list.size()) + "|";
    if (!list.empty())
        key += list.front()->id();
    key += "|";
    if (!list.empty())
        key += list.back()->id();
    return key;
}

std::optional<std::uint32_t> CleanerModel::positionOf(const Finding& finding) const {
    if (!report_ || report_->findings.empty())
        return std::nullopt;
    const Finding* first = report_->findings.data();
    const Finding* end = first + report_->findings.size();
    // std::less gives a total order even for addresses outside the report.
    if (std::less<const Finding*>{}(&finding, first) || !std::less<const Finding*>{}(&finding, end))
        return std::nullopt;
    return static_cast<std::uint32_t>(&finding - first);
}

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

const Finding* CleanerModel::inReport(const Finding& finding) const {
    if (positionOf(finding))
        return &finding;
    if (!report_)
        return nullptr;
    if (!positionById_) {
        positionById_.emplace();
        for (std::uint32_t i = 0; i < report_->findings.size(); ++i)
            positionById_->emplace(report_->findings[i].id(), i);
    }
    auto it = positionById_->find(finding.id());
    return it == positionById_->end() ? nullptr : &report_->findings[it->second];
}

const ExclusiveBytesIndex& CleanerModel::reportIndex() const {
    if (!reportIndex_)
        reportIndex_.emplace(report_ ? std::span<const Finding>(report_->findings)
                                     : std::span<const Finding>());
    return *reportIndex_;
}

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

void CleanerModel::beginListChange() {
    for (auto& [id, lists] : lists_)
        lists->beginRefresh();
}

void CleanerModel::endListChange(ListChange change) {
    groupModel_->refresh(change);
    sectionModel_->refresh(change);
    for (auto& [id, lists] : lists_)
        lists->endRefresh();
    Q_EMIT listsChanged();
}

// --- Filtered lists and totals ---

const CleanerModel::VisibleFindings& CleanerModel::visibleFindings(const FindingList& list) const {
    validateCaches();
    std::string key = listKey(list);
    if (auto it = visibleCache_.find(key); it != visibleCache_.end())
        return it->second;
    ++statistics_.visibleBuilds;

    const FindingSort order = sortOrder_;
    const auto inOrder = [order](const Finding* a, const Finding* b) {
        return sortsBefore(*a, *b, order);
    };
    VisibleFindings visible;
    if (!unusedDays_) {
        visible.matching = list;
    } else {
        const Date now = cacheNow();
        for (const Finding* f : list) {
            if (isUnused(*f, *unusedDays_, now))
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
    std::stable_sort(visible.matching.begin(), visible.matching.end(), inOrder);
    return visibleCache_.emplace(std::move(key), std::move(visible)).first->second;
}

FindingList CleanerModel::selectableMatches(const FindingList& list) const {
    FindingList matches;
    for (const Finding* f : visibleFindings(list).matching)
        if (f->action.isActionable() && f->risk != Risk::careful)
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

FindingList selectableOf(const FindingList& list) {
    FindingList selectable;
    for (const Finding* f : list)
        if (f->action.isActionable())
            selectable.push_back(f);
    return selectable;
}

} // namespace

std::int64_t CleanerModel::cachedBytes(char kind, const FindingList& list,
                                       const std::function<FindingList()>& members) const {
    validateCaches();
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

std::int64_t CleanerModel::safeBytes(const FindingList& list) const {
    return cachedBytes('k', list, [&] {
        FindingList safe;
        for (const Finding* f : list)
            if (f->risk == Risk::safe && f->action.isActionable())
                safe.push_back(f);
        return safe;
    });
}

CleanerModel::ThresholdPreview CleanerModel::thresholdPreview(int days,
                                                              const FindingList& list) const {
    const Date now = std::chrono::system_clock::now();
    FindingList passing;
    for (const Finding* f : list)
        if (f->action.isActionable() && isUnused(*f, days, now))
            passing.push_back(f);
    return {static_cast<int>(passing.size()), exclusiveBytes(passing)};
}

std::int64_t CleanerModel::groupBytes(const CategoryGroup& group) const {
    return unusedDays_ && group.category.hasActivityDates() ? matchingBytes(group.findings)
                                                            : totalBytes(group.findings);
}

// --- Groups and sections ---

const std::vector<CategoryGroup>& CleanerModel::groups() const {
    validateCaches();
    if (groupsCache_)
        return *groupsCache_;
    ++statistics_.groupBuilds;

    std::vector<CategoryGroup> groups;
    if (report_) {
        std::unordered_map<std::string_view, FindingList> buckets;
        for (const Finding& f : report_->findings)
            buckets[f.categoryID].push_back(&f);
        for (const CategoryInfo& category : report_->categories) {
            auto bucket = buckets.find(category.id);
            if (bucket == buckets.end())
                continue;
            groups.push_back({category, std::move(bucket->second)});
            buckets.erase(bucket); // a category listed twice gets one group
        }
        std::vector<std::int64_t> bytes;
        for (const CategoryGroup& group : groups)
            bytes.push_back(groupBytes(group));
        std::vector<std::size_t> order(groups.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const bool filtered = unusedDays_.has_value();
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const bool tracksA = groups[a].category.hasActivityDates();
            const bool tracksB = groups[b].category.hasActivityDates();
            if (filtered && tracksA != tracksB)
                return tracksA;
            return bytes[a] > bytes[b];
        });
        std::vector<CategoryGroup> sorted;
        sorted.reserve(groups.size());
        for (std::size_t i : order)
            sorted.push_back(std::move(groups[i]));
        groups = std::move(sorted);
    }
    groupsCache_ = std::move(groups);
    return *groupsCache_;
}

const FindingList& CleanerModel::categoryFindings(std::string_view categoryID) const {
    static const FindingList none;
    for (const CategoryGroup& group : groups())
        if (group.category.id == categoryID)
            return group.findings;
    return none;
}

std::vector<SidebarSection> CleanerModel::sidebarSections() const {
    constexpr std::size_t kinds = SidebarSection::allCases.size();
    std::array<std::vector<CategoryGroup>, kinds> byKind;
    for (const CategoryGroup& group : groups())
        byKind[static_cast<std::size_t>(sidebarKind(group.category.id))].push_back(group);

    std::vector<SidebarSection> sections;
    std::vector<std::int64_t> totals;
    for (SidebarSection::Kind kind : SidebarSection::allCases) {
        auto& groupsOfKind = byKind[static_cast<std::size_t>(kind)];
        if (groupsOfKind.empty())
            continue;
        std::int64_t total = 0;
        for (const CategoryGroup& group : groupsOfKind)
            total = saturatingAdd(total, groupBytes(group));
        sections.push_back({kind, std::move(groupsOfKind)});
        totals.push_back(total);
    }
    std::vector<std::size_t> order(sections.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&totals](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
    std::vector<SidebarSection> sorted;
    sorted.reserve(sections.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(sections[i]));
    return sorted;
}

CleanerModel::SharedCacheSummary CleanerModel::sharedCacheSummary() const {
    SharedCacheSummary summary;
    for (const CategoryGroup& group : groups())
        if (!group.category.hasActivityDates()) {
            ++summary.count;
            summary.bytes = saturatingAdd(summary.bytes, totalBytes(group.findings));
        }
    return summary;
}

FindingLists* CleanerModel::listsFor(const QString& categoryId) {
    auto it = lists_.find(categoryId);
    if (it == lists_.end())
        it = lists_.emplace(categoryId, new FindingLists(*this, categoryId, this)).first;
    return it->second;
}

// --- Selection ---

bool CleanerModel::isSelected(const Finding& finding) const {
    if (const auto position = positionOf(finding))
        return selectedMask_[*position] != 0;
    return selection_.contains(finding.id());
}

void CleanerModel::changeSelection(const FindingList& added, const FindingList& removed) {
    std::vector<const Finding*> changed;
    auto mark = [this, &changed](const Finding* f, bool on) {
        const Finding* own = inReport(*f);
        if (own) {
            selectedMask_[static_cast<std::size_t>(own - report_->findings.data())] = on;
            changed.push_back(own);
        }
    };
    bool any = false;
    for (const Finding* f : added)
        if (selection_.insert(f->id()).second) {
            any = true;
            mark(f, true);
        }
    for (const Finding* f : removed)
        if (selection_.erase(f->id()) > 0) {
            any = true;
            mark(f, false);
        }
    if (!any)
        return;
    ++selectionVersion_;
    notifySelection(&changed);
    Q_EMIT selectionChanged();
    Q_EMIT selectedBytesChanged();
}

void CleanerModel::clearSelection() {
    if (selection_.empty())
        return;
    selection_.clear();
    std::fill(selectedMask_.begin(), selectedMask_.end(), 0);
    ++selectionVersion_;
    notifySelection(nullptr);
    Q_EMIT selectionChanged();
    Q_EMIT selectedBytesChanged();
}

void CleanerModel::notifySelection(const std::vector<const Finding*>* changed) {
    groupModel_->selectionChanged(changed);
    sectionModel_->selectionChanged(changed);
    for (auto& [id, lists] : lists_)
        lists->selectionChangedFor(changed);
    if (!cleanItems_.empty())
        cleanItemModel_->selectionChanged(nullptr); // copies: matched by identity, not address
}

void CleanerModel::toggle(const Finding& finding) {
    if (!finding.action.isActionable())
        return;
    if (isSelected(finding))
        changeSelection({}, {&finding});
    else
        changeSelection({&finding}, {});
}

void CleanerModel::toggle(const QString& id) {
    Finding probe;
    const std::string raw = id.toStdString();
    const auto bar = raw.find('|');
    if (bar == std::string::npos)
        return;
    probe.categoryID = raw.substr(0, bar);
    probe.path = raw.substr(bar + 1);
    if (const Finding* own = inReport(probe))
        toggle(*own);
}

void CleanerModel::select(const FindingList& list) {
    FindingList added;
    for (const Finding* f : list)
        if (f->action.isActionable())
            added.push_back(f);
    changeSelection(added, {});
}

void CleanerModel::deselect(const FindingList& list) {
    changeSelection({}, list);
}

int CleanerModel::selectedCount(const FindingList& list) const {
    return static_cast<int>(std::count_if(list.begin(), list.end(),
                                          [this](const Finding* f) { return isSelected(*f); }));
}

FindingList CleanerModel::selectedFindings() const {
    FindingList selected;
    if (!report_ || selection_.empty())
        return selected;
    for (std::size_t i = 0; i < selectedMask_.size(); ++i)
        if (selectedMask_[i])
            selected.push_back(&report_->findings[i]);
    return selected;
}

std::int64_t CleanerModel::selectedBytes() const {
    const std::optional<Date> scannedAt =
        report_ ? std::optional(report_->scannedAt) : std::nullopt;
    if (selectedBytesCache_ && selectedBytesCache_->selectionVersion == selectionVersion_ &&
        selectedBytesCache_->scannedAt == scannedAt)
        return selectedBytesCache_->bytes;
    ++statistics_.selectedBytesBuilds;
    std::vector<std::uint32_t> positions;
    for (std::uint32_t i = 0; i < selectedMask_.size(); ++i)
        if (selectedMask_[i])
            positions.push_back(i);
    const std::int64_t bytes = positions.empty() ? 0 : reportIndex().total(positions);
    selectedBytesCache_ = SelectedBytesCache{selectionVersion_, scannedAt, bytes};
    return bytes;
}

} // namespace sorvane
