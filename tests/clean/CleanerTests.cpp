/*
 * Runs the Cleaner on real files in a temporary home folder and checks both what it says and what
 * is left on disk. The fixture makes the items and wraps them in findings, and a scripted runner
 * stands in for the outside tools and records their calls, so a test can also prove that a tool
 * never ran. Tests about permissions run the clean in a child process as "nobody", since root
 * would not be stopped by them, and those about volumes mount a small tmpfs. Changes of owner and
 * mounts need root, so they are made in the parent, and mounts are taken away there again.
 */
#include "clean/Cleaner.h"

#include "scan/DiskUsage.h"
#include "scan/ProjectTestSupport.h"
#include "support/TestSupport.h"
#include "tools/ToolRunner.h"
#include "tools/ToolRunnerError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;

namespace {

// A stand-in runner: answers each tool from a script and records every call.
class ScriptedRunner : public ToolRunning {
public:
    using Answer = std::function<ProcessResult(const std::vector<std::string>&)>;
    std::map<std::string, Answer> answers; // a tool without an answer is not installed
    // One entry for each run, the tool and its arguments joined by spaces, as in "npm cache clean
    // --force". It grows over the whole test, across several cleans too.
    std::vector<std::string> calls;

    using ToolRunning::run;
    // The path is made up from the name and need not exist, since run below looks up the script by
    // name and starts nothing.
    std::optional<std::string> locate(const std::string& tool) override {
        return answers.contains(tool) ? std::optional("/usr/bin/" + tool) : std::nullopt;
    }
    // The call is recorded before the answer is looked up, so running a tool that has no script
    // leaves a trace too. The stop token is ignored: a script that should act as cancelled has to
    // throw CancellationError itself.
    ProcessResult run(const std::string& tool, const std::vector<std::string>& arguments,
                      const std::optional<std::string>&, std::stop_token) override {
        std::string call = tool;
        for (const std::string& a : arguments)
            call += " " + a;
        calls.push_back(call);
        auto answer = answers.find(tool);
        if (answer == answers.end())
            throw ToolRunnerError::toolNotFound(tool);
        return answer->second(arguments);
    }
};

// Both values are copied into the answer, so it can be called any number of times after this
// function has returned. The arguments are ignored, which makes it give the same result for every
// subcommand of a tool.
ScriptedRunner::Answer prints(std::string output, int status = 0) {
    return [output, status](const std::vector<std::string>&) {
        return ProcessResult{status, output};
    };
}

// Each test gets a fresh fixture, and with it a new temporary folder and an empty script. The home
// folder is one level below the temporary folder, which leaves room beside it for things that lie
// outside the home.
class CleanerTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from `dir`, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    std::string home = (dir / "home").string();
    ScriptedRunner runner;

    void SetUp() override { std::filesystem::create_directories(dir / "home"); }

    // Puts a 4-byte file called "file" into the folder, which creates the folder and its parents.
    // Tests look for that file afterwards to tell a kept item from a cleaned one.
    std::string make(const std::string& relative) {
        test::writeFile(dir / "home" / relative / "file", "data");
        return home + "/" + relative;
    }

    // The sizes of 10 bytes are made up and have nothing to do with the disk, so a test about
    // freed space must not take them for real ones. The name is the last part of the path, which
    // is what the progress text shows. The metadata carries what some tools need, such as a
    // simulator's "udid".
    static Finding finding(const std::string& path, CleanupAction action,
                           std::map<std::string, std::string> metadata = {}) {
        return Finding("c", FindingKind::knownLocation, std::filesystem::path(path).filename(),
                       path, 10, 10, std::nullopt, Risk::safe, std::move(action), {},
                       std::move(metadata));
    }

    // Makes a new Cleaner for each call, without notices or progress, but with the fixture's one
    // runner: a second call starts a new clean, while the recorded calls go on from the first.
    std::vector<CleanupOutcome> clean(const std::vector<Finding>& findings,
                                      std::stop_token stop = {}) {
        Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), runner);
        return cleaner.clean(findings, {}, {}, {}, stop);
    }

    // The Trash in the home folder, as a scan lists it: emptied, never deleted.
    Finding trashItem() const {
        // Carries the category "trash" and a size of 1 byte, so a freed size that matches the disk
        // cannot have been copied from the finding.
        return Finding("trash", FindingKind::knownLocation, "Trash", home + "/.local/share/Trash",
                       1, 1, std::nullopt, Risk::careful, CleanupAction::deleteContents());
    }

    // Makes "nobody" the owner of the home folder and of everything in it, and lets it
    // reach the home folder.
    void giveHomeToNobody() {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        const passwd* nobody = ::getpwnam("nobody");
        // A failed ASSERT leaves only this function, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a home
        // folder that has changed hands in part.
        ASSERT_TRUE(nobody);
        // lchown changes a link itself and not what it points to. The walk gives the entries below
        // the home folder but not the folder itself, which is why that one follows on its own. A
        // test that needs something to stay root's has to give it back after this call.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "home"))
            ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    // Cleans `item` in a child process that runs as "nobody", with no tools, after
    // `prepare` (run as nobody too). Gives the child's exit status and what `describe`
    // says of the outcome.
    std::pair<int, std::string> cleanAsNobody(
        const Finding& item,
        const std::function<std::string(const CleanupOutcome&)>& describe =
            [](const CleanupOutcome& outcome) { return outcome.message; },
        const std::function<void()>& prepare = {}) {
        // Rights are dropped in the child because a process that gave up root could not clean up
        // or unmount for the rest of the test. `prepare` runs after the drop, so what it creates
        // belongs to nobody. Only the exit status and one string come back, so `describe` has to
        // pack whatever the test wants to know into that string.
        return test::runInChild([&] {
            test::dropToNobody();
            if (prepare)
                prepare();
            // A runner of its own makes every tool count as not installed. Calls recorded in the
            // child would not show up in the parent's runner anyway.
            ScriptedRunner none;
            Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), none);
            return describe(cleaner.clean({item}, {}, {}, {})[0]);
        });
    }
};

// The fallback says whether the item may be deleted directly when the tool is not installed. It is
// off unless a test asks for it.
CleanupAction command(ToolCommand tool, bool fallback = false) {
    return CleanupAction::command(tool, fallback);
}

} // namespace

TEST_F(CleanerTest, FilesAreDeletedAndFoldersEmptied) {
    const std::string gone = make("Library/Developer/Xcode/DerivedData/App");
    const std::string logs = make("Library/Logs");
    // Emptying has to go down into nested folders, not just remove the files at the top.
    test::writeFile(dir / "home/Library/Logs/sub/deep/file", "x");
    const auto outcomes = clean(
        {finding(gone, CleanupAction::delete_()), finding(logs, CleanupAction::deleteContents())});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].succeeded);
    EXPECT_EQ(outcomes[0].message, "deleted");
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(outcomes[1].succeeded);
    EXPECT_EQ(outcomes[1].message, "emptied");
    // The difference between the two actions: a deleted item is gone with its folder, an emptied
    // one keeps the folder.
    EXPECT_TRUE(std::filesystem::is_directory(logs));
    EXPECT_TRUE(std::filesystem::is_empty(logs));
    // The id is the category and the path, joined by a bar.
    EXPECT_EQ(outcomes[1].id(), "c|" + logs);
    EXPECT_TRUE(runner.calls.empty());
}

