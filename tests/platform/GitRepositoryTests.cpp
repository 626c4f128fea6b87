/*
 * Compares what GitRepositories and GitRepository say about a work tree with what the git command
 * line says about the same folder, and checks that reading runs no program, writes nothing and
 * does not hang. The helpers committed and withUpstream build real repositories in a temporary
 * folder. Cli asks git and gives its answers the shape of the in-process ones, and value turns a
 * GitAnswer into an optional so that the two can be compared. Tests that ask a repository
 * questions first point HOME at an empty folder and keep it there until the last answer.
 */
#include "platform/GitRepository.h"

#include "model/Text.h"
#include "scan/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;
using platform::GitAnswer;
using platform::GitCommit;
using platform::GitFailure;
using platform::GitRepositories;
using platform::GitRepository;

namespace {

constexpr std::int64_t T1 = 1'600'000'000;
constexpr std::int64_t T2 = 1'650'000'000;

// HOME for one test, so that libgit2 and the git command line read the same (empty)
// user settings.
class ScopedHome {
public:
    // Construct it after the TempDir: it is then destroyed first, and HOME is back in place before
    // the folder goes. It also has to precede the opening of a repository, since it acts through
    // the process environment.
    explicit ScopedHome(const fs::path& home) {
        if (const char* old = std::getenv("HOME"))
            old_ = old;
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() { ::setenv("HOME", old_.c_str(), 1); }

private:
    std::string old_;
};

// What the git command line answers, in the form of the in-process answers.
struct Cli {
    fs::path home;
    // Runs git in the folder with HOME set to the test's own and the system-wide configuration
    // switched off, so settings of the machine cannot alter the answer that serves as the
    // reference.
    ProcessOutput run(const fs::path& folder, std::vector<std::string> arguments) const {
        std::vector<std::string> command{gitExecutable(), "-C", folder.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProcess(command, {{"HOME", home.string()}, {"GIT_CONFIG_NOSYSTEM", "1"}});
    }
    // The format puts the byte 0x1f between commit time and subject, since a subject may hold
    // spaces or punctuation: 1650000000, 0x1f, Second becomes {1650000000, "Second"}. On an unborn
    // branch git log fails, and the result is nullopt.
    std::optional<GitCommit> headCommit(const fs::path& folder) const {
        const ProcessOutput out =
            run(folder, {"log", "-1", "--format=%ct%x1f%s", "--no-show-signature"});
        const std::string text = trimmed(out.out);
        if (out.status != 0 || text.empty())
            return std::nullopt;
        const auto separator = text.find('\x1f');
        return GitCommit{std::stoll(text.substr(0, separator)),
                         separator == std::string::npos ? "" : text.substr(separator + 1)};
    }
    // Tracked here means present in the tree of HEAD, not just in the index. A path that is not
    // there prints nothing with status 0 and gives false; without a HEAD commit git fails and the
    // result is nullopt.
    std::optional<bool> tracks(const fs::path& folder, const std::string& path) const {
        const ProcessOutput out = run(folder, {"ls-tree", "--name-only", "HEAD", "--", path});
        if (out.status != 0)
            return std::nullopt;
        return !trimmed(out.out).empty();
    }
    // Counts the lines of the short status, where a file that is both staged and changed again
    // takes one line, and so does a staged rename.
    std::optional<std::int64_t> changeCount(const fs::path& folder) const {
        const ProcessOutput out = run(folder, {"status", "--porcelain"});
        if (out.status != 0)
            return std::nullopt;
        return static_cast<std::int64_t>(nonEmptyLines(out.out).size());
    }
    // Without an upstream that resolves, git fails and the result is nullopt, which is not the
    // same as 0 for a branch that is even.
    std::optional<std::int64_t> ahead(const fs::path& folder) const {
        const ProcessOutput out = run(folder, {"rev-list", "--count", "@{upstream}..HEAD"});
        if (out.status != 0)
            return std::nullopt;
        return std::stoll(trimmed(out.out));
    }
};

// Drops the reason of a failure, because Cli too gives just nullopt when git fails.
template <class T> std::optional<T> value(const GitAnswer<T>& answer) {
    if (const T* found = std::get_if<T>(&answer))
        return *found;
    return std::nullopt;
}

// A repository with two commits on "main": src/a.txt and a committed dist/, then
// src/b.txt; node_modules/ and *.log are ignored.
fs::path committed(const fs::path& repo) {
    git(repo, {"init", "-q"});
    writeFile(repo / ".gitignore", "node_modules/\n*.log\n");
    writeFile(repo / "src/a.txt", "a\n");
    writeFile(repo / "dist/app.js", "built\n");
    git(repo, {"add", "."});
    // The subject in git is the whole first paragraph joined to one line, so this message tests
    // the joining and the double space. It is compared in the detached case, where HEAD is this
    // commit.
    git(repo, {"commit", "-q", "-m", "First  commit\nwrapped subject\n\nbody"}, T1);
    writeFile(repo / "src/b.txt", "b\n");
    git(repo, {"add", "."});
    git(repo, {"commit", "-q", "-m", "Second"}, T2);
    return repo;
}

// `committed` with a bare clone as its upstream, "main" tracking "origin/main".
fs::path withUpstream(const fs::path& base) {
    const fs::path repo = committed(base / "repo");
    git(base, {"clone", "-q", "--bare", repo.string(), (base / "origin.git").string()});
    git(repo, {"remote", "add", "origin", (base / "origin.git").string()});
    // The fetch has to come first: it creates refs/remotes/origin/main, without which
    // --set-upstream-to has nothing to name.
    git(repo, {"fetch", "-q", "origin"});
    git(repo, {"branch", "-q", "--set-upstream-to=origin/main"});
    return repo;
}

} // namespace

// Every question, in every state of this table, gets the answer the git command line
// gives: the same commit, the same tracking, as many changes and the same count ahead; a
// question git cannot answer is a failure here too.
TEST(GitRepository, AnswersAsTheGitCommandLineDoes) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make; // gives the work tree to ask
    };
    const std::vector<Case> cases{
        {"fresh", [](const fs::path& b) { return committed(b / "repo"); }},
        {"dirty",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             writeFile(r / "src/a.txt", "changed\n");
             writeFile(r / "src/b.txt", "staged\n");
             git(r, {"add", "src/b.txt"});
             // b.txt is now staged and changed again, yet it is one line; with a.txt and the
             // deleted dist/app.js the count is 3.
             writeFile(r / "src/b.txt", "staged, then changed\n");
             fs::remove(r / "dist/app.js");
             return r;
         }},
        {"a staged rename",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             git(r, {"mv", "src/a.txt", "src/renamed.txt"});
             return r;
         }},
        {"untracked only",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             writeFile(r / "notes.txt", "n");
             // By default git shows a folder with nothing tracked in it as one entry, so new/
             // counts once for its two files and the total with notes.txt is 2.
             writeFile(r / "new/deep/file.txt", "n");
             writeFile(r / "new/other.txt", "n");
             return r;
         }},
        {"ignored only",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             writeFile(r / "node_modules/pkg/index.js", "m");
             writeFile(r / "debug.log", "l");
             // A folder whose content is all ignored is no change either, so the count stays 0.
             writeFile(r / "logs/only.log", "l");
             return r;
         }},
        {"untracked files hidden by the repository's settings",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             git(r, {"config", "status.showUntrackedFiles", "no"});
             writeFile(r / "notes.txt", "n");
             return r;
         }},
        {"every untracked file listed by the repository's settings",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             git(r, {"config", "status.showUntrackedFiles", "all"});
             writeFile(r / "new/deep/file.txt", "n");
             writeFile(r / "new/other.txt", "n");
             return r;
         }},
        {"detached HEAD",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             git(r, {"checkout", "-q", "--detach", "HEAD~1"});
             return r;
         }},
        {"unborn branch",
         [](const fs::path& b) {
             git(b / "repo", {"init", "-q"});
             // The file is staged but there is no commit: one change is counted, while the
             // questions that need HEAD have no answer.
             writeFile(b / "repo/src/a.txt", "a");
             git(b / "repo", {"add", "."});
             return b / "repo";
         }},
        {"no upstream", [](const fs::path& b) { return committed(b / "repo"); }},
        {"even with its upstream", withUpstream},
        {"ahead of upstream",
         [](const fs::path& b) {
             const fs::path r = withUpstream(b);
             git(r, {"commit", "-q", "--allow-empty", "-m", "one"});
             git(r, {"commit", "-q", "--allow-empty", "-m", "two"});
             return r;
         }},
        {"an upstream never fetched",
         [](const fs::path& b) {
             const fs::path r = withUpstream(b);
             // The branch still names its upstream, but the ref behind it is gone, so the count
             // ahead is unanswered and not 0.
             git(r, {"update-ref", "-d", "refs/remotes/origin/main"});
             return r;
         }},
        {"linked worktree",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             git(r, {"worktree", "add", "-q", "-b", "feature", (b / "wt").string()});
             writeFile(b / "wt/src/a.txt", "changed in the worktree\n");
             // The commit exists only on feature and has its own time, so an answer taken from the
             // main work tree's HEAD would differ. Being empty, it leaves the edit to a.txt
             // uncommitted.
             git(b / "wt", {"commit", "-q", "--allow-empty", "-m", "Worktree work"}, T2 + 5);
             return b / "wt";
         }},
        {"submodule",
         [](const fs::path& b) {
             const fs::path library = committed(b / "library");
             const fs::path r = committed(b / "repo");
             // git refuses file transport in submodules by default; the option allows it for this
             // one command.
             git(r, {"-c", "protocol.file.allow=always", "submodule", "add", "-q",
                     library.string(), "vendor/library"});
             git(r, {"commit", "-q", "-m", "Add the library"}, T2 + 9);
             // In the outer repository the edit shows as one change, the path vendor/library.
             writeFile(r / "vendor/library/src/a.txt", "changed inside the submodule\n");
             return r;
         }},
        {"a .git file pointing elsewhere",
         [](const fs::path& b) {
             const fs::path r = committed(b / "repo");
             fs::rename(r / ".git", b / "elsewhere.git");
             writeFile(r / ".git", "gitdir: " + (b / "elsewhere.git").string() + "\n");
             writeFile(r / "src/a.txt", "changed\n");
             return r;
         }},
        {"packed and loose refs",
         [](const fs::path& b) {
             const fs::path r = withUpstream(b);
             // Packing moves the refs into one file; the commit after it writes a loose main that
             // must win over the packed one. The packed origin/main still serves as upstream, so
             // the count ahead is 1.
             git(r, {"pack-refs", "--all"});
             git(r, {"commit", "-q", "--allow-empty", "-m", "Loose again"}, T2 + 20);
             return r;
         }},
        {"shallow clone",
         [](const fs::path& b) {
             const fs::path origin = committed(b / "origin");
             git(b, {"clone", "-q", "--depth", "1", "file://" + origin.string(),
                     (b / "repo").string()});
             return b / "repo";
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const ScopedHome home(dir / "home");
        const fs::path folder = c.make(dir.path());
        const Cli cli{dir / "home"};
        GitRepositories repositories;
        const auto opened = repositories.open(folder.string());
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GitRepository>>(opened))
            << std::get<GitFailure>(opened).reason;
        GitRepository& repository = *std::get<std::shared_ptr<GitRepository>>(opened);
        EXPECT_EQ(repository.workTree(), fs::canonical(folder).string());

        EXPECT_EQ(repository.headCommit(), cli.headCommit(folder));
        for (const char* path : {"src", "src/a.txt", "dist", "node_modules", "missing", "vendor"})
            EXPECT_EQ(value(repository.tracks(path)), cli.tracks(folder, path)) << path;
        EXPECT_EQ(value(repository.changeCount()), cli.changeCount(folder));
        EXPECT_EQ(value(repository.commitsAheadOfUpstream()), cli.ahead(folder));
    }
}

