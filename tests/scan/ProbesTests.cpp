/*
 * Feeds the probes canned tool outcomes, either a finished process or a stored exception, and
 * checks the findings, warnings and failure texts that come back. The later tests work on real
 * temporary folders and on repositories made by the git helper, because those probes read the
 * disk. A tool that is not installed yields neither findings nor a warning, while a tool that ran
 * and failed yields a warning built on the text of failureReason. The worktree tests share a
 * fixture that commits once; each test then adds its own linked worktree before it calls
 * worktreeFinding.
 */
#include "scan/Probes.h"

#include "model/Text.h"
#include "platform/FileAttributes.h"
#include "scan/ProjectTestSupport.h"
#include "support/TestSupport.h"
#include "tools/ToolRunner.h"
#include "tools/ToolRunnerError.h"

#include <gtest/gtest.h>

using namespace sorvane;

namespace {

ToolOutcome result(int status, std::string output) {
    return ProcessResult{status, std::move(output)};
}

// Being a template keeps the concrete exception type inside the pointer. A parameter of type
// std::exception would slice the object, and the probe could no longer tell a missing tool from a
// timeout.
template <typename Error> ToolOutcome error(Error e) {
    return std::make_exception_ptr(std::move(e));
}

} // namespace

// An empty optional means there is nothing to report, which covers both exit status 0 and a tool
// that is not installed.
TEST(Probes, FailureReason) {
    EXPECT_EQ(Probes::failureReason(result(0, "fine")), std::nullopt);
    EXPECT_EQ(Probes::failureReason(result(1, "")), "exit status 1");
    // Only the first line with text is quoted. The "\n" and "\r\n" at the start make blank lines
    // that are skipped, and "more" and "lines" are dropped, so the warning stays on one line.
    EXPECT_EQ(Probes::failureReason(result(1, "\n\r\nerror: boom\nmore\nlines")),
              "exit status 1: error: boom");
    // U+2028, the Unicode line separator, ends a line just as "\n" does.
    EXPECT_EQ(Probes::failureReason(result(2, "first\u2028second")), "exit status 2: first");
    EXPECT_EQ(Probes::failureReason(error(ToolRunnerError::toolNotFound("xcrun"))), std::nullopt);
    // The limit is given in seconds and told in minutes: 600 / 60 = 10.
    EXPECT_EQ(Probes::failureReason(error(ToolRunnerError::timedOut("tmutil", 600))),
              "`tmutil` did not finish within 10 minutes and was stopped");
    // An exception of another type is reported by its own message, with no prefix.
    EXPECT_EQ(Probes::failureReason(error(std::runtime_error("could not start"))),
              "could not start");
}

TEST(Probes, UnavailableSimulators) {
    const std::string home = "/home/u";
    // Without xcrun there can be no simulators to list, so the result is empty and not a failure.
    const auto missing =
        Probes::unavailableSimulators(error(ToolRunnerError::toolNotFound("xcrun")), home);
    EXPECT_TRUE(missing.findings.empty());
    EXPECT_TRUE(missing.warnings.empty());

    const auto failed = Probes::unavailableSimulators(result(1, "error: boom\nmore\n"), home);
    EXPECT_TRUE(failed.findings.empty());
    EXPECT_EQ(failed.warnings,
              (std::vector<std::string>{"Unavailable simulators could not be listed (xcrun simctl "
                                        "failed: exit status 1: error: boom)"}));

    const std::string unreadable =
        "Unavailable simulators could not be listed (xcrun simctl returned unreadable output)";
    // Each output comes with exit status 0 but breaks the expected shape at some level: no JSON,
    // no top-level object, "devices" missing or not an object, a runtime that holds no array, or
    // an entry that is no object. All of them give the same warning, so bad output is never
    // mistaken for an empty list.
    for (const char* output :
         {"", "not json", "[]", "{\"devices\": []}", "{\"devices\": {\"r\": {}}}",
          "{\"devices\": {\"r\": [1]}}", "{\"other\": {}}"}) {
        const auto bad = Probes::unavailableSimulators(result(0, output), home);
        EXPECT_TRUE(bad.findings.empty()) << output;
        EXPECT_EQ(bad.warnings, std::vector<std::string>{unreadable}) << output;
    }

    // Five entries go in and three come out: the one without a udid and the one whose udid is the
    // number 5 are dropped without a warning. One odd device therefore does not spoil the rest of
    // the list.
    const auto listed = Probes::unavailableSimulators(result(0, R"({"devices": {
        "com.apple.CoreSimulator.SimRuntime.iOS-16-4": [
          {"udid": "AAAA", "name": "iPhone 14", "availabilityError": "runtime profile not found"},
          {"name": "no udid"},
          {"udid": 5, "name": "udid not text"},
          {"udid": "BBBB", "name": "iPad"}
        ],
        "...": [{"udid": "CCCC", "name": "Odd"}]
      }})"),
                                                      home);
    EXPECT_TRUE(listed.warnings.empty());
    ASSERT_EQ(listed.findings.size(), 3u);
    // Keyed by udid so that the checks below do not rely on the order of the findings.
    std::map<std::string, Finding> byUDID;
    for (const Finding& f : listed.findings)
        byUDID[f.metadata.at("udid")] = f;
    const Finding& phone = byUDID.at("AAAA");
    // The runtime shown is the last dot-separated piece of the identifier:
    // "com.apple.CoreSimulator.SimRuntime.iOS-16-4" gives "iOS-16-4".
    EXPECT_EQ(phone.title, "iPhone 14 (iOS-16-4)");
    // The path is put together from the home folder and the udid; the test creates no such folder.
    EXPECT_EQ(phone.path, "/home/u/Library/Developer/CoreSimulator/Devices/AAAA");
    EXPECT_EQ(phone.categoryID, "simulators");
    EXPECT_EQ(phone.risk, Risk::safe);
    EXPECT_EQ(phone.action, CleanupAction::command(ToolCommand::simctlDelete, false));
    // The note is the device's availabilityError. BBBB has none, so its notes stay empty instead
    // of holding an empty string.
    EXPECT_EQ(phone.notes, std::vector<std::string>{"runtime profile not found"});
    EXPECT_TRUE(byUDID.at("BBBB").notes.empty());
    EXPECT_EQ(byUDID.at("CCCC").title, "Odd (...)"); // no piece: the whole identifier
}