// What the exclusions keep is refused as the plan shows it and as the clean reaches it, with
// the list's line, whatever the report says: an item a pattern matches, one holding a path
// the list names, and a tool's cache the list names; the rest is cleaned.
TEST_F(CleanerTest, TheExclusionsKeepTheirItemsFromEveryClean) {
    const std::string modules = make("work/shop/node_modules");
    const std::string build = make("work/site/build");
    // Lies inside the build folder, so the rule for it is not about the item itself. Deleting the
    // folder would take the kept path along, and that is enough to refuse the whole item.
    make("work/site/build/keep");
    const std::string cache = make(".npm/_cacache");
    const std::string other = make("work/blog/node_modules");
    runner.answers["npm"] = prints("");
    test::writeFile(dir / "exclusions", "# mine\n~/work/shop/**/node_modules\n"
                                        "~/work/shop/node_modules\n~/work/site/build/keep\n"
                                        "~/.npm\n");
    const Exclusions list = Exclusions::read(dir / "exclusions", home);
    ASSERT_EQ(list.rules().size(), 4u);
    Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), runner, list);
    const std::vector<Finding> items{finding(modules, CleanupAction::delete_()),
                                     finding(build, CleanupAction::delete_()),
                                     finding(cache, command(ToolCommand::npmCacheClean)),
                                     finding(other, CleanupAction::delete_())};
    const std::string file = (dir / "exclusions").string();
    const std::vector<std::optional<std::string>> refusals{
        "Excluded in " + file + ", line 2. Nothing was changed.",
        "Excluded in " + file + ", line 4. Nothing was changed.",
        "Excluded in " + file + ", line 5. Nothing was changed.", std::nullopt};
    const auto plan = cleaner.plan(items);
    ASSERT_EQ(plan.size(), 4u);
    const auto outcomes = cleaner.clean(items, {}, {}, {});
    ASSERT_EQ(outcomes.size(), 4u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The plan and the clean have to agree word for word, so that a user is not shown one
        // reason beforehand and another one afterwards.
        EXPECT_EQ(plan[i].second, refusals[i]) << items[i].path;
        EXPECT_EQ(outcomes[i].succeeded, !refusals[i]) << outcomes[i].message;
        if (refusals[i]) {
            EXPECT_EQ(outcomes[i].message, *refusals[i]);
            EXPECT_FALSE(outcomes[i].fix);
            EXPECT_TRUE(std::filesystem::exists(items[i].path + "/file")) << items[i].path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(runner.calls.empty()) << "npm never ran";
}

// A dev server working inside node_modules, a tool holding the cache open: both are left
// alone, by name and process id, until the program ends; Docker's prune goes through the
// daemon that always holds its data.
TEST_F(CleanerTest, WhatARunningProgramUsesIsLeftAloneUntilItEnds) {
    const std::string modules = make("app/node_modules");
    // The server works in this subfolder and not in the item's top folder, so the check has to
    // find programs anywhere below the item.
    std::filesystem::create_directories(modules + "/.bin");
    const std::string cache = make(".npm/_cacache");
    const std::string docker = make(".docker");
    runner.answers["npm"] = prints("");
    runner.answers["docker"] = prints("");
    const std::vector<Finding> items = {finding(modules, CleanupAction::delete_()),
                                        finding(cache, command(ToolCommand::npmCacheClean)),
                                        finding(docker, command(ToolCommand::dockerPrune))};
    // The kernel ends the name with a newline, which has to go before it can be compared with the
    // name in a message.
    std::string program = test::readFile("/proc/self/comm");
    program.pop_back(); // the children are forks of this process, under its name

    // Held by pointers so that a program can be ended in the middle of the test, by a reset, while
    // the fixture stays as it is.
    auto server = std::make_unique<test::Holder>(test::Holder::Hold::workIn, modules + "/.bin");
    auto tool = std::make_unique<test::Holder>(test::Holder::Hold::open, cache + "/file");
    // Stays alive to the end of the test. Docker's item is cleaned all the same, which shows that
    // the check is left out for it and did not just find nothing.
    auto daemon = std::make_unique<test::Holder>(test::Holder::Hold::workIn, docker);
    std::vector<CleanupOutcome> outcomes = clean(items);
    ASSERT_EQ(outcomes.size(), 3u);
    // Pairs each refused item with the program that holds it. The process id differs between the
    // two, so a mix-up of holders would show.
    for (const auto& [outcome, holder] :
         {std::pair{&outcomes[0], server.get()}, std::pair{&outcomes[1], tool.get()}}) {
        const ProcessUse user{holder->pid(), program};
        EXPECT_FALSE(outcome->succeeded);
        EXPECT_FALSE(outcome->partial);
        EXPECT_EQ(outcome->message, inUseMessage({user}));
        // The way out offered is to show the program, not the folder, because the item can be
        // cleaned once that program has ended.
        EXPECT_EQ(outcome->fix, CleanupFix::showProcess(user));
    }
    EXPECT_TRUE(std::filesystem::exists(modules + "/file"));
    EXPECT_TRUE(outcomes[2].succeeded) << outcomes[2].message;
    // npm is absent from the count: its item was refused before the tool was started.
    EXPECT_EQ(runner.calls.size(), 2u) << "only Docker's version check and prune ran";

    // With both programs gone, the same findings go through unchanged, so nothing remembers the
    // earlier refusal.
    server.reset();
    tool.reset();
    outcomes = clean({items[0], items[1]});
    EXPECT_TRUE(outcomes[0].succeeded) << outcomes[0].message;
    EXPECT_TRUE(outcomes[1].succeeded) << outcomes[1].message;
    EXPECT_FALSE(std::filesystem::exists(modules));
}

// A store file that a dev server maps through a project's hard link keeps the store: the
// store's prune and its removal both wait; the project's copy is the server's too.
TEST_F(CleanerTest, AFileMappedThroughAnotherHardLinkKeepsItsItem) {
    const std::string store = make(".local/share/pnpm/store");
    const std::string stored = store + "/v3/files/3f/1a2b-index.js";
    test::writeFile(stored, "module.exports = 2\n");
    const std::string project = make("app/node_modules");
    const std::string linked = project + "/pkg/index.js";
    std::filesystem::create_directories(project + "/pkg");
    // Both names now lead to one file on disk. The program below maps it by the project's name, so
    // the store's path does not appear in what it holds, and the store can be matched only by the
    // file's identity.
    std::filesystem::create_hard_link(stored, linked);
    runner.answers["pnpm"] = prints("");

    test::Holder server(test::Holder::Hold::map, linked);
    // The store is listed twice, once for its tool and once for deletion, to show that neither way
    // gets round the check.
    const std::vector<CleanupOutcome> outcomes = clean(
        {finding(store, command(ToolCommand::pnpmStorePrune)),
         finding(store, CleanupAction::delete_()), finding(project, CleanupAction::delete_())});
    ASSERT_EQ(outcomes.size(), 3u);
    for (const CleanupOutcome& outcome : outcomes) {
        EXPECT_FALSE(outcome.succeeded) << outcome.finding.path;
        // Looks just for the process id, which every one of the three messages has to name.
        EXPECT_NE(outcome.message.find("(PID " + std::to_string(server.pid()) + ")"),
                  std::string::npos)
            << outcome.message;
    }
    EXPECT_TRUE(runner.calls.empty()) << "pnpm never ran";
    EXPECT_TRUE(std::filesystem::exists(stored));
    EXPECT_TRUE(std::filesystem::exists(linked));
}

// A program in a mount namespace of its own (a rootless container) that works in the
// item through a bind mount, at a path that exists only there, keeps the item.
TEST_F(CleanerTest, AProgramOfAnotherMountNamespaceKeepsTheItemItWorksIn) {
    if (!test::canMakeMountNamespaces())
        GTEST_SKIP() << "making a mount namespace needs root and unshare(1)";
    const std::string busy = make(".cache/busy");
    // Has to exist before the program starts, since its shell changes into it through the bind
    // mount.
    std::filesystem::create_directories(busy + "/sub");
    const auto holder = test::holdThroughBindMount(busy, dir / "mnt", "cd sub");
    ASSERT_TRUE(holder);

    const std::vector<CleanupOutcome> outcomes = clean({finding(busy, CleanupAction::delete_())});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].succeeded);
    // The holder appears with its process id and the name "sleep", though its working folder has
    // another path in its own namespace than the item has here.
    EXPECT_EQ(outcomes[0].message, inUseMessage({{holder->pid(), "sleep"}}));
    EXPECT_TRUE(std::filesystem::exists(busy + "/file"));
}

