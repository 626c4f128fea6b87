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

std::int64_t totalExclusiveBytes(std::span<const Finding> findings) {
    // Sort key: the path plus "/", with every "/" turned into byte 0, so a folder sorts
    // directly before its contents and before siblings that merely share a prefix.
    std::vector<std::string> keys;
    keys.reserve(findings.size());
    for (const Finding& f : findings) {
        std::string key = f.path + "/";
        std::replace(key.begin(), key.end(), '/', '\0');
        keys.push_back(std::move(key));
    }
    std::vector<std::size_t> order(findings.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::string compares bytes as unsigned char through char_traits<char>.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    std::vector<std::string> stack;
    std::int64_t total = 0;
    std::vector<const SharedFiles*> tables;
    for (std::size_t i : order) {
        const Finding& f = findings[i];
        const std::string p = f.path + "/";
        while (!stack.empty() && !p.starts_with(stack.back()))
            stack.pop_back();
        if (!stack.empty())
            continue; // inside an already counted finding, or the same path again
        stack.push_back(p);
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

std::vector<Finding> unused(std::span<const Finding> findings, std::int64_t days, Date now) {
    const Date cutoff = now - std::chrono::seconds(days * 86400);
    std::vector<Finding> result;
    for (const Finding& f : findings)
        if (f.lastActivity && *f.lastActivity <= cutoff)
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

std::vector<Finding> sorted(std::span<const Finding> findings, FindingSort by) {
    std::vector<Finding> result(findings.begin(), findings.end());
    if (by == FindingSort::size) {
        std::stable_sort(result.begin(), result.end(), [](const Finding& a, const Finding& b) {
            return a.allocatedBytes > b.allocatedBytes;
        });
    } else {
        std::stable_sort(result.begin(), result.end(), [](const Finding& a, const Finding& b) {
            if (a.lastActivity && b.lastActivity)
                return *a.lastActivity < *b.lastActivity;
            if (a.lastActivity != b.lastActivity)
                return a.lastActivity.has_value(); // dated before undated
            return a.allocatedBytes > b.allocatedBytes;
        });
    }
    return result;
}

} // namespace sorvane
