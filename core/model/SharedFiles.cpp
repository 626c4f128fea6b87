/*
 * Works in two passes over the findings. The first merges their per-path counts by key; groups
 * whose copies all lie inside the findings then get consecutive numbers, and the second pass
 * writes those groups into each finding that holds a copy. A finding without such a group keeps
 * the table it already had.
 */
#include "model/SharedFiles.h"

#include "model/Finding.h"

#include <algorithm>
#include <limits>
#include <map>

namespace sorvane {

SharedFiles::SharedFiles(std::vector<Entry> list)
    : entries(std::move(list)) {
    // The counts come from an unordered map, and equality compares entries in order, so equal
    // tables need this sort.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
}

void SharedFiles::attach(const CountsByPath& counts, std::vector<Finding>& findings) {
    struct Merged {
        SharedFileCount count;
        std::optional<std::uint32_t> index;
    };
    // Keys are merged in a fixed order so a report numbers its groups the same way
    // every time for the same measurements.
    std::map<SharedFileKey, Merged> merged;
    for (const Finding& f : findings) {
        auto found = counts.find(f.path);
        if (found == counts.end())
            continue;
        for (const auto& [key, count] : found->second) {
            auto [it, inserted] = merged.try_emplace(key, Merged{count, std::nullopt});
            if (!inserted) {
                SharedFileCount& m = it->second.count;
                // Findings holding 1 and 2 copies of a group of 3 give seen 3, which qualifies it
                // for a number.
                m.seen += count.seen;
                m.total = std::max(m.total, count.total);
                m.bytes = std::min(m.bytes, count.bytes);
            }
        }
    }

    std::uint64_t next = 0;
    for (auto& [key, m] : merged) {
        if (m.count.seen < m.count.total)
            continue; // copies elsewhere: never freeable together
        // The counter is 64-bit so that this test can see it pass the 32-bit range; later groups
        // stay without a number.
        if (next > std::numeric_limits<std::uint32_t>::max())
            break;
        m.index = static_cast<std::uint32_t>(next++);
    }
    if (next == 0)
        return;

    for (Finding& f : findings) {
        auto found = counts.find(f.path);
        if (found == counts.end())
            continue;
        std::vector<Entry> entries;
        for (const auto& [key, count] : found->second) {
            // The first pass merged every key of these paths, so the lookup cannot fail.
            const Merged& m = merged.at(key);
            if (m.index)
                entries.push_back({*m.index, count.seen, m.count.total, m.count.bytes});
        }
        if (!entries.empty())
            f.sharedFiles = SharedFiles(std::move(entries));
    }
}

} // namespace sorvane
