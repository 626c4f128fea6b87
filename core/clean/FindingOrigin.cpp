/*
 * Works out afresh, from the category tables and the file system, what a finding should be, and
 * compares that with what the finding claims. originProblem branches on the category id: four ids
 * have a check of their own, and the rest go to catalogProblem, which matches a known location
 * against the places the catalog lists. When the place fits, actionProblem compares the action
 * too, so a right path with a wrong action is still turned down. An empty optional means no
 * problem was found; a string is the phrase SafetyGuard puts in its error.
 */
#include "clean/FindingOrigin.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "scan/ArtifactRule.h"
#include "scan/Catalog.h"
#include "scan/GitPointer.h"
#include "scan/ProjectScanner.h"

namespace sorvane {

namespace {

std::string quoted(const std::string& text) {
    return "\u201C" + text + "\u201D";
}

std::string titleOf(const std::string& categoryID) {
    const auto info = Catalog::info(categoryID);
    return info ? info->title : categoryID;
}

// The action the scan gives an item of this category, when one action fits all of them.
std::optional<std::string> actionProblem(const Finding& finding, const CleanupAction& expected) {
    if (finding.action == expected)
        return std::nullopt;
    return titleOf(finding.categoryID) + " items are cleaned with " + quoted(expected.summary()) +
           ", not " + quoted(finding.action.summary());
}

std::optional<std::string> catalogProblem(const Finding& finding, const std::string& path,
                                          const std::string& home) {
    const UserFolders folders = UserFolders::forHome(home);
    for (const CatalogEntry& entry : Catalog::entries()) {
        if (entry.id != finding.categoryID)
            continue;
        if (finding.kind != FindingKind::knownLocation)
            break;
        for (const std::string& relative : entry.paths) {
            const std::string folder = joinPath(home, folders.place(relative));
            // A whole entry is the folder itself. Otherwise the item must be a direct child whose
            // name the entry lists: for a folder ending in "a/b", "a/b/c" can fit, but "a/b/c/d"
            // can't, since its parent is "a/b/c".
            const bool matches =
                entry.expansion.kind == CatalogEntry::Expansion::Kind::whole
                    ? path == folder
                    : parentPath(path) == folder && entry.expansion.lists(lastPathComponent(path));
            if (matches)
                return actionProblem(finding, entry.action);
        }
        return path + " is not where the scan finds " + quoted(entry.title);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> originProblem(const Finding& finding, const std::string& home) {
    const std::string& id = finding.categoryID;
    // This comes before the path is standardized because a snapshot is stored as a name, not a
    // file system path. Kind, prefix and the "TimeMachine" part must all fit:
    // "snapshot:com.apple.other" has the prefix and is still refused.
    if (id == "snapshots") {
        const bool timeMachine = finding.kind == FindingKind::snapshot &&
                                 finding.path.starts_with("snapshot:com.apple.") &&
                                 finding.path.find("TimeMachine") != std::string::npos;
        if (!timeMachine)
            return finding.path + " is not a Time Machine snapshot";
        return actionProblem(finding,
                             CleanupAction::command(ToolCommand::thinLocalSnapshots, false));
    }

    const std::string path = standardizePath(finding.path);
    // catalogProblem finds nothing wrong with an id it has no entry for, so an unknown category
    // has to stop here.
    if (!Catalog::info(id))
        return "the scan has no category " + quoted(id);
    if (id == "simulators") {
        const std::string devices = joinPath(home, "Library/Developer/CoreSimulator/Devices");
        const auto udid = finding.metadata.find(MetadataKey::udid);
        // The udid must equal the folder's own name, so that both point to one device. The end()
        // test has to come before udid->second is read.
        if (finding.kind != FindingKind::knownLocation || parentPath(path) != devices ||
            udid == finding.metadata.end() || udid->second != lastPathComponent(path))
            return path + " is not the folder of an unavailable simulator";
        return actionProblem(finding, CleanupAction::command(ToolCommand::simctlDelete, false));
    }
    if (id == "worktrees") {
        // A linked work tree names its git folder, under the repository's "worktrees", in
        // a ".git" file.
        const std::string pointer = joinPath(path, ".git");
        const auto status = platform::itemStatus(pointer);
        // The ".git" of an ordinary repository is a folder, so a main checkout is refused here.
        // The pointer is parsed last, once it is known to exist and to be neither a folder nor a
        // link.
        if (finding.kind != FindingKind::worktree || !status || status->isDirectory ||
            status->isSymlink || !worktreeGitDir(pointer))
            return path + " is not a linked git work tree";
        return actionProblem(finding,
                             CleanupAction::command(ToolCommand::gitWorktreeRemove, false));
    }
    if (id == "project-artifacts") {
        if (finding.kind != FindingKind::projectArtifact ||
            !ProjectScanner::recognise(path, ArtifactRule::defaults()))
            return path + " is not a folder of dependencies or build output that the project "
                          "rules recognise";
        return actionProblem(finding, CleanupAction::delete_());
    }
    return catalogProblem(finding, path, home);
}

} // namespace sorvane