TEST(Probes, LocalSnapshots) {
    EXPECT_TRUE(
        Probes::localSnapshots(error(ToolRunnerError::toolNotFound("tmutil"))).warnings.empty());
    EXPECT_EQ(
        Probes::localSnapshots(result(70, "cannot list")).warnings,
        std::vector<std::string>{
            "Local snapshots could not be listed (tmutil failed: exit status 70: cannot list)"});

    // Leading spaces, a tab and a "\r" before the line end are trimmed from the names. The heading
    // and "other line" name no snapshot and are passed over without a warning, which leaves two
    // findings in the order of the output.
    const auto listed = Probes::localSnapshots(
        result(0, "Snapshots for disk /:\n\n  com.apple.TimeMachine.2025-01-05-101010.local\n"
                  "\tcom.apple.os.update-ABCDEF\r\nother line\n"));
    EXPECT_TRUE(listed.warnings.empty());
    ASSERT_EQ(listed.findings.size(), 2u);
    const Finding& tm = listed.findings[0];
    EXPECT_EQ(tm.title, "com.apple.TimeMachine.2025-01-05-101010.local");
    // A snapshot is not a folder that can be opened, so its path is the name behind a "snapshot:"
    // prefix.
    EXPECT_EQ(tm.path, "snapshot:com.apple.TimeMachine.2025-01-05-101010.local");
    EXPECT_EQ(tm.kind, FindingKind::snapshot);
    EXPECT_EQ(tm.risk, Risk::review);
    EXPECT_EQ(tm.action, CleanupAction::command(ToolCommand::thinLocalSnapshots, false));
    EXPECT_EQ(tm.notes,
              std::vector<std::string>{
                  "Size unknown: APFS does not report snapshot sizes without a full diff."});
    // A snapshot of a macOS update gets no command, only an explanation, unlike the Time Machine
    // one above.
    EXPECT_EQ(listed.findings[1].action,
              CleanupAction::reportOnly("macOS update snapshot; finish or restart the pending "
                                        "update and macOS removes it"));
}

TEST(Probes, FullDiskAccessTriesTheFirstProtectedFolderThatExists) {
    test::TempDir home;
    const std::string h = home.path().string();
    // An empty home has no protected folder that could refuse a listing, and that counts as having
    // access.
    EXPECT_TRUE(Probes::hasFullDiskAccess(h)) << "nothing protected to test";
    // A plain file in place of the folder exists but cannot be listed, which stands in for a
    // refusal. Permission bits would not do when the tests run as root.
    test::writeFile(home / "Library/Mail", "a file cannot be listed");
    EXPECT_FALSE(Probes::hasFullDiskAccess(h));
    // The answer turns to true although Library/Mail still cannot be listed, so Library/Safari
    // must come before it in the order of candidates.
    std::filesystem::create_directories(home / "Library/Safari");
    EXPECT_TRUE(Probes::hasFullDiskAccess(h)) << "only the first existing candidate counts";
}