TEST(GitRepository, EnclosingWorkTreeLooksFromTheRealLocationUpward) {
    TempDir dir;
    git(dir / "repo", {"init", "-q"});
    fs::create_directories(dir / "repo/deep/er");
    fs::create_directories(dir / "loose/x");
    fs::create_directory_symlink(dir / "repo/deep", dir / "link");
    const std::string repo = fs::canonical(dir / "repo").string();
    EXPECT_EQ(platform::enclosingWorkTree((dir / "repo/deep/er").string()), repo);
    // The link resolves to repo/deep/er. Walking up the path as written would pass link and dir
    // and miss the repository.
    EXPECT_EQ(platform::enclosingWorkTree((dir / "link/er").string()), repo);
    EXPECT_EQ(platform::enclosingWorkTree((dir / "loose/x").string()), std::nullopt);
    EXPECT_EQ(platform::enclosingWorkTree((dir / "not-there").string()), std::nullopt);
}

// What a repository's files name is never started, a missing object is never fetched,
// and nothing in the repository changes: reading is all that happens.
TEST(GitRepository, ReadsWithoutRunningFetchingOrWriting) {
    TempDir dir;
    const ScopedHome home(dir / "home");
    const fs::path repo = committed(dir / "repo");
    const fs::path marker = dir / "ran";
    // The settings below that name a program name this one; it leaves the marker file behind, so
    // one check at the end covers them.
    const std::string program = "sh -c 'touch " + marker.string() + "'";
    // A clean filter for every file, a monitor, hooks, and a promisor remote whose fetch
    // would run programs of its own.
    writeFile(repo / ".gitattributes", "* filter=x\n");
    git(repo, {"config", "filter.x.clean", program});
    git(repo, {"config", "filter.x.required", "true"});
    git(repo, {"config", "core.fsmonitor", program});
    git(repo, {"config", "core.sshCommand", program});
    git(repo, {"config", "core.repositoryformatversion", "1"});
    git(repo, {"config", "extensions.partialClone", "origin"});
    git(repo, {"config", "remote.origin.url", "ssh://example.invalid/repo.git"});
    git(repo, {"config", "remote.origin.promisor", "true"});
    git(repo, {"config", "remote.origin.uploadpack", program});
    writeExecutable(repo / ".git/hooks/post-index-change", "touch '" + marker.string() + "'\n");
    writeFile(repo / "src/a.txt", "changed, so its content is hashed\n");
    // The content is the same, but the time no longer fits the index, so the file has to be read
    // to learn that it is unchanged; it is not part of the count of 2 below.
    test::setModificationTime(repo / "src/b.txt", dateFromUnix(T1)); // and this one's too
    // Both snapshots are taken after the setup and before the first open. A status that refreshed
    // the index, as the command line may do, would change the time kept here.
    const std::string config = readFile(repo / ".git/config");
    const auto index = fs::last_write_time(repo / ".git/index");

    {
        GitRepositories repositories;
        const auto opened = repositories.open(repo.string());
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GitRepository>>(opened))
            << std::get<GitFailure>(opened).reason;
        GitRepository& repository = *std::get<std::shared_ptr<GitRepository>>(opened);
        EXPECT_EQ(value(repository.changeCount()), 2) << "a.txt and .gitattributes";
        ASSERT_TRUE(repository.headCommit());
    }
    // The HEAD commit goes missing, as in a partial clone that never had it.
    const std::string head = trimmed(git(repo, {"rev-parse", "HEAD"}));
    // A loose object lies in a folder named after the first two hex digits of its id, the rest
    // being the file name. The commit was just made and not packed, so removing that file removes
    // the object.
    fs::remove(repo / ".git/objects" / head.substr(0, 2) / head.substr(2));
    {
        // A new GitRepositories, so that an object read before cannot be served from memory.
        GitRepositories repositories;
        const auto opened = repositories.open(repo.string());
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GitRepository>>(opened));
        GitRepository& repository = *std::get<std::shared_ptr<GitRepository>>(opened);
        EXPECT_EQ(repository.headCommit(), std::nullopt);
        // A failure and not false: without the commit there is no telling whether src is tracked.
        EXPECT_TRUE(std::holds_alternative<GitFailure>(repository.tracks("src")));
    }
    EXPECT_FALSE(fs::exists(marker)) << "a program the repository names ran";
    EXPECT_EQ(readFile(repo / ".git/config"), config) << "the configuration was written";
    EXPECT_EQ(fs::last_write_time(repo / ".git/index"), index) << "the index was written";
    EXPECT_FALSE(fs::exists(repo / ".git/index.lock"));
}

