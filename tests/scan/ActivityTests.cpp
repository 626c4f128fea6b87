/*
 * Checks how the last activity date of a project folder is decided and where its git part comes
 * from. The resolver tests build folders with chosen modification times and expect the newest of
 * manifest, folder, commit and git activity to win, with ties settled in that order. The reader
 * tests build real repositories with the git command and compare the RepoActivity read from them,
 * the same type that the resolver takes as its second argument. Both classes remember answers, so
 * a test that wants to see changed files makes a new object. Modification times are set after the
 * writes and git commands that would otherwise overwrite them.
 */
#include "scan/ActivityResolver.h"
#include "scan/GitActivityReader.h"

#include "model/Text.h"
#include "platform/FileAttributes.h"
#include "scan/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

Date at(std::int64_t seconds) {
    return dateFromUnix(seconds);
}

// The times ascend, so a higher digit is newer. They are whole seconds, the precision git stores
// for commits, so a commit date and a file time built from the same constant compare equal.
constexpr std::int64_t T0 = 1'500'000'000;
constexpr std::int64_t T1 = 1'600'000'000;
constexpr std::int64_t T2 = 1'650'000'000;
constexpr std::int64_t T3 = 1'700'000'000;

} // namespace

// MARK: manifests

TEST(ActivityResolver, NewestManifestTakesTheNewestCandidateAndTheEarlierOnATie) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int64_t>> files;
        // Absent when none of the case's files counts as a manifest.
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"newest wins", {{"package.json", T0}, {"Cargo.lock", T2}}, "Cargo.lock"},
        {"tie: earlier candidate", {{"yarn.lock", T1}, {"package.json", T1}}, "package.json"},
        {"tie: fixed name before suffix match",
         {{"App.csproj", T1}, {"package.json", T1}},
         "package.json"},
        {"newer suffix match", {{"App.csproj", T2}, {"package.json", T1}}, "App.csproj"},
        {"nested candidate",
         {{"ProjectSettings/ProjectVersion.txt", T2}, {"go.mod", T1}},
         "ProjectSettings/ProjectVersion.txt"},
        {"every suffix", {{"a.fsproj", T0}, {"b.sln", T1}, {"c.cabal", T2}}, "c.cabal"},
        {"other files do not count",
         {{"README.md", T3}, {"Directory.Packages.props", T1}},
         "Directory.Packages.props"},
        {"nothing", {{"main.c", T3}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, otherwise files of earlier cases would stay behind as
        // candidates.
        TempDir dir;
        for (const auto& [name, time] : c.files) {
            touch(dir / name);
            // A newly touched file carries the current time, which is later than all four
            // constants, so the time has to be set after the touch.
            setModificationTime(dir / name, at(time));
        }
        const auto found = ActivityResolver::newestManifest(dir.path().string());
        // Only the name is compared here, which lets an absent result match an absent expectation.
        // The date is checked below against the entry that won.
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.expected) << c.name;
        for (const auto& [name, time] : c.files) {
            if (found && name == found->name) {
                EXPECT_EQ(found->date, at(time)) << c.name;
            }
        }
    }
    // A folder that does not exist gives an absent result, not an exception.
    EXPECT_EQ(ActivityResolver::newestManifest("/nonexistent/folder"), std::nullopt);
}

TEST(ActivityResolver, ManifestLinksCountWithTheirOwnTime) {
    TempDir dir;
    touch(dir / "real/package.json");
    // The link's target gets the newest time in this test. A search that followed the link would
    // report package.json at T3.
    setModificationTime(dir / "real/package.json", at(T3));
    fs::create_directories(dir / "p");
    fs::create_symlink(dir / "real/package.json", dir / "p/package.json");
    setModificationTime(dir / "p/package.json", at(T0));
    touch(dir / "p/yarn.lock");
    setModificationTime(dir / "p/yarn.lock", at(T1));
    fs::create_symlink(dir / "nowhere", dir / "p/Cargo.lock"); // dangling, still an entry
    setModificationTime(dir / "p/Cargo.lock", at(T2));

    // The entries' own times are T0 for package.json, T1 for yarn.lock and T2 for Cargo.lock, so
    // the dangling link wins even though its target cannot be read.
    EXPECT_EQ(ActivityResolver::newestManifest((dir / "p").string()),
              (Manifest{at(T2), "Cargo.lock"}));
}