TEST(Probes, CommonGitDirResolvesRelativePaths) {
    test::TempDir dir;
    const auto gitDir = dir / "repo/.git/worktrees/feature";
    // Without a "commondir" file there is no shared folder to name.
    EXPECT_EQ(Probes::commonGitDir(gitDir.string()), std::nullopt);
    // The relative path starts at the git folder itself: two levels up from
    // repo/.git/worktrees/feature is repo/.git. The line end is trimmed and the ".." parts are
    // resolved in the result.
    test::writeFile(gitDir / "commondir", "../..\n");
    EXPECT_EQ(Probes::commonGitDir(gitDir.string()), (dir / "repo/.git").string());
    // An absolute path is taken as it stands, less the blanks around it and the slash at its end.
    // The test creates no such folder.
    test::writeFile(gitDir / "commondir", "  /elsewhere/repo/.git/ \n");
    EXPECT_EQ(Probes::commonGitDir(gitDir.string()), "/elsewhere/repo/.git");
}

namespace {

// A real repository with a linked worktree, read in-process.
class WorktreeProbe : public ::testing::Test {
protected:
    // Must stay the first member: repo and worktree are initialized from it, in the order of
    // declaration.
    test::TempDir dir;
    std::filesystem::path repo = dir / "repo";
    // Only a name until a test runs "git worktree add", which creates the folder.
    std::filesystem::path worktree = dir / "wt-feature";
    platform::GitRepositories repositories;