// The npm command cleans one cache for the whole user, so a single run serves both npm items. The
// simulator command names one simulator, so it has to run for each. Simulator C has no "udid" in
// its metadata and fails before anything is started.
TEST_F(CleanerTest, SharedCommandsRunOncePerCleanAndPerItemCommandsEachTime) {
    runner.answers["npm"] = prints("");
    runner.answers["xcrun"] = prints("line 1\nline 2\n\nline 3\n");
    const auto outcomes = clean({
        finding(make(".npm/_cacache"), command(ToolCommand::npmCacheClean)),
        finding(make(".npm/other"), command(ToolCommand::npmCacheClean)),
        finding(make("sim/A"), command(ToolCommand::simctlDelete), {{"udid", "A"}}),
        finding(make("sim/B"), command(ToolCommand::simctlDelete), {{"udid", "B"}}),
        finding(make("sim/C"), command(ToolCommand::simctlDelete)),
    });
    // Five items lead to three calls: the second npm item and the simulator without an id add
    // none.
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{"npm cache clean --force", "xcrun simctl delete A",
                                        "xcrun simctl delete B"}));
    // The tool printed nothing, so the outcome falls back to a word of its own.
    EXPECT_EQ(outcomes[0].message, "done");
    EXPECT_EQ(outcomes[1].message, "covered by `npm cache clean`, already run");
    EXPECT_TRUE(outcomes[1].succeeded);
    EXPECT_EQ(outcomes[2].message, "line 2 \u00B7 line 3");
    EXPECT_FALSE(outcomes[4].succeeded);
    EXPECT_EQ(outcomes[4].message, "`xcrun simctl delete` failed: missing simulator id");
}

// A linked work tree goes as `git worktree remove` would take it, done in-process: git is
// never started, so nothing the repository's configuration names (a filter, a hook, an ssh
// command) runs, and the checked path is the one removed.
TEST_F(CleanerTest, AWorktreeIsRemovedInProcessAsGitWould) {
    // git with a home folder of its own, so that nothing of the real one reaches it.
    const auto git = [&](const std::filesystem::path& folder, std::vector<std::string> arguments) {
        return test::git(folder, std::move(arguments), std::nullopt,
                         {{"HOME", (dir / "githome").string()}});
    };
    std::filesystem::create_directories(dir / "githome");
    const auto repo = dir / "home/repo";
    test::writeFile(repo / "a.txt", "committed\n");
    // Puts every file under the filter x, which has no command yet. The command is set after the
    // commit, so the commit itself cannot leave the marker behind.
    test::writeFile(repo / ".gitattributes", "* filter=x\n");
    git(dir / "home", {"init", "-q", "repo"});
    git(repo, {"add", "."});
    git(repo, {"commit", "-qm", "first"});
    // A filter git would run on any file whose timestamps changed since it was indexed.
    const std::string marker = (dir / "filter-ran").string();
    git(repo, {"config", "filter.x.clean", "sh -c 'touch " + marker + "; cat'"});
    // --detach puts each tree on the commit itself, so no branch is created for any of them.
    for (const char* name : {"clean", "dirty", "locked", "via-link"})
        git(repo, {"worktree", "add", "-q", "--detach", (dir / "home" / name).string()});
    git(repo, {"worktree", "lock", "--reason", "on a USB disk", (dir / "home/locked").string()});
    test::writeFile(dir / "home/dirty/new.txt", "not committed");
    // The new timestamps make the index entry unreliable, so git would have to read the file again
    // and pass it through the filter. The tree still has to be seen as unchanged, and without the
    // marker appearing.
    test::writeFile(dir / "home/clean/a.txt", "committed\n"); // same text, new timestamps
    ASSERT_FALSE(std::filesystem::exists(marker)) << "the fixture's git commands ran no filter";
    const std::string config = test::readFile(repo / ".git/config");
    // "link/.." reads as the home folder, but a tool would resolve it through the link.
    std::filesystem::create_directories(dir / "outside/deep");
    // Where the kernel ends up with home/link/../via-link: the link leads to outside/deep, and the
    // parent of that is outside. Read as text, the same path is home/via-link, a real linked work
    // tree.
    test::writeFile(dir / "outside/via-link/file", "not ours");
    std::filesystem::create_symlink(dir / "outside/deep", dir / "home/link");

    const auto worktree = [&](const std::string& path) {
        return finding(path, command(ToolCommand::gitWorktreeRemove));
    };
    // One item for each case: a tree without changes, one with a new file, a locked one, one
    // written with a detour through a link, and the main work tree.
    const auto outcomes =
        clean({worktree(home + "/clean"), worktree(home + "/dirty"), worktree(home + "/locked"),
               worktree(home + "/link/../via-link"), worktree(home + "/repo")});
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_TRUE(outcomes[0].succeeded) << outcomes[0].message;
    EXPECT_EQ(outcomes[0].message, "removed");
    EXPECT_FALSE(std::filesystem::exists(dir / "home/clean"));
    EXPECT_EQ(outcomes[1].message,
              "Has uncommitted changes since the scan. Commit or stash, then try again.");
    EXPECT_EQ(outcomes[1].fix, CleanupFix::revealInFinder(home + "/dirty"));
    EXPECT_TRUE(std::filesystem::exists(dir / "home/dirty/new.txt"));
    EXPECT_EQ(outcomes[2].message, "It is locked against removal. Run `git worktree unlock` on "
                                   "it if it may go, then clean again.");
    EXPECT_TRUE(std::filesystem::exists(dir / "home/locked/a.txt"));
    // The tree that was checked is the one that went, and the folder of the same name outside the
    // home folder is untouched.
    EXPECT_TRUE(outcomes[3].succeeded) << outcomes[3].message;
    EXPECT_FALSE(std::filesystem::exists(dir / "home/via-link"));
    EXPECT_TRUE(std::filesystem::exists(dir / "outside/via-link/file"));
    // Removing the main work tree would take the repository with it, so it is refused although its
    // path is an ordinary folder in the home.
    EXPECT_FALSE(outcomes[4].succeeded) << "the main work tree is no linked one";
    EXPECT_EQ(outcomes[4].message, "`git worktree remove` failed: it is not a linked work tree");
    EXPECT_TRUE(std::filesystem::exists(repo / "a.txt"));

    EXPECT_FALSE(std::filesystem::exists(marker)) << "the repository's filter ran";
    EXPECT_EQ(test::readFile(repo / ".git/config"), config);
    EXPECT_TRUE(runner.calls.empty());
    // The repository no longer lists what went, and still lists what stayed.
    const std::string list = git(repo, {"worktree", "list", "--porcelain"});
    // The newline after the path keeps a longer path with the same beginning from matching.
    EXPECT_EQ(list.find(home + "/clean\n"), std::string::npos) << list;
    EXPECT_EQ(list.find(home + "/via-link\n"), std::string::npos) << list;
    EXPECT_NE(list.find(home + "/dirty\n"), std::string::npos) << list;
    EXPECT_NE(list.find(home + "/locked\n"), std::string::npos) << list;
}

