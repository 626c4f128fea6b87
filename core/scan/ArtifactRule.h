#pragma once

#include "model/Risk.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// How a regenerable folder inside a project is recognised: its exact name plus marker
// files that prove which kind of project it belongs to.
//
// A sibling marker that begins with "*." matches any entry of the parent folder whose name
// ends in the rest ("*.xcodeproj"); any other marker is a path relative to the parent
// folder ("package.json", "../Gemfile", "ProjectSettings/ProjectVersion.txt") that must
// exist.
struct ArtifactRule {
    std::string directoryName;
    std::vector<std::string> siblingMarkers; // one must match; empty: the name is enough
    std::optional<std::string> innerMarker;  // must exist inside the folder
    std::string kind;
    std::string regenerateHint;
    bool mayBeCommitted = false;
    int projectDepth = 1; // levels from the folder up to its project folder

    // Without a kind the directory name is the kind. A negative depth throws
    // std::invalid_argument.
    explicit ArtifactRule(std::string directoryName, std::vector<std::string> markers = {},
                          std::optional<std::string> inner = std::nullopt,
                          std::optional<std::string> kind = std::nullopt, std::string hint = {},
                          bool mayBeCommitted = false, int projectDepth = 1);

    // Build output that some projects commit needs a look before it goes.
    Risk risk() const { return mayBeCommitted ? Risk::review : Risk::safe; }

    // The project folder of a matched folder: the last component removed projectDepth
    // times, lexically.
    std::string projectPath(std::string_view path) const;

    // The fixed rule table, in order: where rules share a name the first that matches
    // wins. Built once on first use.
    static const std::vector<ArtifactRule>& defaults();

    friend bool operator==(const ArtifactRule&, const ArtifactRule&) = default;
};

} // namespace sorvane
