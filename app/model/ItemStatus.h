#pragma once

#include <string_view>

namespace sorvane {

// Where one item of a clean stands.
// `partial`: part of it went, part of it stayed.
enum class ItemStatus { pending, running, cleaned, partial, skipped };

constexpr std::string_view rawValue(ItemStatus status) {
    switch (status) {
    case ItemStatus::pending:
        return "pending";
    case ItemStatus::running:
        return "running";
    case ItemStatus::cleaned:
        return "cleaned";
    case ItemStatus::partial:
        return "partial";
    case ItemStatus::skipped:
        return "skipped";
    }
    return "";
}

} // namespace sorvane
