#pragma once

#include <optional>
#include <string_view>

namespace sorvane {

// The step of the clean sheet; the model keeps none while no sheet is shown.
enum class CleanPhase { confirm, cleaning, done };

constexpr std::string_view rawValue(CleanPhase phase) {
    switch (phase) {
    case CleanPhase::confirm:
        return "confirm";
    case CleanPhase::cleaning:
        return "cleaning";
    case CleanPhase::done:
        return "done";
    }
    return "";
}

constexpr std::optional<CleanPhase> cleanPhaseFromRaw(std::string_view raw) {
    for (CleanPhase phase : {CleanPhase::confirm, CleanPhase::cleaning, CleanPhase::done})
        if (rawValue(phase) == raw)
            return phase;
    return std::nullopt;
}

} // namespace sorvane
