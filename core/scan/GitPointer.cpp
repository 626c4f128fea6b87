/*
 * Reads ".git" pointer files. The parser works on text alone and touches no disk; the worktree
 * lookup reads the file, passes its contents on with the folder holding it, and filters the
 * answer.
 */
#include "scan/GitPointer.h"

#include "model/Text.h"
#include "platform/FileAttributes.h"
#include "platform/Paths.h"
#include "platform/UTF8.h"

namespace sorvane {

std::optional<std::string> parseGitPointer(std::string_view contents, std::string_view folder) {
    if (!isValidUTF8(contents))
        return std::nullopt;
    constexpr std::string_view prefix = "gitdir:";
    const std::vector<std::string> lines = nonEmptyLines(contents);
    if (lines.empty() || !lines.front().starts_with(prefix))
        return std::nullopt;
    // With folder "/w/a", the value "../.git/modules/a" becomes "/w/.git/modules/a". An absolute
    // value is returned as written, without being standardized.
    const std::string value = trimmedSpaces(std::string_view(lines.front()).substr(prefix.size()));
    if (!value.empty() && value.front() == '/')
        return std::string(value);
    return standardizePath(joinPath(folder, value));
}

std::optional<std::string> worktreeGitDir(const std::string& gitFilePath) {
    const std::optional<std::string> contents = platform::readSmallFile(gitFilePath);
    if (!contents)
        return std::nullopt;
    std::optional<std::string> gitDir = parseGitPointer(*contents, parentPath(gitFilePath));
    // Submodules use the same pointer format, so the path is what tells the two apart.
    if (!gitDir || gitDir->find("/worktrees/") == std::string::npos)
        return std::nullopt;
    return gitDir;
}

} // namespace sorvane
