#pragma once

#include "model/Exclusions.h"
#include "scan/ArtifactRule.h"
#include "scan/GitPointer.h"

#include <cstdint>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace sorvane {

// One result of the project walk: a regenerable folder with the rule that matched it, or
// an extra git worktree with its administrative folder inside the main repository.
struct ProjectHit {
    struct Artifact {
        ArtifactRule rule;
        friend bool operator==(const Artifact&, const Artifact&) = default;
    };
    struct Worktree {
        std::string gitDir;
        friend bool operator==(const Worktree&, const Worktree&) = default;
    };
    using Kind = std::variant<Artifact, Worktree>;

    std::string path; // the matched folder, or the folder that holds the ".git" file
    Kind kind;

    const ArtifactRule* rule() const {
        const auto* artifact = std::get_if<Artifact>(&kind);
        return artifact ? &artifact->rule : nullptr;
    }
    const std::string* gitDir() const {
        const auto* worktree = std::get_if<Worktree>(&kind);
        return worktree ? &worktree->gitDir : nullptr;
    }

    friend bool operator==(const ProjectHit&, const ProjectHit&) = default;
};

// Walks project roots for folders that the rules recognise, without entering them.
struct ProjectScanner {
    std::vector<ArtifactRule> rules;
    std::set<std::string> skippedDirectoryNames;

    // Receives the number of hits so far and the number of distinct project folders
    // (the parents of the hits).
    using Progress = std::function<void(std::int64_t hits, std::int64_t projects)>;

    ProjectScanner(std::vector<ArtifactRule> rules, std::set<std::string> skippedDirectoryNames)
        : rules(std::move(rules))
        , skippedDirectoryNames(std::move(skippedDirectoryNames)) {}

    // The folders a scan never enters: version-control data, the Trash, system
    // libraries and the big shared caches that have findings of their own.
    static const std::set<std::string>& scanSkippedDirectoryNames();

    struct Search {
        std::vector<ProjectHit> hits;
        // Roots with folders nested too deep to reach by path: what lies there is unknown.
        std::vector<std::string> tooDeepRoots;
        // Folders the walk met and did not enter, or hits it left out, for the exclusions.
        std::int64_t excluded = 0;
    };

    // The hits under each root in turn, in the order they were found, and the roots that
    // hold folders too deep to search. A root that does not exist or is a symbolic link
    // yields nothing; a folder reached through two roots is reported once per root.
    // Stops when `stop` is requested and returns what it found so far. What `exclusions`
    // keep out is never entered, and a hit that holds an excluded path is left out.
    Search search(const std::vector<std::string>& roots, const Exclusions& exclusions,
                  const Progress& progress = {}, std::stop_token stop = {}) const;
    Search search(const std::vector<std::string>& roots, const Progress& progress = {},
                  std::stop_token stop = {}) const {
        return search(roots, Exclusions(), progress, std::move(stop));
    }
    // The hits of search() alone.
    std::vector<ProjectHit> scan(const std::vector<std::string>& roots,
                                 const Progress& progress = {}, std::stop_token stop = {}) const {
        return search(roots, progress, std::move(stop)).hits;
    }

    // The first rule in `rules` that recognises `folder` as it is now: its name, then the
    // rule's markers; nothing when none does.
    static const ArtifactRule* recognise(const std::string& folder,
                                         const std::vector<ArtifactRule>& rules);

    // The scan's warning for a root in `tooDeepRoots`; the root is shown from "~" when it
    // lies in `home`.
    static std::string tooDeepWarning(const std::string& root, const std::string& home);
};

} // namespace sorvane
