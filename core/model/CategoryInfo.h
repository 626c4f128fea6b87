#pragma once

#include <optional>
#include <string>

namespace sorvane {

// A group of findings; `id` is lowercase words joined by hyphens.
struct CategoryInfo {
    std::string id;
    std::string title;
    std::string explanation;
    std::optional<std::string> restoreHint;
    std::optional<bool> tracksActivity;

    // Whether the items carry meaningful last-use dates (yes unless said otherwise).
    bool hasActivityDates() const { return tracksActivity.value_or(true); }

    friend bool operator==(const CategoryInfo&, const CategoryInfo&) = default;
};

} // namespace sorvane

template <> struct std::hash<sorvane::CategoryInfo> {
    std::size_t operator()(const sorvane::CategoryInfo& info) const noexcept {
        return std::hash<std::string>{}(info.id) ^ (std::hash<std::string>{}(info.title) << 1);
    }
};