// A FIFO where git expects a file refuses the repository at once when it is one of the
// files git reads at fixed places, and is let go of within moments anywhere else.
TEST(GitRepository, AFifoNeverHoldsTheReader) {
    struct Case {
        const char* name;
        const char* fifo; // inside the work tree
        bool refused;     // when opening, rather than on the question that meets it
    };
    // The first four are checked when opening. The other two are met while answering: the ignore
    // file by changeCount, which walks into src, and the object by headCommit.
    for (const Case& c : {Case{"HEAD", ".git/HEAD", true}, Case{"config", ".git/config", true},
                          Case{"the index", ".git/index", true},
                          Case{"the branch", ".git/refs/heads/main", true},
                          Case{"an ignore file", "src/.gitignore", false},
                          Case{"a loose object", "", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const ScopedHome home(dir / "home");
        const fs::path repo = committed(dir / "repo");
        fs::path fifo = repo / c.fifo;
        if (std::string(c.fifo).empty()) {
            const std::string head = trimmed(git(repo, {"rev-parse", "HEAD"}));
            fifo = repo / ".git/objects" / head.substr(0, 2) / head.substr(2);
        }
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        const auto start = std::chrono::steady_clock::now();
        GitRepositories repositories;
        const auto opened = repositories.open(repo.string());
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<GitFailure>(opened));
            EXPECT_EQ(std::get<GitFailure>(opened).reason,
                      fifo.string() + " is not a regular file");
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<GitRepository>>(opened))
            << std::get<GitFailure>(opened).reason;
        GitRepository& repository = *std::get<std::shared_ptr<GitRepository>>(opened);
        if (std::string(c.fifo).empty()) {
            EXPECT_EQ(repository.headCommit(), std::nullopt);
        } else {
            const auto changes = repository.changeCount();
            ASSERT_TRUE(std::holds_alternative<GitFailure>(changes));
            EXPECT_EQ(std::get<GitFailure>(changes).reason, fifo.string() + " is a FIFO");
        }
        // Opening a FIFO to read normally waits for a writer, and none exists here, so a reader
        // that was not released would not get this far.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
            << "released, not left waiting";
    }
}
