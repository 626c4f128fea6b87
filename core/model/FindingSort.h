#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvane {

// The order in which lists of findings are shown; `id` is the raw value.
enum class FindingSort { size, oldest };

inline constexpr std::array<FindingSort, 2> allFindingSorts{FindingSort::size, FindingSort::oldest};

constexpr std::string_view rawValue(FindingSort sort) {
    return sort == FindingSort::size ? "size" : "oldest";
}

constexpr std::string_view label(FindingSort sort) {
    return sort == FindingSort::size ? "Size" : "Oldest first";
}

constexpr std::optional<FindingSort> findingSortFromRaw(std::string_view raw) {
    if (raw == "size")
        return FindingSort::size;
    if (raw == "oldest")
        return FindingSort::oldest;
    return std::nullopt;
}

} // namespace sorvane
