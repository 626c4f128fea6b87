#pragma once

#include "model/CategoryInfo.h"
#include "model/Finding.h"

#include <string>
#include <vector>

namespace sorvane {

// Findings of the model's current report, by address: lists are cut, filtered and sorted
// many times per scan, and copying findings would cost more than the work itself. Valid
// until the next report replaces the current one.
using FindingList = std::vector<const Finding*>;

// One category of the report with its findings, in report order.
struct CategoryGroup {
    CategoryInfo category;
    FindingList findings;

    const std::string& id() const { return category.id; }
};

} // namespace sorvane