    // The commit is needed because a linked worktree must have something to check out.
    void SetUp() override {
        test::git(repo, {"init", "-q"});
        test::writeFile(repo / "README", "hello");
        test::git(repo, {"add", "README"});
        test::git(repo, {"commit", "-q", "-m", "first"}, 1'700'000'000);
    }

    // Git names this folder after the last part of the worktree's path, not after the branch:
    // "wt-feature" here, even when the branch is "lonely". It exists only once the worktree has
    // been added.
    std::string gitDir() const { return (repo / ".git/worktrees" / worktree.filename()).string(); }
};

} // namespace

TEST_F(WorktreeProbe, BranchWithChangesAndUnpushedCommits) {
    // An upstream that is three commits behind the worktree's branch.
    test::git(dir.path(), {"clone", "-q", "--bare", repo.string(), (dir / "origin.git").string()});
    test::git(repo, {"remote", "add", "origin", (dir / "origin.git").string()});
    // Creates origin/main, which the next command starts from. The branch is called main because
    // the git helper sets init.defaultBranch.
    test::git(repo, {"fetch", "-q", "origin"});
    // Starting from a remote-tracking branch makes git set origin/main as the upstream of
    // "feature", so the probe has something to count against.
    test::git(repo, {"worktree", "add", "-q", "-b", "feature", worktree.string(), "origin/main"});
    // Empty commits raise the unpushed count to 3 without touching a file, so they add nothing to
    // the count of uncommitted changes.
    for (int i = 0; i < 3; ++i)
        test::git(worktree, {"commit", "-q", "--allow-empty", "-m", "work " + std::to_string(i)});
    // One untracked file and one modified file make the 2 uncommitted changes; both sorts count.
    test::writeFile(worktree / "new-file", "x");
    test::writeFile(worktree / "README", "changed");

    const Finding f = Probes::worktreeFinding(worktree.string(), gitDir(), repositories);
    EXPECT_EQ(f.categoryID, "worktrees");
    EXPECT_EQ(f.kind, FindingKind::worktree);
    EXPECT_EQ(f.title, "wt-feature");
    EXPECT_EQ(f.path, worktree.string());
    EXPECT_EQ(f.notes,
              (std::vector<std::string>{
                  "2 uncommitted change(s): git refuses to remove it until they are committed or "
                  "discarded",
                  "3 commit(s) not pushed. They stay in the main repository on branch feature."}));
    EXPECT_EQ(f.risk, Risk::careful);
    // "git worktree remove" refuses a worktree with changes unless forced, so no command is
    // offered. Unpushed commits alone would not be the stated reason.
    EXPECT_EQ(f.action, CleanupAction::reportOnly("has uncommitted changes"));
    EXPECT_EQ(f.metadata, (std::map<std::string, std::string>{{"gitDir", gitDir()},
                                                              {"mainRepo", repo.string()},
                                                              {"branch", "feature"},
                                                              {"kind", "worktree"}}));
    // With the git folder present, the worktree is dated by the time of its index.
    EXPECT_EQ(f.lastActivity, platform::modificationTime(gitDir() + "/index"));
}

TEST_F(WorktreeProbe, BranchWithoutUpstream) {
    // This branch starts from the local HEAD, so git gives it no upstream.
    test::git(repo, {"worktree", "add", "-q", "-b", "lonely", worktree.string()});
    const Finding f = Probes::worktreeFinding(worktree.string(), gitDir(), repositories);
    EXPECT_EQ(f.notes, std::vector<std::string>{"Branch lonely has no upstream (never pushed). "
                                                "Its commits stay in the main repository."});
    EXPECT_EQ(f.risk, Risk::careful);
    // Commits that were never pushed raise the risk but do not block removal, since the branch
    // lives on in the main repository.
    EXPECT_EQ(f.action, CleanupAction::command(ToolCommand::gitWorktreeRemove, false));
}

TEST_F(WorktreeProbe, DetachedAndClean) {
    test::git(repo, {"worktree", "add", "-q", "--detach", worktree.string()});
    const Finding f = Probes::worktreeFinding(worktree.string(), gitDir(), repositories);
    EXPECT_EQ(f.notes, std::vector<std::string>{"Detached HEAD"});
    EXPECT_EQ(f.risk, Risk::review);
    EXPECT_EQ(f.action, CleanupAction::command(ToolCommand::gitWorktreeRemove, false));
    // The key is left out altogether when no branch is checked out, so readers must not assume it
    // is there.
    EXPECT_FALSE(f.metadata.contains("branch"));
}

TEST_F(WorktreeProbe, OrphanedWhenItsGitFolderIsGone) {
    test::git(repo, {"worktree", "add", "-q", "-b", "feature", worktree.string()});
    test::writeFile(worktree / "package.json", "{}");
    // Leaves the worktree with a ".git" file that points at nothing.
    std::filesystem::remove_all(gitDir());
    const Finding f = Probes::worktreeFinding(worktree.string(), gitDir(), repositories);
    // HEAD was in the deleted folder, so no branch can be read and the detached note appears too,
    // although the worktree was made on "feature".
    EXPECT_EQ(f.notes, (std::vector<std::string>{"Detached HEAD",
                                                 "Orphaned: its repository metadata is gone. "
                                                 "Delete the folder by hand after checking it."}));
    EXPECT_EQ(f.risk, Risk::careful);
    EXPECT_EQ(f.action, CleanupAction::reportOnly("orphaned worktree"));
    // Neither mainRepo nor branch can be found any more, and both are left out; gitDir still
    // records where the pointer leads.
    EXPECT_EQ(f.metadata,
              (std::map<std::string, std::string>{{"gitDir", gitDir()}, {"kind", "worktree"}}));
    // Without an index, the newest manifest in the worktree dates it.
    EXPECT_EQ(f.lastActivity, platform::modificationTime((worktree / "package.json").string()));
}

TEST_F(WorktreeProbe, ReadsWithoutRunningAConfiguredMonitorOrRewritingTheIndex) {
    test::git(repo, {"worktree", "add", "-q", "-b", "feature", worktree.string()});
    // The script creates this file when it runs, so its existence afterwards proves that the probe
    // started it.
    const auto marker = dir / "monitor-ran";
    test::writeExecutable(dir / "monitor", "touch '" + marker.string() + "'\nexit 1\n");
    // Linked worktrees share the main repository's configuration, so the setting applies to
    // wt-feature too.
    test::git(repo, {"config", "core.fsmonitor", (dir / "monitor").string()});
    // The file's time no longer matches the index, so a status allowed to write would
    // refresh the index.
    test::setModificationTime(worktree / "README", dateFromUnix(1'600'000'000));
    const auto index = std::filesystem::path(gitDir()) / "index";
    // Taken after the last git command of the setup, whose own writes would otherwise count
    // against the probe.
    const auto before = std::filesystem::last_write_time(index);

    const Finding f = Probes::worktreeFinding(worktree.string(), gitDir(), repositories);
    // README has a new time but the same content, so it must not be counted as an uncommitted
    // change.
    EXPECT_EQ(f.notes, std::vector<std::string>{"Branch feature has no upstream (never pushed). "
                                                "Its commits stay in the main repository."});
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the configured monitor ran";
    EXPECT_EQ(std::filesystem::last_write_time(index), before) << "the index was rewritten";
}