// Each of three tools fails in its own way: npm with an exit status and output, docker because its
// engine does not answer, go by running out of time. Each has its own wording, and a failure must
// not count as having covered later items.
TEST_F(CleanerTest, FailedCommandsAreNotCoveredAndTheirMessagesChosenInOrder) {
    int npmRuns = 0;
    // The first run fails with four lines of output, the second one succeeds, so the two npm items
    // show whether the command is tried again.
    runner.answers["npm"] = [&npmRuns](const std::vector<std::string>&) {
        return ++npmRuns == 1 ? ProcessResult{1, "a\nb\n\nc\nd"} : ProcessResult{0, "ok"};
    };
    // Fails for whatever docker is asked. The version check comes first, so it is the one that
    // meets the failure, and the prune is not tried.
    runner.answers["docker"] = prints("Cannot connect to the Docker daemon", 1);
    runner.answers["go"] = [](const std::vector<std::string>&) -> ProcessResult {
        // The limit is given in seconds: 600 of them become the "10 minutes" of the message below.
        throw ToolRunnerError::timedOut("go", 600);
    };
    const auto outcomes = clean({
        finding(make("n1"), command(ToolCommand::npmCacheClean)),
        finding(make("n2"), command(ToolCommand::npmCacheClean)),
        finding(make("docker"), command(ToolCommand::dockerPrune)),
        finding(make("go/pkg/mod"), command(ToolCommand::goCleanModcache)),
    });
    // A failure shows up to three lines, one more than a success, because the cause is often a
    // little above the end. The blank line is skipped, so b, c and d remain of the four.
    EXPECT_EQ(outcomes[0].message, "`npm cache clean` failed: b \u00B7 c \u00B7 d");
    EXPECT_EQ(outcomes[0].fix, CleanupFix::revealInFinder(home + "/n1"));
    EXPECT_TRUE(outcomes[1].succeeded) << "a failed command runs again for the next item";
    EXPECT_EQ(outcomes[1].message, "ok");
    EXPECT_EQ(outcomes[2].message,
              "Docker isn\u2019t running, so it can\u2019t prune. Start it (open Docker "
              "Desktop, or `sudo systemctl start docker` for the service) and clean again.");
    // The engine can be started by the user, so the outcome offers to open Docker instead of
    // showing the folder.
    EXPECT_EQ(outcomes[2].fix, CleanupFix::openApplication("com.docker.docker", "Docker"));
    EXPECT_EQ(std::count(runner.calls.begin(), runner.calls.end(),
                         "docker info --format {{.ServerVersion}}"),
              1);
    EXPECT_EQ(std::count(runner.calls.begin(), runner.calls.end(),
                         "docker system prune --all --volumes --force"),
              0)
        << "no prune without a running engine";
    EXPECT_EQ(outcomes[3].message,
              "`go` was still running after 10 minutes, so it was stopped. Part of it may have "
              "been cleaned; try again later or run it yourself in Terminal.");
    EXPECT_TRUE(std::filesystem::exists(home + "/go/pkg/mod"));
}

// No tool has an answer in this test, so both count as not installed, and the fallback flag alone
// decides between deleting the folder and leaving it.
TEST_F(CleanerTest, MissingToolsFallBackToDeletingWhenAllowed) {
    const std::string withFallback = make("Library/Caches/Homebrew");
    const std::string without = make(".pnpm-store");
    const auto outcomes = clean({finding(withFallback, command(ToolCommand::brewCleanup, true)),
                                 finding(without, command(ToolCommand::pnpmStorePrune, false))});
    EXPECT_TRUE(outcomes[0].succeeded);
    EXPECT_EQ(outcomes[0].message, "deleted directly (`brew` is not installed or not on PATH)");
    EXPECT_FALSE(std::filesystem::exists(withFallback));
    EXPECT_FALSE(outcomes[1].succeeded);
    EXPECT_EQ(outcomes[1].message, "`pnpm` is not installed or not on PATH. Nothing was changed.");
    EXPECT_TRUE(std::filesystem::exists(without));
}

TEST_F(CleanerTest, RefusalsBecomeMessagesWithFixes) {
    const std::string real = make("real");
    std::filesystem::create_symlink(real, dir / "home/link");
    // Neither "gone", "x" nor "Library" exists in this home folder. The first is reported as gone,
    // but the other two get their own reasons, so those reasons come before the question whether
    // the path is there.
    const auto outcomes = clean({
        finding(home + "/gone", CleanupAction::delete_()),
        finding(home + "/link", CleanupAction::delete_()),
        finding(home + "/x", CleanupAction::reportOnly("tracked by git")),
        finding("relative/path", CleanupAction::delete_()),
        finding(home + "/Library", CleanupAction::delete_()),
        finding("snapshot:com.apple.os.update-X", CleanupAction::reportOnly("update")),
    });
    EXPECT_EQ(outcomes[0].message, "Already gone since the scan. Nothing to do.");
    // The fix still carries the item's path, although nothing is there any more.
    EXPECT_EQ(outcomes[0].fix, CleanupFix::revealInFinder(home + "/gone"));
    EXPECT_EQ(outcomes[1].message, "It\u2019s a link to somewhere else, so it was left alone.");
    EXPECT_EQ(outcomes[2].message, "Report-only item: tracked by git");
    EXPECT_EQ(outcomes[3].message, "Refusing a relative path: relative/path");
    EXPECT_EQ(outcomes[3].fix, std::nullopt);
    EXPECT_EQ(outcomes[4].message, "Refusing a top-level folder: " + home + "/Library");
    EXPECT_EQ(outcomes[5].fix, std::nullopt) << "a snapshot has no file to show";
    for (const auto& outcome : outcomes)
        EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(std::filesystem::exists(real));

    Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), runner);
    // The plan gives the same reasons as the clean but starts them with a small letter, while an
    // outcome is written as a sentence.
    const auto plan = cleaner.plan({finding("relative", CleanupAction::delete_()),
                                    finding(home + "/x", CleanupAction::reportOnly("why")),
                                    finding(real, CleanupAction::delete_())});
    EXPECT_EQ(plan[0].second, "refusing a relative path: relative");
    EXPECT_EQ(plan[1].second, "report-only item: why");
    // No reason means that the item would be cleaned.
    EXPECT_EQ(plan[2].second, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(real)) << "planning changes nothing";
}