TEST(ActivityResolver, ManifestIsSearchedOncePerFolderEvenFromManyThreads) {
    TempDir dir;
    touch(dir / "a/package.json");
    setModificationTime(dir / "a/package.json", at(T1));
    fs::create_directories(dir / "empty");
    ActivityResolver resolver;
    const std::string a = (dir / "a").string(), empty = (dir / "empty").string();

    // Sized before the threads start, so each thread writes only its own element and the vector
    // never reallocates under them.
    std::vector<std::optional<Manifest>> seen(8);
    {
        // The jthread destructors join at the end of this scope, so every answer has been written
        // before the loop below reads it.
        std::vector<std::jthread> threads;
        // Odd indexes ask for the folder with a manifest and even ones for the empty folder, so
        // four threads compete for each answer.
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = resolver.manifest(i % 2 ? a : empty); });
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i % 2 ? std::optional(Manifest{at(T1), "package.json"}) : std::nullopt);

    // Later changes are not seen: the answers, absent ones included, are remembered.
    touch(dir / "a/Cargo.lock");
    // T2 is newer than the remembered T1, so a second search of this folder would change the
    // answer to Cargo.lock.
    setModificationTime(dir / "a/Cargo.lock", at(T2));
    touch(dir / "empty/go.mod");
    EXPECT_EQ(resolver.manifest(a), (Manifest{at(T1), "package.json"}));
    EXPECT_EQ(resolver.manifest(empty), std::nullopt);
    // The static function keeps no memory and sees the new file. This proves that the unchanged
    // answers above come from the resolver and not from a file that failed to count.
    EXPECT_EQ(ActivityResolver::newestManifest(a), (Manifest{at(T2), "Cargo.lock"}));
}

