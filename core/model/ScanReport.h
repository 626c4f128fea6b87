#pragma once

#include "model/CategoryInfo.h"
#include "model/Finding.h"
#include "platform/Date.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The result of one scan.
struct ScanReport {
    static constexpr std::chrono::seconds defaultMaxAge{604800}; // 7 days

    Date scannedAt;
    std::int64_t volumeTotalBytes = 0;
    std::int64_t volumeFreeBytes = 0;
    std::vector<CategoryInfo> categories; // every known category, in catalog order
    std::vector<Finding> findings;        // largest first
    std::vector<std::string> warnings;    // in the order met
    // How many items the user's exclusions kept out of it.
    std::int64_t excludedCount = 0;

    // True when `now` lies more than `maxAge` after `scannedAt` (exactly `maxAge` is fresh).
    bool isStale(Date now, std::chrono::seconds maxAge = defaultMaxAge) const {
        return now - scannedAt > maxAge;
    }

    std::optional<CategoryInfo> category(std::string_view id) const;

    friend bool operator==(const ScanReport&, const ScanReport&) = default;
};

} // namespace sorvane
