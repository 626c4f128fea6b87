#include "model/Findings.h"

#include "model/Saturating.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace sorvane {

std::int64_t knownAllocatedBytes(std::span<const Finding> findings) {
    std::int64_t total = 0;
    for (const Finding& f : findings)
        if (!f.isUnreadable())
            total = saturatingAdd(total, f.allocatedBytes);
    return total;
}

bool isEntirelyUnreadable(std::span<const Finding> findings) {
    return !findings.empty() && std::all_of(findings.begin(), findings.end(),
                                            [](const Finding& f) { return f.isUnreadable(); });
}

CleanFigures cleanFigures(std::span<const Finding> findings) {
    std::vector<Finding> trashed;
    for (const Finding& f : findings)
        if (f.action.kind == CleanupAction::Case::moveToTrash)
            trashed.push_back(f);
    const std::int64_t total = totalExclusiveBytes(findings);
    const std::int64_t toTrash = totalExclusiveBytes(trashed);
    return {total - toTrash, toTrash};
}

std::int64_t totalExclusiveBytes(std::span<const Finding> findings) {
    std::vector<std::uint32_t> all(findings.size());
    std::iota(all.begin(), all.end(), std::uint32_t{0});
    return ExclusiveBytesIndex(findings).total(all);
}

ExclusiveBytesIndex::ExclusiveBytesIndex(std::span<const Finding> findings)
    : findings_(findings)
    , enclosing_(findings.size(), -1) {
    // Sort key: the path plus "/", with every "/" turned into byte 0, so a folder sorts
    // directly before its contents and before siblings that merely share a prefix; a key
    // that starts with another key lies inside it.
    std::vector<std::string> keys;
    keys.reserve(findings.size());
    for (const Finding& f : findings) {
        std::string key = f.path + "/";
        std::replace(key.begin(), key.end(), '/', '\0');
        keys.push_back(std::move(key));
    }
    std::vector<std::int32_t> order(findings.size());
    std::iota(order.begin(), order.end(), std::int32_t{0});
    // std::string compares bytes as unsigned char through char_traits<char>.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::int32_t a, std::int32_t b) { return keys[a] < keys[b]; });

    // Walking in key order, the stack holds the chain of folders around the current path.
    std::vector<std::int32_t> stack;
    for (std::int32_t i : order) {
        while (!stack.empty() && !keys[i].starts_with(keys[stack.back()]))
            stack.pop_back();
        if (!stack.empty())
            enclosing_[i] = stack.back();
        stack.push_back(i);
    }
}

std::int64_t ExclusiveBytesIndex::total(std::span<const std::uint32_t> positions) const {
    enum : char { outside, member, counted };
    std::vector<char> state(findings_.size(), outside);
    for (std::uint32_t p : positions)
        if (p < state.size())
            state[p] = member;

    std::int64_t total = 0;
    std::vector<const SharedFiles*> tables;
    for (std::uint32_t p : positions) {
        if (p >= state.size() || state[p] == counted)
            continue;
        bool inside = false;
        for (std::int32_t e = enclosing_[p]; e >= 0 && !inside; e = enclosing_[e])
            inside = state[e] != outside;
        if (inside)
            continue; // inside another member, or the same path again
        state[p] = counted;
        const Finding& f = findings_[p];
        total = saturatingAdd(total, f.exclusiveBytes);
        if (f.sharedFiles && !f.sharedFiles->entries.empty())
            tables.push_back(&*f.sharedFiles);
    }
    if (tables.size() < 2)
        return total;

    // One counter per group index; a map rather than an array sized by the largest
    // index, since a hand-edited report may carry any 32-bit index.
    std::unordered_map<std::uint32_t, std::uint32_t> counters;
    for (const SharedFiles* table : tables)
        for (const SharedFiles::Entry& e : table->entries)
            counters[e.index] += e.seen;
    for (const SharedFiles* table : tables)
        for (const SharedFiles::Entry& e : table->entries) {
            std::uint32_t& counter = counters[e.index];
            if (counter >= e.total) {
                total = saturatingAdd(total, e.bytes);
                counter = 0; // every copy is in the set: add the group once
            }
        }
    return total;
}

bool isUnused(const Finding& finding, std::int64_t days, Date now) {
    if (!finding.lastActivity)
        return false;
    // In clock ticks with 128 bits, so that no threshold a user types can overflow.
    constexpr __int128 ticksPerDay = __int128{86400} * Date::period::den / Date::period::num;
    const __int128 last = finding.lastActivity->time_since_epoch().count();
    return last + __int128{days} * ticksPerDay <= now.time_since_epoch().count();
}

std::vector<Finding> unused(std::span<const Finding> findings, std::int64_t days, Date now) {
    std::vector<Finding> result;
    for (const Finding& f : findings)
        if (isUnused(f, days, now))
            result.push_back(f);
    return result;
}

std::vector<Finding> withoutActivityData(std::span<const Finding> findings) {
    std::vector<Finding> result;
    for (const Finding& f : findings)
        if (!f.lastActivity)
            result.push_back(f);
    return result;
}

bool sortsBefore(const Finding& a, const Finding& b, FindingSort by) {
    if (by == FindingSort::oldest) {
        if (a.lastActivity && b.lastActivity)
            return *a.lastActivity < *b.lastActivity;
        if (a.lastActivity != b.lastActivity)
            return a.lastActivity.has_value(); // dated before undated
    }
    return a.allocatedBytes > b.allocatedBytes;
}

std::vector<Finding> sorted(std::span<const Finding> findings, FindingSort by) {
    std::vector<Finding> result(findings.begin(), findings.end());
    std::stable_sort(result.begin(), result.end(),
                     [by](const Finding& a, const Finding& b) { return sortsBefore(a, b, by); });
    return result;
}

} // namespace sorvane
