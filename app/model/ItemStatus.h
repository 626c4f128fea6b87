#pragma once

#include <string_view>

namespace sorvane {

// Where one item of a clean stands.
enum class ItemStatus { pending, running, cleaned, skipped };

constexpr std::string_view rawValue(ItemStatus status) {
    switch (status) {
    case ItemStatus::pending:
        return "pending";
    case ItemStatus::running:
        return "running";
    case ItemStatus::cleaned:
        return "cleaned";
    case ItemStatus::skipped:
        return "skipped";
    }
    return "";
}

} // namespace sorvane
