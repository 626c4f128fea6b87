#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvane {

// How careful the user must be before removing an item; ordered by raw value.
enum class Risk : std::int64_t { safe = 0, review = 1, careful = 2 };

inline constexpr std::array<Risk, 3> allRisks{Risk::safe, Risk::review, Risk::careful};

constexpr std::int64_t rawValue(Risk risk) {
    return static_cast<std::int64_t>(risk);
}

constexpr std::optional<Risk> riskFromRaw(std::int64_t raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<Risk>(raw);
}

constexpr std::string_view label(Risk risk) {
    switch (risk) {
    case Risk::safe:
        return "safe";
    case Risk::review:
        return "review";
    case Risk::careful:
        return "careful";
    }
    return "";
}

// Reads a risk label ("safe", "review", "careful").
std::optional<Risk> riskFromLabel(std::string_view text);

} // namespace sorvane
