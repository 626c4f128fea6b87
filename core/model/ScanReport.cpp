/*
 * Finds a category by its id; the first match is returned as a copy.
 */
#include "model/ScanReport.h"

namespace sorvane {

std::optional<CategoryInfo> ScanReport::category(std::string_view id) const {
    for (const CategoryInfo& info : categories)
        if (info.id == id)
            return info;
    return std::nullopt;
}

} // namespace sorvane
