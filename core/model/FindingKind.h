/*
 * Maps the origin of a finding to a text name and back, with both directions usable at compile
 * time.
 */
#pragma once

#include <optional>
#include <string_view>

namespace sorvane {

// Where a finding came from.
enum class FindingKind { knownLocation, projectArtifact, worktree, snapshot };

constexpr std::string_view rawValue(FindingKind kind) {
    switch (kind) {
    case FindingKind::knownLocation:
        return "knownLocation";
    case FindingKind::projectArtifact:
        return "projectArtifact";
    case FindingKind::worktree:
        return "worktree";
    case FindingKind::snapshot:
        return "snapshot";
    }
    return "";
}

constexpr std::optional<FindingKind> findingKindFromRaw(std::string_view raw) {
    // Searches through rawValue so the names are written only once; a new kind must be added to
    // this list too, or its name gives nothing.
    for (FindingKind kind : {FindingKind::knownLocation, FindingKind::projectArtifact,
                             FindingKind::worktree, FindingKind::snapshot})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

} // namespace sorvane
