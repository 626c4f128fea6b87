#pragma once

// A ".git" file stands in for the ".git" folder of a linked worktree or a submodule and
// names the real git folder in its first line: "gitdir: <path>".

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The git folder named by the first non-empty line of `contents` (lines end at any
// newline character, Unicode ones included), trimmed of spaces and tabs; a relative
// path is resolved lexically against `folder`, the folder holding the file. Nothing when
// the text is not UTF-8 or its first line does not begin with "gitdir:".
std::optional<std::string> parseGitPointer(std::string_view contents, std::string_view folder);

// The git folder of a linked worktree named by the ".git" file at `gitFilePath`: only a
// folder whose path contains "/worktrees/" counts (a submodule's lies under "modules").
std::optional<std::string> worktreeGitDir(const std::string& gitFilePath);

} // namespace sorvane
