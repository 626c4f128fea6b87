/*
 * Finds the git repository that holds a project folder and reports its branch, last commit and
 * newest git activity. The folder overload walks upward until it meets a ".git" entry and hands
 * the root and git folder to the second overload, which goes through the shared cache to a single
 * reading. That reading combines two sources: the opened repository for the commit, and plain
 * files in the git folder for the rest. Each part can be absent on its own, so a repository that
 * cannot be opened may still give a branch and a date.
 */
#include "scan/GitActivityReader.h"

#include "platform/FileAttributes.h"
#include "platform/Paths.h"
#include "platform/UTF8.h"
#include "scan/GitPointer.h"
#include "tools/ToolRunner.h"

namespace sorvane {

namespace {

// Trims ASCII whitespace at both ends without copying. The result points into the caller's text,
// so it must not outlive it.
std::string_view trimWhitespace(std::string_view text) {
    constexpr std::string_view space = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    // The last kept position is inclusive, hence the + 1: for " ab\n" first is 1 and last is 2,
    // giving length 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

void readLastCommit(platform::GitRepositories& repositories, const std::string& root,
                    RepoActivity& activity) {
    const auto opened = repositories.open(root);
    const auto* repository = std::get_if<std::shared_ptr<platform::GitRepository>>(&opened);
    if (!repository)
        return; // unreadable: no commit known
    const std::optional<platform::GitCommit> commit = (*repository)->headCommit();
    if (!commit)
        return;
    // The committer's time is used, not the author's, so a rebased or amended commit counts from
    // when it was rewritten.
    activity.lastCommitDate = dateFromUnix(commit->committerSeconds);
    // As a tool's output would be read: repaired, trimmed, and nothing when empty.
    if (std::string subject = toolOutputText(commit->subject); !subject.empty())
        activity.lastCommitSubject = std::move(subject);
}

} // namespace

GitActivityReader::GitActivityReader(platform::GitRepositories& repositories,
                                     const std::string& home)
    : repositories_(repositories)
    , home_(standardizePath(home)) {}

std::optional<RepoActivity> GitActivityReader::activity(const std::string& folder,
                                                        std::stop_token stop) {
    // Brought to the same form as home_, which the constructor standardized, so that the isInside
    // test compares like with like.
    std::string current = standardizePath(folder);
    // The home folder itself is never searched: a ".git" there would claim every project.
    while (isInside(current, home_)) {
        const std::string dotGit = joinPath(current, ".git");
        // Only a missing entry lets the search go on upward. Anything else that is not a folder is
        // read as a pointer file, and if that fails the search ends here, so the project is not
        // credited to an outer repository.
        switch (platform::entryType(dotGit)) {
        case platform::EntryType::directory:
            return activity(current, dotGit, std::move(stop));
        case platform::EntryType::missing:
            current = parentPath(current);
            continue;
        default: {
            const std::optional<std::string> contents = platform::readSmallFile(dotGit);
            const std::optional<std::string> gitDir =
                contents ? parseGitPointer(*contents, current) : std::nullopt;
            if (!gitDir)
                return std::nullopt;
            return activity(current, *gitDir, std::move(stop));
        }
        }
    }
    return std::nullopt;
}

// The cache key is the root alone: a later call with the same root gets the remembered answer
// whatever gitDir it passes, so callers must pair a root with one git folder.
RepoActivity GitActivityReader::activity(const std::string& root, const std::string& gitDir,
                                         std::stop_token stop) {
    // The first caller for a repository reads it; callers that come meanwhile wait for
    // that answer instead of reading the repository again. A cancelled reading left the
    // commit unknown: that is not remembered as the answer.
    return cache_.get(
        root, [&] { return read(root, gitDir, stop); },
        [&stop](const RepoActivity&) { return !stop.stop_requested(); });
}

RepoActivity GitActivityReader::read(const std::string& root, const std::string& gitDir,
                                     const std::stop_token& stop) {
    RepoActivity activity{root, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // A stop skips the commit but not the small file reads below.
    if (!stop.stop_requested())
        readLastCommit(repositories_, root, activity);

    if (const auto head = platform::readSmallFile(joinPath(gitDir, "HEAD"));
        head && isValidUTF8(*head)) {
        constexpr std::string_view prefix = "ref: refs/heads/";
        const std::string_view text = trimWhitespace(*head);
        // A detached HEAD holds a commit id and leaves the branch unset. "ref:
        // refs/heads/feature/x" gives "feature/x", slashes included.
        if (text.substr(0, prefix.size()) == prefix)
            activity.branch = std::string(text.substr(prefix.size()));
    }

    // Keeps the later of the two times; a file without a readable time is passed over.
    for (const char* name : {"index", "logs/HEAD"})
        if (const auto modified = platform::modificationTime(joinPath(gitDir, name));
            modified && (!activity.gitActivityDate || *modified > *activity.gitActivityDate))
            activity.gitActivityDate = modified;

    return activity;
}

} // namespace sorvane