// The stop arrives while the second of four items is being cleaned. The first keeps its result,
// the second ends as cancelled through the tool's exception, and the last two are cancelled
// without having been started.
TEST_F(CleanerTest, CancellationBetweenItemsAndInsideATool) {
    std::stop_source stop;
    int started = 0;
    runner.answers["yarn"] = [&stop](const std::vector<std::string>&) -> ProcessResult {
        // Requests the stop and throws, as both belong to a cancelled tool: the exception ends the
        // current item, the token keeps the following ones from starting.
        stop.request_stop(); // the user presses Stop while the tool runs
        throw CancellationError();
    };
    const std::vector<Finding> findings{
        finding(make("a"), CleanupAction::delete_()),
        finding(make("b"), command(ToolCommand::yarnCacheClean)),
        finding(make("c"), CleanupAction::delete_()),
        finding(make("d"), CleanupAction::delete_()),
    };
    Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), runner);
    std::vector<std::string> progress;
    std::vector<CleanupOutcome> delivered;
    const auto outcomes = cleaner.clean(
        findings, [&started](const Finding&) { ++started; },
        [&delivered](const CleanupOutcome& o) { delivered.push_back(o); },
        [&progress](const std::string& text) { progress.push_back(text); }, stop.get_token());
    // A stopped clean still gives one outcome for every finding, so a caller can match them by
    // position.
    ASSERT_EQ(outcomes.size(), 4u);
    // The items that never began are delivered to the callback too, in the same order as in the
    // returned list.
    EXPECT_EQ(outcomes, delivered);
    EXPECT_TRUE(outcomes[0].succeeded);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(outcomes[i].succeeded);
        EXPECT_EQ(outcomes[i].message, "cancelled");
        EXPECT_EQ(outcomes[i].fix, std::nullopt);
    }
    EXPECT_EQ(started, 2) << "no start notice after the stop";
    EXPECT_EQ(progress, (std::vector<std::string>{"Cleaning a", "Cleaning b"}));
    EXPECT_TRUE(std::filesystem::exists(home + "/c"));
}

TEST_F(CleanerTest, FakeToolsOnARealRunner) {
    const auto bin = dir / "bin";
    // Prints three lines and touches no file. The first would show the arguments, but a success
    // keeps the last two lines, so it does not reach the message.
    test::writeExecutable(bin / "npm", "echo \"cleaned with $*\"\necho 'second line'\n"
                                       "echo 'third line'\n");
    // The runner gets the test's own folder to look in, and it holds npm but no bun.
    ToolRunner real(10.0, [bin] { return std::vector<std::string>{bin.string()}; });
    Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), real);
    const std::string cache = make(".npm/_cacache");
    const std::string bun = make(".bun/install/cache");
    // Both items allow the fallback. For npm it must not be used, since the tool was found, so the
    // cache is still there afterwards; for bun it is what cleans.
    const auto outcomes = cleaner.clean({finding(cache, command(ToolCommand::npmCacheClean, true)),
                                         finding(bun, command(ToolCommand::bunCacheClean, true))},
                                        {}, {}, {});
    EXPECT_EQ(outcomes[0].message, "second line \u00B7 third line");
    EXPECT_TRUE(std::filesystem::exists(cache)) << "the tool cleans, not us";
    EXPECT_EQ(outcomes[1].message, "deleted directly (`bun` is not installed or not on PATH)");
    EXPECT_FALSE(std::filesystem::exists(bun));
}

TEST_F(CleanerTest, EmptyingSkipsWhatCannotBeRemovedAndOtherVolumes) {
    // Run as "nobody" in a home it owns; folders owned by root inside it cannot be emptied.
    const std::string folder = make("Library/Logs");
    // Four folders that cannot be emptied are one more than the message names, so its "and 1 more"
    // gets tested as well.
    for (const char* name : {"r1", "r2", "r3", "r4"})
        test::writeFile(std::filesystem::path(folder) / name / "locked", "x");
    test::writeFile(std::filesystem::path(folder) / "free/file", "x");
    const auto mountPoint = std::filesystem::path(folder) / "volume";
    std::filesystem::create_directories(mountPoint);
    // Mounted before the home changes hands, so the root of the volume ends up with nobody like
    // the rest. It stays because it is another volume and not because of its owner. Where the
    // mount fails, the folder is an ordinary empty one that goes, and the test expects one item
    // less.
    const bool mounted = ::mount("sorvane-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") == 0;
    ASSERT_NO_FATAL_FAILURE(giveHomeToNobody());
    // Comes after the change of owner, which would undo it. The files inside stay nobody's, but
    // removing an entry takes write permission on the folder that holds it.
    for (const char* name : {"r1", "r2", "r3", "r4"}) // these stay root's
        ASSERT_EQ(::chown((std::filesystem::path(folder) / name).c_str(), 0, 0), 0);

    const auto [status, message] = cleanAsNobody(finding(folder, CleanupAction::deleteContents()));
    if (mounted)
        ::umount2(mountPoint.c_str(), MNT_DETACH);
    EXPECT_EQ(status, 0);
    const std::string expectedStart =
        "Part of it was emptied; " + std::to_string(mounted ? 5 : 4) +
        " items are still there (in use, protected or on another volume): ";
    EXPECT_TRUE(message.starts_with(expectedStart)) << message;
    // Three items are named and the rest are counted: of 5 left, 2 more, and of 4 left, 1 more.
    // The order in which a folder lists its entries is not fixed, so the names themselves are not
    // compared.
    EXPECT_TRUE(message.ends_with(mounted ? " and 2 more." : " and 1 more.")) << message;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "free"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "r1/locked"));
}

TEST_F(CleanerTest, PermissionDeniedIsExplained) {
    // Lets nobody pass through the temporary folder. Without this the clean would fail on the way
    // to the home folder and not at the item.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string locked = make("locked-cache");
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    ASSERT_EQ(::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0); // the folder stays root's
    const auto [status, message] = cleanAsNobody(finding(locked, CleanupAction::delete_()));
    // Nothing inside the item could go, so the message may say that nothing was changed. When some
    // of it goes, the outcome is a partial one with other words, as in
    // APartialRemovalSaysWhatIsLeft.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message,
              "Linux didn\u2019t allow removing it (permission denied). Nothing was changed.");
    EXPECT_TRUE(std::filesystem::exists(locked + "/file"));
}

// Races a clean against a thread that keeps replacing the item's subfolders with links to a folder
// outside the home. A removal that looks at a path first and opens it by name later could be led
// through such a link, and would then delete the files kept there.
TEST_F(CleanerTest, SwappingAFolderForALinkNeverReachesOutside) {
    // Outside the home folder: must survive every run.
    const auto outside = dir / "outside";
    for (int i = 0; i < 20; ++i)
        test::writeFile(outside / ("keep" + std::to_string(i)), "precious");

    // The moment at which a swap falls into the removal is a matter of chance, so the race is run
    // many times.
    for (int round = 0; round < 60; ++round) {
        const std::string target = home + "/big";
        // 40 folders with 5 files each, 200 in all, keep the removal busy long enough for swaps to
        // happen during it. They are made anew for each round.
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 5; ++j)
                test::writeFile(std::filesystem::path(target) / ("d" + std::to_string(i)) /
                                    ("f" + std::to_string(j)),
                                "x");
        std::atomic<bool> done{false};
        std::jthread swapper([&] {
            const auto aside = std::filesystem::path(target) / "aside";
            // Errors are collected and ignored on purpose: the clean takes folders away under this
            // thread, so many of its steps find nothing to work on.
            std::error_code ec;
            // Goes round through d0 to d39 until the flag is set, so that the swaps are spread
            // over the whole item.
            for (int k = 0; !done; k = (k + 1) % 40) {
                // Move a real folder away and put a link to the outside in its place.
                const auto victim = std::filesystem::path(target) / ("d" + std::to_string(k));
                std::filesystem::rename(victim, aside, ec);
                std::filesystem::create_directory_symlink(outside, victim, ec);
                // Removes the link and not its target, so this thread cannot harm the outside
                // folder. A loss there comes from the clean.
                std::filesystem::remove(victim, ec);
                std::filesystem::rename(aside, victim, ec);
            }
        });
        // The outcome is not looked at, because under these swaps the removal may end complete or
        // in part.
        clean({finding(target, CleanupAction::delete_())});
        // The thread has to be over before the leftovers are removed, or it could put a folder
        // back behind the removal and leave it for the next round.
        done = true;
        swapper.join();
        std::error_code ec;
        // Clears what a disturbed clean left, including "aside". remove_all deletes links without
        // following them.
        std::filesystem::remove_all(target, ec);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(test::readFile(outside / ("keep" + std::to_string(i))), "precious")
                << "round " << round;
    }
}

