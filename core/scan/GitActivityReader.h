#pragma once

#include "platform/Date.h"
#include "platform/GitRepository.h"
#include "platform/OnceCache.h"

#include <optional>
#include <stop_token>
#include <string>

namespace sorvane {

// What was read about one git repository.
struct RepoActivity {
    std::string root;
    std::optional<std::string> branch;
    std::optional<Date> lastCommitDate;
    std::optional<std::string> lastCommitSubject;
    std::optional<Date> gitActivityDate; // newest of the index and the HEAD reflog

    friend bool operator==(const RepoActivity&, const RepoActivity&) = default;
};

// Reads the repositories that hold project folders, each once: the repository is asked
// for the last commit only, while the branch and the latest git activity come from its
// files. Safe to call from several threads; the cache lock is never held while a
// repository is read, and callers asking for a repository being read wait for that
// reading.
class GitActivityReader {
public:
    // `home` is standardized; repositories are searched below it only.
    GitActivityReader(platform::GitRepositories& repositories, const std::string& home);

    // The repository that holds `folder`: the nearest ".git" folder or pointer file
    // searching upward, stopping before the home folder. Nothing outside the home folder,
    // or when a ".git" file cannot be read.
    std::optional<RepoActivity> activity(const std::string& folder, std::stop_token stop = {});

    // The repository at `root` whose git folder is `gitDir` (a worktree's own git folder
    // gives the worktree's branch, index and reflog).
    RepoActivity activity(const std::string& root, const std::string& gitDir,
                          std::stop_token stop = {});

private:
    RepoActivity read(const std::string& root, const std::string& gitDir,
                      const std::stop_token& stop);

    platform::GitRepositories& repositories_;
    std::string home_;
    platform::OnceCache<std::string, RepoActivity> cache_; // by root, read or being read
};

} // namespace sorvane
