#pragma once

// The scan's questions to git, answered in-process with libgit2: HEAD's last commit,
// whether HEAD tracks a path, how many changes a work tree has and how far a branch is
// ahead of its upstream. Reading only: no program that a repository or its
// configuration names is started (libgit2 runs no filter driver, hook or monitor), no
// missing object is fetched, no lock is taken and nothing is written. Files that git
// reads at fixed places are checked before libgit2 opens them (a FIFO, a device or an
// oversized file there refuses the repository), and a FifoWatch releases a read that
// waits on a FIFO elsewhere (a ".gitignore" in the work tree).

#include "platform/FifoWatch.h"
#include "platform/OnceCache.h"

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

struct git_repository;
struct git_tree;
struct git_worktree;

namespace sorvane::platform {

// Why a question got no answer: a phrase such as "the repository has no commits yet".
struct GitFailure {
    std::string reason;
    friend bool operator==(const GitFailure&, const GitFailure&) = default;
};

template <class T> using GitAnswer = std::variant<T, GitFailure>;

struct GitCommit {
    std::int64_t committerSeconds = 0; // since 1970
    std::string subject;               // the first paragraph of the message on one line
    friend bool operator==(const GitCommit&, const GitCommit&) = default;
};

class GitRepository;

// The repositories one scan reads, each opened once and shared by its questions. Holds
// libgit2's initialisation while it lives. Safe to use from several threads.
class GitRepositories {
public:
    GitRepositories();
    ~GitRepositories();

    GitRepositories(const GitRepositories&) = delete;
    GitRepositories& operator=(const GitRepositories&) = delete;

    // The repository whose work tree is the folder `workTree` (which holds ".git").
    GitAnswer<std::shared_ptr<GitRepository>> open(const std::string& workTree);

private:
    using Opened = GitAnswer<std::shared_ptr<GitRepository>>;
    FifoWatch watch_;
    std::optional<GitFailure> globalFiles_; // what is wrong with the user's git settings
    OnceCache<std::string, Opened> opened_; // by work tree
};

class GitRepository {
public:
    ~GitRepository();
    GitRepository(const GitRepository&) = delete;
    GitRepository& operator=(const GitRepository&) = delete;

    // What `git log -1 --format=%ct%x1f%s` prints: HEAD's committer time and subject (in
    // UTF-8, as git re-encodes it). Nothing where git fails (no commit yet, a missing or
    // broken object).
    std::optional<GitCommit> headCommit();

    // What `git ls-tree HEAD -- PATH` tells: whether HEAD's tree holds `path`, relative to
    // the root of the work tree (a folder is tracked when any file inside it is).
    GitAnswer<bool> tracks(const std::string& path);

    // The number of lines `git status --porcelain` prints: staged and unstaged changes,
    // and untracked entries that are not ignored (an untracked folder is one line).
    GitAnswer<std::int64_t> changeCount();

    // What `git rev-list --count @{upstream}..HEAD` prints: the commits of HEAD's branch
    // that its upstream lacks. A failure where git fails: a detached HEAD, no upstream,
    // an upstream never fetched.
    GitAnswer<std::int64_t> commitsAheadOfUpstream();

    // For a linked work tree, what `git worktree remove` would first refuse for: a lock
    // ("it is locked: REASON") or a work tree with submodules; nothing when it may go. A
    // failure when this is not a linked work tree.
    GitAnswer<std::optional<std::string>> worktreeRemovalBlock();

    // Once the linked work tree's own folder is gone, removes what the main repository
    // keeps of it (its folder under ".git/worktrees"), as `git worktree prune` does for
    // it alone. The one call here that writes; needs worktreeRemovalBlock() first.
    std::optional<GitFailure> pruneRemovedWorktree();

    // The real path of the work tree, without a trailing "/".
    const std::string& workTree() const { return workTree_; }

private:
    friend class GitRepositories;
    GitRepository(git_repository* repository, std::string workTree, FifoWatch& watch);
    // libgit2's last error as a phrase, or `fallback`; a released FIFO says so instead.
    std::string failure(const std::string& released, const char* fallback) const;

    git_repository* repository_;
    std::string workTree_;
    FifoWatch& watch_;
    std::mutex mutex_; // one question at a time: a libgit2 repository is not shared freely
    std::optional<GitAnswer<git_tree*>> headTree_;
    git_worktree* worktree_ = nullptr; // opened from inside, while the folder still exists
};

// The first folder from `folder`'s real location upward that holds a ".git" entry, as
// git looks for its repository; nothing when there is none up to the root.
std::optional<std::string> enclosingWorkTree(const std::string& folder);

} // namespace sorvane::platform