TEST_F(CleanerTest, AHomeReachedThroughALinkIsCleaned) {
    const std::string link = (dir / "homelink").string();
    std::filesystem::create_directory_symlink(dir / "home", link);
    make("gone");
    make("emptied/sub");
    make("trashed");
    // The clean runs in a child because it changes the environment, which the other tests of this
    // process share. HOME is set to the link, and XDG_DATA_HOME is removed so that the Trash is
    // the one under .local/share in that home.
    const auto [status, messages] = test::runInChild([&] {
        ::setenv("HOME", link.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ScriptedRunner none;
        Cleaner cleaner(SafetyGuard(link, SafetyGuard::Origins::trusted), none);
        // Joins the three messages with bars, as one string is what comes back from the child.
        std::string result;
        for (const auto& outcome :
             cleaner.clean({finding(link + "/gone", CleanupAction::delete_()),
                            finding(link + "/emptied", CleanupAction::deleteContents()),
                            finding(link + "/trashed", CleanupAction::moveToTrash())},
                           {}, {}, {}))
            result += outcome.message + "|";
        return result;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages, "deleted|emptied|moved to Trash (empty the Trash to free the space)|");
    EXPECT_FALSE(std::filesystem::exists(home + "/gone"));
    EXPECT_TRUE(std::filesystem::is_empty(home + "/emptied"));
    // Read through the real path: the item moved into the Trash of the linked home is found in the
    // home folder itself, with its content whole.
    EXPECT_EQ(test::readFile(home + "/.local/share/Trash/files/trashed/file"), "data");
}

TEST_F(CleanerTest, APartialRemovalSaysWhatIsLeft) {
    // "nobody" owns the item but not one folder inside it, whose file cannot go.
    const std::string item = make("cache");
    test::writeFile(dir / "home/cache/more", "x");
    test::writeFile(dir / "home/cache/locked/inside", "x");
    ASSERT_NO_FATAL_FAILURE(giveHomeToNobody());
    // The folder's owner is what protects the file inside, so this has to follow the change of
    // owner above.
    ASSERT_EQ(::chown((item + "/locked").c_str(), 0, 0), 0);
    ASSERT_EQ(::chown((item + "/locked/inside").c_str(), 0, 0), 0);
    const auto [status, message] = cleanAsNobody(finding(item, CleanupAction::delete_()));
    EXPECT_EQ(status, 0);
    // Counts 1 although three things stay: the file, its folder and the item around them. Folders
    // that remain just because something inside them does are not counted.
    EXPECT_EQ(message, "Part of it was removed; 1 item could not be removed and is still there "
                       "(permission denied).");
    EXPECT_FALSE(std::filesystem::exists(item + "/file"));
    EXPECT_FALSE(std::filesystem::exists(item + "/more"));
    EXPECT_TRUE(std::filesystem::exists(item + "/locked/inside"));
}

TEST_F(CleanerTest, VolumesMountedInsideAnItemStayAndTheOutcomeSaysSo) {
    const std::string emptied = make("Library/Logs/tool");
    const std::string deleted = make(".cache/tool");
    std::vector<std::string> mounts;
    int mountError = 0;
    // Both volumes are needed. If one cannot be mounted the loop ends early, and `mounts` still
    // lists what has to be unmounted.
    for (const std::string& item : {emptied, deleted}) {
        const std::string point = item + "/sub/mnt";
        std::filesystem::create_directories(point);
        if (::mount("sorvane-test", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
            // Saved at once, since the calls that follow, unmounting among them, may overwrite
            // errno before the skip message is made.
            mountError = errno;
            break;
        }
        mounts.push_back(point);
        test::writeFile(point + "/inside", "kept");
    }
    std::vector<CleanupOutcome> outcomes;
    if (mounts.size() == 2)
        outcomes = clean({finding(emptied, CleanupAction::deleteContents()),
                          finding(deleted, CleanupAction::delete_())});
    std::vector<std::string> kept;
    // Looks at the volumes while they are still mounted, then unmounts them. This comes before the
    // skip and the checks, so that no early return leaves a mount behind in the temporary folder.
    for (const std::string& point : mounts) {
        if (std::filesystem::exists(point + "/inside"))
            kept.push_back(point);
        ::umount2(point.c_str(), MNT_DETACH);
    }
    if (mounts.size() != 2)
        GTEST_SKIP() << "the kernel refused to mount a tmpfs here: " << std::strerror(mountError);
    // Equal lists mean that the file on each volume survived.
    EXPECT_EQ(kept, mounts) << "nothing inside another volume goes";
    // Both went in part: neither cleaned nor left alone.
    EXPECT_EQ(outcomes[0].message, "Part of it was emptied; 1 item is still there (in use, "
                                   "protected or on another volume): sub.");
    // A partial outcome is no success, though everything outside the volume went. The emptied item
    // names "sub", its own entry that stayed, and not the mount point deeper down.
    EXPECT_TRUE(outcomes[0].partial);
    EXPECT_FALSE(outcomes[0].succeeded);
    EXPECT_TRUE(outcomes[1].partial);
    EXPECT_FALSE(outcomes[1].succeeded);
    EXPECT_EQ(outcomes[1].message, "Part of it was removed; 1 item could not be removed and is "
                                   "still there (another volume is mounted there).");
    EXPECT_FALSE(std::filesystem::exists(emptied + "/file"));
    EXPECT_FALSE(std::filesystem::exists(deleted + "/file"));
}

TEST_F(CleanerTest, TrashFailuresSayTheirCauseOnce) {
    const std::string trash = home + "/.local/share/Trash";
    // Makes the item anew and moves it to the Trash in a child with its own environment. An empty
    // `dataHome` stands for an unset XDG_DATA_HOME, any other text is set as its value. The
    // message is the second half of the returned pair.
    const auto trashOne = [&](const std::string& dataHome) {
        const std::string item = make("item");
        return test::runInChild([&] {
            ::setenv("HOME", home.c_str(), 1);
            if (dataHome.empty())
                ::unsetenv("XDG_DATA_HOME");
            else
                ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            ScriptedRunner none;
            Cleaner cleaner(SafetyGuard(home, SafetyGuard::Origins::trusted), none);
            return cleaner.clean({finding(item, CleanupAction::moveToTrash())}, {}, {}, {})[0]
                .message;
        });
    };

    // With a plain file where the Trash keeps its "files" folder, the move fails with the system's
    // "not a directory", and that cause has to appear once in the sentence.
    test::writeFile(trash + "/files", "a file where a folder belongs");
    EXPECT_EQ(trashOne("").second,
              "It couldn\u2019t be moved to the Trash (not a directory). Nothing was changed.");
    std::filesystem::remove_all(trash);

    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_directories(home + "/.local/share");
    // The link leads to a folder that could well take the item, so the refusal is about the link
    // itself. The check below shows that nothing was put behind it.
    std::filesystem::create_directory_symlink(dir / "elsewhere", trash);
    EXPECT_EQ(trashOne("").second,
              "The Trash folder " + trash + " is a symbolic link, so nothing was moved to it.");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));

    // A data folder inside the home folder, on a volume of its own.
    const auto data = std::filesystem::path(home) / "data";
    // XDG_DATA_HOME will point here, which puts the Trash on the mounted volume while the item
    // stays on the home's own. Renaming does not work across volumes.
    std::filesystem::create_directories(data);
    if (::mount("sorvane-test", data.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "the kernel refused to mount a tmpfs here: " << std::strerror(errno);
    const std::string otherVolume = trashOne(data.string()).second;
    ::umount2(data.c_str(), MNT_DETACH);
    EXPECT_EQ(otherVolume, "It\u2019s on another volume than the Trash, so it was left alone.");
    EXPECT_TRUE(std::filesystem::exists(home + "/item/file"));

    // A data folder outside the home folder keeps a Trash no scan sees or empties.
    EXPECT_EQ(trashOne((dir / "outside").string()).second,
              "It was left where it is: your Trash ($XDG_DATA_HOME/Trash) is outside your home "
              "folder, where cleaning can\u2019t see or empty it. Nothing was changed.");
    // The refusal comes before any Trash folder is created there.
    EXPECT_FALSE(std::filesystem::exists(dir / "outside/Trash"));
}

TEST_F(CleanerTest, EmptyingTheTrashKeepsItUsableAndTakesWhatIsWriteProtected) {
    const std::filesystem::path trash = dir / "home/.local/share/Trash";
    // Made by root and then handed over, so that nobody can create the Trash inside it. The
    // content follows in the child, so it has nobody as its owner from the start.
    std::filesystem::create_directories(dir / "home/.local/share");
    ASSERT_NO_FATAL_FAILURE(giveHomeToNobody());
    // Puts the success flag in front of the message, since the child can send back just one
    // string.
    const auto describe = [](const CleanupOutcome& outcome) {
        return (outcome.succeeded ? "ok " : "failed ") + outcome.message;
    };
    const auto [status, result] = cleanAsNobody(trashItem(), describe, [&] {
        // What a user's Trash holds: a read-only folder, a file without a write bit, a
        // folder nobody may enter, the bookkeeping files other programs keep, a files/
        // the user may not list, an info/ that is a link to a folder elsewhere.
        test::writeFile(trash / "files/ro-folder/inside.txt", "x");
        test::writeFile(trash / "files/readonly.txt", "x");
        // Two levels without any permission. Further down, the inner one is closed before the
        // outer one, because a closed folder cannot be passed through any more to change what is
        // inside.
        test::writeFile(trash / "files/locked/deep/secret", "x");
        test::writeFile(trash / "expunged/old", "x");
        test::writeFile(trash / "directorysizes", "");
        test::writeFile(dir / "home/elsewhere/ro-folder.trashinfo", "[Trash Info]\n");
        // The target holds a file that looks like Trash bookkeeping. It has to survive, as it lies
        // outside the Trash.
        std::filesystem::create_directory_symlink(dir / "home/elsewhere", trash / "info");
        ::chmod((trash / "files/readonly.txt").c_str(), 0444);
        ::chmod((trash / "files/ro-folder").c_str(), 0555);
        ::chmod((trash / "files/locked/deep").c_str(), 0);
        ::chmod((trash / "files/locked").c_str(), 0);
        ::chmod((trash / "files").c_str(), 0300);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(result, "ok emptied");
    // Both folders have to be there afterwards as real, empty folders. For "info" this means that
    // the link was replaced and not emptied.
    for (const char* kept : {"files", "info"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(trash / kept)) << kept;
        EXPECT_TRUE(std::filesystem::is_directory(trash / kept)) << kept;
        EXPECT_TRUE(std::filesystem::is_empty(trash / kept)) << kept;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "home/elsewhere/ro-folder.trashinfo"))
        << "emptying went through the link";
    // What else lay in the Trash folder goes entirely, unlike the two folders above.
    EXPECT_FALSE(std::filesystem::exists(trash / "expunged"));
    EXPECT_FALSE(std::filesystem::exists(trash / "directorysizes"));
}

// A folder the user owns that holds a root-owned one (what `sudo npm install` leaves) is
// emptied from the Trash as far as the user may; what stays keeps its info file, so the
// Trash still lists it with the place it came from.
TEST_F(CleanerTest, AnEntryLeftInTheTrashKeepsItsInfoFile) {
    const std::filesystem::path trash = dir / "home/.local/share/Trash";
    test::writeFile(trash / "files/project/node_modules/.bin/tool", "x");
    test::writeFile(trash / "files/project/package.json", "{}");
    test::writeFile(trash / "files/project/root-owned/lib.js", "x");
    test::writeFile(trash / "files/gone.txt", "x");
    test::writeFile(trash / "info/project.trashinfo", "[Trash Info]\nPath=/home/me/project\n");
    test::writeFile(trash / "info/gone.txt.trashinfo", "[Trash Info]\nPath=/home/me/gone.txt\n");
    // Describes an entry that is not in "files", so it lists nothing and goes with the rest.
    test::writeFile(trash / "info/orphan.trashinfo", "[Trash Info]\nPath=/home/me/orphan\n");
    ASSERT_NO_FATAL_FAILURE(giveHomeToNobody());
    // Root's, and not writable by anyone else: its file cannot go.
    ASSERT_EQ(::chown((trash / "files/project/root-owned").c_str(), 0, 0), 0);
    // The file is root's like its folder, but it is the folder's mode, set to 0755 below, that
    // keeps nobody from removing it.
    ASSERT_EQ(::chown((trash / "files/project/root-owned/lib.js").c_str(), 0, 0), 0);
    ::chmod((trash / "files/project/root-owned").c_str(), 0755);

    const auto [status, result] = cleanAsNobody(trashItem(), [](const CleanupOutcome& outcome) {
        return std::string(outcome.partial ? "partial " : "not partial ") + outcome.message;
    });
    EXPECT_EQ(status, 0);
    // Names the Trash entry, files/project, and not the file deep inside that could not go: the
    // entry is what the Trash lists and what its info file belongs to.
    EXPECT_EQ(result, "partial Part of it was emptied; 1 item is still there (in use, protected "
                      "or on another volume): files/project.");
    EXPECT_TRUE(std::filesystem::exists(trash / "files/project/root-owned/lib.js"));
    // The entry that stays was still emptied as far as possible, so its info file now describes a
    // smaller project.
    EXPECT_FALSE(std::filesystem::exists(trash / "files/project/package.json"));
    EXPECT_TRUE(std::filesystem::exists(trash / "info/project.trashinfo"))
        << "the entry that stays is still listed";
    EXPECT_FALSE(std::filesystem::exists(trash / "files/gone.txt"));
    // An entry that went completely takes its info file with it.
    EXPECT_FALSE(std::filesystem::exists(trash / "info/gone.txt.trashinfo"));
    EXPECT_FALSE(std::filesystem::exists(trash / "info/orphan.trashinfo"));
}

// What a clean moves to the Trash is never erased by the same clean, whichever comes
// first; in the order a clean goes, emptying the Trash comes first anyway.
TEST_F(CleanerTest, WhatAcleanMovesToTheTrashSurvivesItsEmptying) {
    const std::string trash = make(".local/share/Trash/files/old");
    test::writeFile(dir / "home/.local/share/Trash/info/old.trashinfo", "[Trash Info]\n");
    const std::string emulator = make(".android/avd/Pixel.avd");
    const Finding moved = finding(emulator, CleanupAction::moveToTrash());
    const Finding emptied("trash", FindingKind::knownLocation, "Trash",
                          home + "/.local/share/Trash", 10, 10, std::nullopt, Risk::careful,
                          CleanupAction::deleteContents());
    EXPECT_EQ(Cleaner::cleaningOrder({moved, emptied}), (std::vector<Finding>{emptied, moved}));

    // Given the other way round, as an older caller might.
    const auto outcomes = clean({moved, emptied});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].succeeded);
    // The name the item got inside "files". The info file checked below is this name with
    // .trashinfo added.
    EXPECT_EQ(outcomes[0].trashEntry, "Pixel.avd");
    EXPECT_TRUE(outcomes[1].succeeded) << outcomes[1].message;
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/files/Pixel.avd/file"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/Trash/info/Pixel.avd.trashinfo"));
    // The emptying did its work on the older entry, so the moved item was spared for itself and
    // not because nothing was emptied.
    EXPECT_FALSE(std::filesystem::exists(trash)) << "what was there before is emptied";
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/Trash/info/old.trashinfo"));
}

