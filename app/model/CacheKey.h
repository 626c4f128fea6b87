#pragma once

#include "model/FindingSort.h"
#include "platform/Date.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace sorvane {

// The values whose change makes every filtered list, byte total and group order stale.
struct CacheKey {
    std::optional<Date> scannedAt; // none without a report
    std::int64_t findingCount = 0; // 0 without a report
    std::optional<int> unusedDays;
    FindingSort sortOrder = FindingSort::size;

    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

} // namespace sorvane

template <> struct std::hash<sorvane::CacheKey> {
    std::size_t operator()(const sorvane::CacheKey& key) const noexcept {
        std::size_t h = std::hash<std::int64_t>{}(key.findingCount);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(key.scannedAt ? std::hash<std::int64_t>{}(key.scannedAt->time_since_epoch().count())
                          : 0x5cU);
        mix(key.unusedDays ? std::hash<int>{}(*key.unusedDays) : 0xdaU);
        mix(static_cast<std::size_t>(key.sortOrder));
        return h;
    }
};