TEST(ActivityResolver, NewestManifestWithoutAListingStillFindsTheFixedNames) {
    // A folder that can be passed through but not listed: the suffix matches need the
    // listing, the fixed names do not. Read as "nobody", since root lists anything.
    TempDir dir;
    touch(dir / "p/package.json");
    touch(dir / "p/App.csproj");
    setModificationTime(dir / "p/package.json", at(T1));
    setModificationTime(dir / "p/App.csproj", at(T2));
    // The outer folder needs the execute bit for others too, because reaching "p" as another user
    // means passing through it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(dir / "p", fs::perms::owner_all | fs::perms::others_exec);
    const std::string folder = (dir / "p").string();
    // With the listing available the suffix match takes part, and App.csproj at T2 beats
    // package.json at T1.
    EXPECT_EQ(ActivityResolver::newestManifest(folder)->name, "App.csproj");

    // The user is changed in a child process because the test process must keep its own rights to
    // remove the folder afterwards.
    const auto [status, name] = test::runInChild([&] {
        test::dropToNobody();
        const auto found = ActivityResolver::newestManifest(folder);
        // The child hands back a single string, so the date check is folded into it: a wrong date
        // arrives as "(none)" and fails the name comparison below.
        return found && found->date == at(T1) ? found->name : std::string("(none)");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name, "package.json");
}

// MARK: resolving

TEST(ActivityResolver, NewestSignalWinsAndTiesFollowManifestFolderCommitGitActivity) {
    using S = ActivityContext::Source;
    struct Case {
        const char* name;
        // The order of these fields is also the order of precedence on a tie. An absent value
        // means that the project lacks that signal.
        std::optional<std::int64_t> manifest, folder, commit, gitActivity;
        S source;
        std::int64_t winner;
    };
    // Where several signals share the newest time, the leftmost of them is expected. In "commit
    // before git activity" manifest and folder are at T0 while commit and git activity are both at
    // T1, so the commit wins with T1.
    const std::vector<Case> cases{
        {"all equal: manifest", T1, T1, T1, T1, S::manifest, T1},
        {"folder before commit", std::nullopt, T1, T1, T1, S::folder, T1},
        {"commit before git activity", T0, T0, T1, T1, S::lastCommit, T1},
        {"newest git activity", T1, T0, T0, T2, S::gitActivity, T2},
        {"newest manifest", T3, T0, T2, T2, S::manifest, T3},
        {"newest folder", T0, T2, T1, std::nullopt, S::folder, T2},
        {"commit only beats older folder", std::nullopt, T0, T2, std::nullopt, S::lastCommit, T2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.manifest) {
            touch(dir / "package.json");
            setModificationTime(dir / "package.json", at(*c.manifest));
        }
        // Set after package.json is created, since adding an entry changes the folder's own
        // modification time. Every case must give a folder time, because the value is dereferenced
        // unchecked and an existing folder cannot lack one.
        setModificationTime(dir.path(), at(*c.folder));
        // Filled in by hand, so the case needs no repository on disk and the path only has to come
        // back unchanged.
        const RepoActivity repo{"/h/repo", "main",
                                c.commit ? std::optional(at(*c.commit)) : std::nullopt, "Subject",
                                c.gitActivity ? std::optional(at(*c.gitActivity)) : std::nullopt};
        ActivityResolver resolver;
        const auto [lastActivity, context] = resolver.resolve(dir.path().string(), repo);
        EXPECT_EQ(lastActivity, at(c.winner)) << c.name;
        EXPECT_EQ(context.source, c.source) << c.name;
        // The signals that lost are still reported in the context, so each one is compared
        // whichever source won.
        EXPECT_EQ(context.folderDate, at(*c.folder)) << c.name;
        EXPECT_EQ(context.manifestName,
                  c.manifest ? std::optional<std::string>("package.json") : std::nullopt)
            << c.name;
        EXPECT_EQ(context.repositoryPath, "/h/repo");
        EXPECT_EQ(context.branch, "main");
        EXPECT_EQ(context.lastCommitSubject, "Subject");
        EXPECT_EQ(context.lastCommitDate, repo.lastCommitDate);
        EXPECT_EQ(context.gitActivityDate, repo.gitActivityDate);
        EXPECT_EQ(context.finderMetadataDate, std::nullopt);
    }
}

TEST(ActivityResolver, WithoutAnySignalThereIsNoDateAndTheSourceIsFolder) {
    ActivityResolver resolver;
    // The missing folder yields neither a manifest nor a folder date, and no repository is passed,
    // so all four signals are absent.
    const auto [lastActivity, context] = resolver.resolve("/nonexistent/project", std::nullopt);
    EXPECT_EQ(lastActivity, std::nullopt);
    EXPECT_EQ(context, ActivityContext{}) << "every field absent, source folder";

    // A repository without commit or git activity adds no signal but still names itself.
    TempDir dir;
    setModificationTime(dir.path(), at(T1));
    const auto withRepo =
        resolver.resolve(dir.path().string(), RepoActivity{"/h/r", std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt});
    // With the repository's dates absent, the folder's T1 is the only signal left and therefore
    // wins.
    EXPECT_EQ(withRepo.lastActivity, at(T1));
    EXPECT_EQ(withRepo.context.source, ActivityContext::Source::folder);
    EXPECT_EQ(withRepo.context.repositoryPath, "/h/r");
}

TEST(ActivityResolver, FolderTimeCausedByCreatingDSStoreIsNoSignal) {
    TempDir dir;
    const fs::path project = dir / "p";
    touch(project / "package.json");
    setModificationTime(project / "package.json", at(T0));
    touch(project / ".DS_Store"); // bumps the folder's time to its own creation
    // Read before anything else touches the file, because the creation time is the reference point
    // for the offsets tried below.
    const platform::EntryTimes finder = platform::entryTimes((project / ".DS_Store").string());
    ASSERT_TRUE(finder.modified);

    ActivityResolver resolver;
    const auto resolved = resolver.resolve(project.string(), std::nullopt);
    EXPECT_EQ(resolved.context.finderMetadataDate, finder.modified);
    // Whether a creation time is available depends on the platform and the file system, so the
    // rest of the test runs only where there is one.
    if (!finder.created) {
        // Without creation times nothing can be told apart: the folder date stays.
        EXPECT_EQ(resolved.context.folderDate, platform::modificationTime(project.string()));
        return;
    }
    // The folder changed at practically the moment ".DS_Store" was created, so its date is dropped
    // and the much older package.json at T0 decides.
    EXPECT_EQ(resolved.context.folderDate, std::nullopt);
    EXPECT_EQ(resolved.lastActivity, at(T0));
    EXPECT_EQ(resolved.context.source, ActivityContext::Source::manifest);

    // Less than two seconds from the creation in either direction is Finder's doing.
    const Date created = *finder.created;
    struct Case {
        std::chrono::milliseconds offset;
        bool kept;
    };
    // The limit is exclusive: 1900 ms on either side drops the folder date, while exactly 2000 ms
    // keeps it. The case of 24 hours earlier shows that a folder time far before the creation also
    // counts as a real change.
    for (const Case& c : std::vector<Case>{
             {-1900ms, false}, {1900ms, false}, {-2000ms, true}, {2000ms, true}, {-24h, true}}) {
        setModificationTime(project, created + c.offset);
        // A new resolver for each offset, so that no answer remembered from an earlier one can
        // decide the result.
        ActivityResolver fresh;
        const auto r = fresh.resolve(project.string(), std::nullopt);
        EXPECT_EQ(r.context.folderDate.has_value(), c.kept) << c.offset.count();
        EXPECT_EQ(r.context.finderMetadataDate, finder.modified);
    }

    // The ".DS_Store" file's own time is shown but never wins.
    setModificationTime(project / ".DS_Store", at(T3));
    // The last case of the loop left the folder a day earlier. Moving it back to the creation time
    // takes the folder out of the contest again, which leaves T0 from package.json against T3 from
    // ".DS_Store".
    setModificationTime(project, created);
    ActivityResolver fresh;
    const auto r = fresh.resolve(project.string(), std::nullopt);
    EXPECT_EQ(r.context.finderMetadataDate, at(T3));
    EXPECT_EQ(r.lastActivity, at(T0));
}

// MARK: git repositories

TEST(GitActivityReader, ReadsCommitBranchAndGitActivityOncePerRepository) {
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path repo = home / "code/app";
    // The control character would break a reader that split git's output at it, and the dollar
    // sign and backquotes would be expanded if the text ever passed through a shell. The other
    // characters need intact UTF-8.
    const std::string subject = "Fix \x1f \u201Cquoted\u201D \u00FCn\u00EF $(echo no) `x`";
    touch(repo / "packages/web/package.json");
    git(repo, {"init", "-q"});
    git(repo, {"add", "."});
    git(repo, {"commit", "-q", "-m", subject}, T1);
    // Both files were just written by the commit and carry the current time. Distinct times make
    // it visible which one is used.
    setModificationTime(repo / ".git/index", at(T2));
    setModificationTime(repo / ".git/logs/HEAD", at(T3));

    platform::GitRepositories repositories;
    // Home is given with a trailing slash here and without one further down, so both spellings
    // have to work.
    GitActivityReader reader(repositories, home.string() + "/");
    // The git activity is the later of index at T2 and reflog at T3, while the commit date comes
    // from the commit itself.
    const RepoActivity expected{repo.string(), "main", at(T1), subject, at(T3)};
    EXPECT_EQ(reader.activity((repo / "packages/web").string()), expected);
    // Asked again, from the repository or below it, the first answer is given.
    git(repo, {"commit", "-q", "--allow-empty", "-m", "later"}, T2);
    EXPECT_EQ(reader.activity(repo.string()), expected);
    // Resolves to "packages/not-there", which does not exist. The path still lies below the
    // repository, so the remembered answer applies.
    EXPECT_EQ(reader.activity((repo / "packages/./web/../not-there").string()), expected);

    // The newest of index and HEAD reflog; each may be missing.
    fs::remove(repo / ".git/logs/HEAD");
    // The later commit may have rewritten the index, so its time is set again before it becomes
    // the only source.
    setModificationTime(repo / ".git/index", at(T2));
    // New objects are needed to see the second commit, since the first reader would repeat what it
    // remembers.
    platform::GitRepositories again;
    const auto fresh = GitActivityReader(again, home.string()).activity(repo.string());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->gitActivityDate, at(T2));
    EXPECT_EQ(fresh->lastCommitSubject, "later");
    // With the index gone as well as the reflog, no git activity date remains, yet the repository
    // is still found.
    fs::remove(repo / ".git/index");
    platform::GitRepositories third;
    EXPECT_EQ(GitActivityReader(third, home.string()).activity(repo.string())->gitActivityDate,
              std::nullopt);
}