// Removals first, then the tools that remove one item, then the tools that prune what
// nothing uses; the given order within each.
TEST_F(CleanerTest, TheCleaningOrder) {
    // Makes a finding that differs from the others in its path, its action and, for the Trash, its
    // category.
    const auto item = [&](const char* path, CleanupAction action, const char* category = "c") {
        return Finding(category, FindingKind::knownLocation, path, home + "/" + path, 10, 10,
                       std::nullopt, Risk::safe, std::move(action));
    };
    const Finding store = item("store", command(ToolCommand::pnpmStorePrune));
    const Finding modules = item("modules", CleanupAction::delete_());
    const Finding npm = item("npm", command(ToolCommand::npmCacheClean));
    const Finding worktree = item("worktree", command(ToolCommand::gitWorktreeRemove));
    const Finding trashed = item("avd", CleanupAction::moveToTrash());
    const Finding emptied = item("logs", CleanupAction::deleteContents());
    // Has the same action as "logs" but is expected in front of everything, so the action alone
    // does not decide the place.
    const Finding trash = item("Trash", CleanupAction::deleteContents(), "trash");
    // The work tree is cleaned by a command and still keeps its place between "modules" and "avd",
    // among the removals. The two prunes go last, so that they also find what those removals left
    // unused, and "store" stays ahead of "npm" as given.
    EXPECT_EQ(Cleaner::cleaningOrder({store, modules, npm, worktree, trashed, emptied, trash}),
              (std::vector<Finding>{trash, modules, worktree, trashed, emptied, store, npm}));
}

