/*
 * Walks the folder trees under a list of roots and collects two kinds of hit: folders that an
 * artifact rule recognises and folders whose ".git" is a worktree's pointer file. The search
 * groups the rules by directory name, so the disk is asked about markers just for folders whose
 * name already fits, and it does not descend into a match. The check of a single folder uses the
 * same marker test and the same table order, so both pick the first rule that passes. Hits and the
 * exclusion count gather in one result, which is returned as it stands when a stop is requested.
 */
#include "scan/ProjectScanner.h"

#include "platform/FileAttributes.h"
#include "platform/FileTreeWalk.h"
#include "platform/Paths.h"

#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace sorvane {

namespace {

// The size is compared first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The rules that recognise `folder`, tried in table order. The parent listing that suffix
// markers need is read at most once per candidate folder.
class Candidate {
public:
    Candidate(std::string_view folder)
        : folder_(folder)
        , parent_(parentPath(folder)) {}

    // The inner marker is a requirement, while one sibling marker out of several is enough. A rule
    // with neither passes on its directory name alone.
    bool passes(const ArtifactRule& rule) {
        if (rule.innerMarker && !platform::exists(joinPath(folder_, *rule.innerMarker)))
            return false;
        if (rule.siblingMarkers.empty())
            return true;
        for (const std::string& marker : rule.siblingMarkers)
            if (markerMatches(marker))
                return true;
        return false;
    }

private:
    // A marker such as "*.abc" asks whether some name in the parent folder ends in ".abc"; any
    // other marker is taken as a path relative to the parent.
    bool markerMatches(const std::string& marker) {
        if (marker.size() > 1 && marker[0] == '*' && marker[1] == '.') {
            if (!listing_)
                listing_ = platform::listDirectory(parent_);
            // Dropping just the star keeps the dot in the suffix, so "*.abc" accepts "x.abc" but
            // not "xabc".
            const std::string_view suffix = std::string_view(marker).substr(1);
            for (const std::string& name : *listing_)
                if (endsWith(name, suffix))
                    return true;
            return false;
        }
        return platform::exists(standardizePath(joinPath(parent_, marker)));
    }

    std::string folder_;
    std::string parent_;
    std::optional<std::vector<std::string>> listing_;
};

} // namespace

const std::set<std::string>& ProjectScanner::scanSkippedDirectoryNames() {
    static const std::set<std::string> names{".git",        ".Trash",      "Library", ".npm",
                                             ".pnpm-store", "DerivedData", ".cache"};
    return names;
}

const ArtifactRule* ProjectScanner::recognise(const std::string& folder,
                                              const std::vector<ArtifactRule>& rules) {
    // Names are compared before markers, so a folder with an unlisted name costs no disk access.
    // The returned pointer leads into `rules` and lasts as long as that vector is left unchanged.
    const std::string name = lastPathComponent(folder);
    Candidate candidate(folder);
    for (const ArtifactRule& rule : rules)
        if (rule.directoryName == name && candidate.passes(rule))
            return &rule;
    return nullptr;
}

std::string ProjectScanner::tooDeepWarning(const std::string& root, const std::string& home) {
    std::string shown = standardizePath(root);
    const std::string base = standardizePath(home);
    // With a home of "/" nearly every path would be shortened to "~", so the full path is shown
    // then. Otherwise home "/Users/a" turns "/Users/a/code" into "~/code".
    if (!base.empty() && base != "/") {
        if (shown == base)
            shown = "~";
        else if (isInside(shown, base))
            shown = "~" + shown.substr(base.size());
    }
    return "Some folders under " + shown + " were too deep to search for projects.";
}

ProjectScanner::Search ProjectScanner::search(const std::vector<std::string>& roots,
                                              const Exclusions& exclusions,
                                              const Progress& progress,
                                              std::stop_token stop) const {
    // The pointers lead into the member `rules`, which must not change during the walk. Appending
    // in table order keeps the first matching rule first within each name.
    std::unordered_map<std::string, std::vector<const ArtifactRule*>> rulesByName;
    for (const ArtifactRule& rule : rules)
        rulesByName[rule.directoryName].push_back(&rule);

    Search found;
    std::vector<ProjectHit>& hits = found.hits;
    std::int64_t& excluded = found.excluded;
    std::unordered_set<std::string> projects;
    // The parent is taken before the hit is moved away. Two hits in one folder, such as "/w/a/x"
    // and "/w/a/y", count as 2 hits and 1 project.
    auto record = [&](ProjectHit hit) {
        projects.insert(parentPath(hit.path));
        hits.push_back(std::move(hit));
        if (progress)
            progress(static_cast<std::int64_t>(hits.size()),
                     static_cast<std::int64_t>(projects.size()));
    };

    for (const std::string& root : roots) {
        if (stop.stop_requested())
            break;
        // A dangling link counts as missing; a link to a folder is reported by the walk
        // as a link and not followed.
        if (!platform::exists(root))
            continue;
        if (exclusions.excluding(root)) {
            ++excluded;
            continue;
        }
        platform::FileTreeWalk walk(root);
        // Set per root, so a root is listed once however many folders below it are too deep.
        bool tooDeep = false;
        while (const auto entry = walk.next()) {
            if (stop.stop_requested())
                return found;
            if (entry->kind == platform::FileTreeWalk::Kind::tooDeep && !tooDeep) {
                tooDeep = true;
                found.tooDeepRoots.push_back(root);
            } else if (entry->kind == platform::FileTreeWalk::Kind::directory) {
                // The root itself is no candidate, even when its name fits a rule; its children
                // are still walked.
                if (entry->level < 1)
                    continue;
                const std::string name(entry->name);
                // The folders above were looked at on the way down.
                if (!exclusions.empty() &&
                    exclusions.excludingItself(entry->path, entry->identity)) {
                    walk.skipChildren();
                    ++excluded;
                    continue;
                }
                if (const auto found = rulesByName.find(name); found != rulesByName.end()) {
                    Candidate candidate(entry->path);
                    const ArtifactRule* matched = nullptr;
                    for (const ArtifactRule* rule : found->second)
                        if (candidate.passes(*rule)) {
                            matched = rule;
                            break;
                        }
                    if (matched) {
                        // Done before the exclusions are asked, so a match that is left out counts
                        // once and nothing below it is reported instead.
                        walk.skipChildren();
                        // Removing it would remove what the list keeps.
                        if (exclusions.inside(entry->path, entry->identity))
                            ++excluded;
                        else
                            record({std::string(entry->path), ProjectHit::Artifact{*matched}});
                        continue;
                    }
                }
                // Comes after the rules, so a folder with a skipped name can still be a hit.
                // Application bundles and archives are pruned by suffix.
                if (skippedDirectoryNames.count(name) || endsWith(name, ".app") ||
                    endsWith(name, ".xcarchive"))
                    walk.skipChildren();
            } else if (entry->kind == platform::FileTreeWalk::Kind::file && entry->name == ".git") {
                const std::string path(entry->path);
                if (auto gitDir = worktreeGitDir(path)) {
                    // The walk goes on inside the worktree, so artifacts in it become hits of
                    // their own.
                    if (exclusions.inside(parentPath(path)))
                        ++excluded;
                    else
                        record({parentPath(path), ProjectHit::Worktree{std::move(*gitDir)}});
                }
            }
        }
    }
    return found;
}

} // namespace sorvane