TEST(GitActivityReader, SearchesUpToButNotIncludingHomeAndStopsAtABrokenPointer) {
    TempDir dir;
    const fs::path home = dir / "home";
    git(home, {"init", "-q"}); // a repository at home is never found
    // Neither this folder nor its parent holds a ".git", so the search climbs until it reaches
    // home and ends there without a result.
    fs::create_directories(home / "loose/project");
    git(dir / "outside", {"init", "-q"});
    git(home / "app", {"init", "-q"});
    // The length is passed explicitly because the text contains a NUL. Two bytes, the NUL and the
    // seven letters of "garbage" make 10; without the length the string would end after two.
    writeFile(home / "app/sub/.git", std::string("\xff\xfe\0garbage", 10));
    writeFile(home / "app/empty/.git", "");
    fs::create_directories(home / "app/fifo");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo((home / "app/fifo/.git").c_str(), 0600), 0); // must not block the search
    writeFile(home / "app/nowhere/.git", "gitdir: ../../missing/.git/worktrees/x\n");

    platform::GitRepositories repositories;
    GitActivityReader reader(repositories, home.string());
    // The folders below "app" lie inside a valid repository, but the unusable ".git" nearest to
    // them ends the search instead of passing it on to "app". The two outside folders fail because
    // they are not below home, although one of them is a repository.
    for (const fs::path& folder : {home / "loose/project", home, dir / "outside", dir / "outside/x",
                                   home / "app/sub/deeper", home / "app/empty", home / "app/fifo"})
        EXPECT_EQ(reader.activity(folder.string()), std::nullopt) << folder;
    // The folder asked about does not exist; climbing from its path still reaches "app".
    EXPECT_EQ(reader.activity((home / "app/deep").string())->root, (home / "app").string());

    // A pointer to a folder that is not there names a repository without readable state.
    const auto dangling = reader.activity((home / "app/nowhere").string());
    ASSERT_TRUE(dangling);
    EXPECT_EQ(dangling->root, (home / "app/nowhere").string());
    EXPECT_EQ(dangling->branch, std::nullopt);
    EXPECT_EQ(dangling->gitActivityDate, std::nullopt);
}