// A prune frees what the tool removed, and emptying the Trash what was in it when it ran,
// both measured: not what the scan found, which the tool may leave or the Trash outgrow. A
// place another item's tool cleaned counts what went there.
TEST_F(CleanerTest, PrunesAndEmptyingTheTrashFreeWhatTheyRemoved) {
    const auto npm = dir / "home/.npm";
    test::writeFile(npm / "_cacache/old.bin", std::string(300'000, 'o'));
    test::writeFile(npm / "_cacache/index", std::string(100'000, 'i'));
    test::writeFile(npm / "other/old.bin", std::string(200'000, 'o'));
    test::writeFile(dir / "home/.local/share/Trash/files/big.bin", std::string(500'000, 't'));
    test::writeFile(dir / "home/.local/share/Trash/info/big.bin.trashinfo", "[Trash Info]\n");
    // One run takes a file from both npm folders, so the second item is covered by the first one's
    // call and yet has freed space of its own. The index stays, which makes the freed size smaller
    // than the folder.
    runner.answers["npm"] = [&](const std::vector<std::string>&) {
        std::filesystem::remove(npm / "_cacache/old.bin");
        std::filesystem::remove(npm / "other/old.bin");
        return ProcessResult{0, ""};
    };
    const auto outcomes = clean(
        {trashItem(), finding((npm / "_cacache").string(), command(ToolCommand::npmCacheClean)),
         finding((npm / "other").string(), command(ToolCommand::npmCacheClean))});
    ASSERT_EQ(outcomes.size(), 3u);
    // In the order of the items, counting just what went: the 100,000 bytes of the index are not
    // part of the second number.
    const std::int64_t expected[] = {500'000, 300'000, 200'000};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(outcomes[i].succeeded) << outcomes[i].message;
        // Disk space goes by blocks, so the sizes cannot match exactly. With blocks of 4096 bytes,
        // 300,000 bytes take 74 blocks or 303,104 bytes, well within the 12,288 allowed. The Trash
        // also frees the block of its info file.
        EXPECT_NEAR(double(outcomes[i].freedBytes), double(expected[i]), 3 * 4096.0)
            << outcomes[i].finding.path;
        // Space that was freed and space that was merely moved to the Trash are counted apart, and
        // nothing was moved here.
        EXPECT_EQ(outcomes[i].trashedBytes, 0);
    }
    EXPECT_TRUE(std::filesystem::exists(npm / "_cacache/index"));
}

// A removal that stops half-way is neither a success nor "nothing changed": it says what
// is left, and what went is measured.
TEST_F(CleanerTest, APartialRemovalSaysWhatWentAndWhatIsLeft) {
    const std::string cache = make("Library/Caches/partly");
    test::writeFile(dir / "home/Library/Caches/partly/big.bin", std::string(200'000, 'b'));
    const auto immutable = dir / "home/Library/Caches/partly/locked/pinned";
    test::writeFile(immutable, "x");
    // An immutable file cannot be removed even by root, so this case needs no change of user. The
    // object is false where the flag could not be set.
    test::Immutable pinned(immutable);
    if (!pinned)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    Finding item = finding(cache, CleanupAction::delete_());
    // Replaces the made-up 10 bytes with the real size, because the upper limit checked below
    // would mean nothing otherwise.
    item.exclusiveBytes = DiskUsage::measure(cache, false).exclusiveBytes;
    const auto outcomes = clean({item});
    // The flag has to go before the first ASSERT, which may leave the test early: the temporary
    // folder cannot be removed while the file is pinned.
    pinned.clear();
    ASSERT_EQ(outcomes.size(), 1u);
    const CleanupOutcome& outcome = outcomes[0];
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.partial);
    // The cause differs from the "permission denied" of a folder with another owner: the system
    // reports an immutable file as an operation that is not permitted.
    EXPECT_EQ(outcome.message, "Part of it was removed; 1 item could not be removed and is still "
                               "there (operation not permitted).");
    EXPECT_FALSE(std::filesystem::exists(dir / "home/Library/Caches/partly/big.bin"));
    // At least the big file has to be counted. Together with the next check this bounds the number
    // from both sides without relying on the block size.
    EXPECT_GE(outcome.freedBytes, 200'000);
    EXPECT_LT(outcome.freedBytes, item.exclusiveBytes) << "what stays is not counted";
    ASSERT_TRUE(outcome.fix);
    // Part of the item is still there, so the fix offers to show it.
    EXPECT_EQ(outcome.fix, CleanupFix::revealInFinder(cache));
}