TEST(GitActivityReader, WorktreesDetachedHeadsAndSubmodulesReadTheirOwnGitFolder) {
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path main = home / "main", wt = home / "wt", library = dir / "library";
    touch(main / "README");
    git(main, {"init", "-q"});
    git(main, {"add", "README"});
    git(main, {"commit", "-q", "-m", "main work"}, T1);
    // In a linked worktree ".git" is a file pointing to a folder below the main repository's
    // ".git/worktrees", which holds that worktree's own HEAD, index and reflog.
    git(main, {"worktree", "add", "-q", "-b", "feature", wt.string()});
    touch(wt / "feature.txt");
    git(wt, {"add", "feature.txt"});
    git(wt, {"commit", "-q", "-m", "feature work"}, T2);
    touch(library / "lib.c");
    git(library, {"init", "-q"});
    git(library, {"add", "lib.c"});
    git(library, {"commit", "-q", "-m", "library"}, T0);
    git(main, {"submodule", "add", "-q", library.string(), "sub"});

    const fs::path wtGit = main / ".git/worktrees/wt";
    // These times come after all the git commands above, since those commands rewrite the same
    // files.
    setModificationTime(wtGit / "index", at(T2));
    setModificationTime(wtGit / "logs/HEAD", at(T1));
    setModificationTime(main / ".git/index", at(T3)); // the main checkout's, not the worktree's

    platform::GitRepositories repositories;
    GitActivityReader reader(repositories, home.string());
    // The git activity is T2, the later of the worktree's index at T2 and its reflog at T1.
    // Reading the main checkout's index by mistake would give T3.
    const RepoActivity worktree{wt.string(), "feature", at(T2), "feature work", at(T2)};
    EXPECT_EQ(reader.activity((wt / "src").string()), worktree);
    EXPECT_EQ(reader.activity(wt.string(), wtGit.string()), worktree) << "cached by root";

    const auto submodule = reader.activity((main / "sub").string());
    ASSERT_TRUE(submodule);
    EXPECT_EQ(submodule->root, (main / "sub").string());
    // T0 and "library" belong to the submodule's own history. The surrounding repository would
    // have answered with T1 and "main work".
    EXPECT_EQ(submodule->lastCommitDate, at(T0));
    EXPECT_EQ(submodule->lastCommitSubject, "library");

    // A detached HEAD has no branch but still has git activity.
    git(main, {"checkout", "-q", "--detach"});
    platform::GitRepositories again;
    const auto detached = GitActivityReader(again, home.string()).activity(main.string());
    ASSERT_TRUE(detached);
    EXPECT_EQ(detached->branch, std::nullopt);
    EXPECT_TRUE(detached->gitActivityDate);
    // Adding the submodule only staged it, so the main checkout's HEAD is still the commit made at
    // T1.
    EXPECT_EQ(detached->lastCommitDate, at(T1));
}

TEST(GitActivityReader, AnUnreadableCommitLeavesOnlyTheCommitAbsent) {
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path repo = home / "repo";

    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    // Finds the file of the current HEAD commit. Git stores a loose object under the first two
    // digits of its hash, with the rest as the file name, so a hash starting "ab12" lies in
    // "objects/ab" as "12" and so on. It is a function because each round makes a new commit, and
    // it must run before the file is removed.
    const auto headObject = [&] {
        const std::string head = trimmed(git(repo, {"rev-parse", "HEAD"}));
        return repo / ".git/objects" / head.substr(0, 2) / head.substr(2);
    };
    // Each case damages only the commit or the reference leading to it. HEAD, index and reflog
    // stay in place, which is why branch and git activity can still be expected.
    const std::vector<Case> cases{
        {"no commit yet", [&] { fs::remove_all(repo / ".git/refs/heads"); }},
        {"the commit is missing", [&] { fs::remove(headObject()); }},
        {"the commit is garbage",
         [&] {
             const fs::path object = headObject();
             // Git writes object files read-only, so the file is removed and created anew, not
             // overwritten.
             fs::remove(object);
             writeFile(object, "not zlib at all");
         }},
        {"a FIFO stands for the commit",
         [&] {
             const fs::path object = headObject();
             fs::remove(object);
             ASSERT_EQ(::mkfifo(object.c_str(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damage is permanent, so every round starts from a newly built repository.
        fs::remove_all(repo);
        touch(repo / "a");
        git(repo, {"init", "-q"});
        git(repo, {"add", "a"});
        git(repo, {"commit", "-q", "-m", "real"}, T1);
        fs::create_directories(repo / ".git/refs/heads");
        c.damage();
        // Set after the damage, so the expected activity is the reflog's T2 and not the index's
        // older T0.
        setModificationTime(repo / ".git/logs/HEAD", at(T2));
        setModificationTime(repo / ".git/index", at(T0));
        platform::GitRepositories repositories;
        const auto activity =
            GitActivityReader(repositories, home.string()).activity(repo.string());
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->lastCommitDate, std::nullopt);
        EXPECT_EQ(activity->lastCommitSubject, std::nullopt);
        // The branch name is taken from HEAD, so it survives even when the reference it names is
        // gone.
        EXPECT_EQ(activity->branch, "main");
        EXPECT_EQ(activity->gitActivityDate, at(T2));
    }

    // A real commit with an empty message has a date and no subject.
    fs::remove_all(repo);
    git(repo, {"init", "-q"});
    git(repo, {"commit", "-q", "--allow-empty", "--allow-empty-message", "-m", ""}, T3);
    platform::GitRepositories repositories;
    const auto empty = GitActivityReader(repositories, home.string()).activity(repo.string());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->lastCommitDate, at(T3));
    EXPECT_EQ(empty->lastCommitSubject, std::nullopt);

    // Cancelled before the repository was read: no commit, and nothing remembered.
    GitActivityReader reader(repositories, home.string());
    std::stop_source stop;
    stop.request_stop();
    // The stop is requested before the call, and the reader still returns a repository, only
    // without its commit.
    EXPECT_EQ(reader.activity(repo.string(), stop.get_token())->lastCommitDate, std::nullopt);
    // The same reader now delivers the commit, which it could not do if it had stored the
    // cancelled answer.
    EXPECT_EQ(reader.activity(repo.string())->lastCommitDate, at(T3));
}

TEST(GitActivityReader, ARepositoryConfigurationCannotMakeGitRunAProgram) {
    // `log.showSignature` with `gpg.program` in the repository's own configuration would
    // make `git log` start that program for a signed commit; `core.fsmonitor` names a
    // program that git asks about changed files.
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path repo = home / "repo";
    // The configured program does nothing but create this file, so its existence shows that the
    // program was started.
    const fs::path marker = dir / "ran";
    git(repo, {"init", "-q"});
    git(repo, {"commit", "-q", "--allow-empty", "-m", "base"}, T0);
    // Git prints the hash with a newline; the first 40 characters are the SHA-1 in hexadecimal.
    const std::string tree = git(repo, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    // The commit object is written by hand, so no signing key is needed. Continuation lines of the
    // signature header begin with a space, and the first truly empty line ends the headers, which
    // leaves "signed" as the message. Both timestamps equal T1.
    writeFile(dir / "commit.txt", "tree " + tree +
                                      "\nauthor A <a@b> 1600000000 +0000\n"
                                      "committer A <a@b> 1600000000 +0000\n"
                                      "gpgsig -----BEGIN PGP SIGNATURE-----\n \n"
                                      " -----END PGP SIGNATURE-----\n\nsigned\n");
    const std::string commit =
        git(repo, {"hash-object", "-t", "commit", "-w", (dir / "commit.txt").string()})
            .substr(0, 40);
    // Moves the current branch to the handmade commit, so the reader meets a signed commit at
    // HEAD.
    git(repo, {"update-ref", "HEAD", commit});
    writeExecutable(dir / "gpg", "touch '" + marker.string() + "'\n");
    // The settings come last, after the git commands that prepare the repository, so that the
    // preparation cannot start the program and leave the marker behind.
    git(repo, {"config", "log.showSignature", "true"});
    git(repo, {"config", "gpg.program", (dir / "gpg").string()});
    git(repo, {"config", "core.fsmonitor", (dir / "gpg").string()});

    platform::GitRepositories repositories;
    const auto activity = GitActivityReader(repositories, home.string()).activity(repo.string());
    ASSERT_TRUE(activity);
    // T1 and "signed" show that the signed commit was really read. Without this, a missing marker
    // could simply mean that git never got as far as the commit.
    EXPECT_EQ(activity->lastCommitDate, at(T1));
    EXPECT_EQ(activity->lastCommitSubject, "signed");
    EXPECT_FALSE(fs::exists(marker)) << "the configured program ran";
}
