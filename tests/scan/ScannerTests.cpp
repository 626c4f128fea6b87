/*
 * Runs the scanner against a small home folder built on disk and checks the report and the
 * progress events it gives. The fixture makes cache folders, git repositories, a worktree and
 * shell scripts standing in for xcrun and tmutil; a runner that looks in the scripts' folder first
 * feeds these to a Scanner, and findings are then looked up by path. The fixture's tests share one
 * layout, so the expected total of twelve findings and the counts derived from it change when the
 * fixture does. Further tests use a bare temporary home to check throttling, wording and titles on
 * their own. Others cover exclusions, failing tools, files in use, slow tools, parallel git
 * reading and cancelling.
 */
#include "scan/Scanner.h"

#include "model/ScanStore.h"

#include "scan/Catalog.h"
#include "scan/DiskUsage.h"
#include "scan/ProjectTestSupport.h"
#include "support/TestSupport.h"
#include "tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace sorvane;

namespace {

// Collects progress events for a check after the scan. The callback captures this object by
// pointer, so a Recorder has to outlive the scan it is given to. The lock covers only the
// callback's writes; the tests read events directly, which is sound once scan() has returned.
struct Recorder {
    std::mutex lock;
    std::vector<ScanProgress> events;
    Scanner::Progress callback() {
        return [this](const ScanProgress& p) {
            std::lock_guard guard(lock);
            events.push_back(p);
        };
    }
};

// Looks a finding up by its exact path, with no normalising, and returns the first match. The
// result is a reference into the report's own vector, so the report must stay alive and unchanged
// while it is used; a temporary report would leave it dangling.
const Finding& findingAt(const ScanReport& report, const std::string& path) {
    for (const Finding& f : report.findings)
        if (f.path == path)
            return f;
    // Throwing instead of returning null lets callers use the reference without a check, and lets
    // EXPECT_NO_THROW serve as a test that a path is listed.
    throw std::runtime_error("no finding for " + path);
}

// A home folder with catalog locations, projects in git, a worktree and fake Apple tools.
class ScanFixture : public ::testing::Test {
protected:
    // The order of these members matters: they are initialised top to bottom, and home, bin and
    // dev are built from the ones above them. GoogleTest makes a new fixture object for each test,
    // so each one gets its own folder and may change the files freely.
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    // The fake tools lie beside the home folder, not in it, so they are not part of what is
    // scanned.
    std::filesystem::path bin = dir / "bin";
    std::filesystem::path dev = home / "Developer";

    // Builds the layout the tests count on. Steps within a repository are ordered: what should be
    // tracked is written, added and committed first, and the worktree can only be made from shop
    // once shop has a commit to branch from.
    void SetUp() override {
        test::writeFile(home / ".npm/_cacache/index/a", std::string(50'000, 'n'));
        test::writeFile(home / "Library/Developer/Xcode/DerivedData/App-abc/Build/x",
                        std::string(100'000, 'x'));
        // The date has a part beyond the whole second, while the end-to-end test expects exactly
        // 1'600'000'000 as the last activity. The pair therefore also checks that the fraction is
        // dropped on the way into the report.
        test::setModificationTime(home / "Library/Developer/Xcode/DerivedData/App-abc/Build/x",
                                  dateFromUnix(1'600'000'000, 500));
        // Listing this path as a folder fails with "Not a directory", which gives the tests a
        // location that exists but cannot be measured. It accounts for one warning and one finding
        // of zero bytes.
        test::writeFile(home / ".android/avd", "a file where a folder should be");
        // The folder name AAAA has to equal the udid the fake xcrun prints below, as that is what
        // ties the device's name to this folder.
        test::writeFile(home / "Library/Developer/CoreSimulator/Devices/AAAA/data",
                        std::string(10'000, 's'));

        // shop: a repository whose dist is committed; node_modules is not tracked.
        test::git(dev / "shop", {"init", "-q"});
        test::writeFile(dev / "shop/package.json", "{}");
        test::writeFile(dev / "shop/dist/app.js", "built");
        // Names the paths to add one by one, so dist goes into the commit on purpose although it
        // looks like build output.
        test::git(dev / "shop", {"add", "package.json", "dist"});
        test::git(dev / "shop", {"commit", "-q", "-m", "Ship it"}, 1'650'000'000);
        test::writeFile(dev / "shop/node_modules/pkg/index.js", std::string(200'000, 'm'));
        // site: dist is build output that git does not track.
        test::git(dev / "site", {"init", "-q"});
        test::writeFile(dev / "site/package.json", "{}");
        test::git(dev / "site", {"add", "package.json"});
        test::git(dev / "site", {"commit", "-q", "-m", "init"}, 1'650'000'000);
        test::writeFile(dev / "site/dist/out.js", std::string(30'000, 'd'));
        // loose: not in any repository.
        test::writeFile(dev / "loose/package.json", "{}");
        test::writeFile(dev / "loose/build/a.js", std::string(20'000, 'b'));
        // A worktree of shop with a change nobody committed, and its own node_modules.
        test::git(dev / "shop",
                  {"worktree", "add", "-q", "-b", "feature", (dev / "shop-feature").string()});
        // The checkout brought package.json with the content "{}", so writing other content makes
        // a tracked file differ from its commit. That is what turns the worktree into one with
        // uncommitted changes. The checkout also brought shop's committed dist, which adds a
        // finding of its own under shop-feature.
        test::writeFile(dev / "shop-feature/package.json", "{\"changed\": true}");
        test::writeFile(dev / "shop-feature/node_modules/x.js", std::string(40'000, 'w'));

        // The script ignores its arguments and prints the same device list for any call. The
        // quoted 'JSON' delimiter keeps the shell from expanding anything in the text.
        test::writeExecutable(
            bin / "xcrun",
            "cat <<'JSON'\n{\"devices\": {\"com.apple.CoreSimulator.SimRuntime.iOS-16-4\": "
            "[{\"udid\": \"AAAA\", \"name\": \"iPhone 14\"}]}}\nJSON\n");
        // The first line is a heading that must not turn into a finding; the second is the
        // snapshot's name, which the tests look up with "snapshot:" in front.
        test::writeExecutable(bin / "tmutil",
                              "echo 'Snapshots for disk /:'\n"
                              "echo 'com.apple.TimeMachine.2025-01-05-101010.local'\n");
    }
};

} // namespace

// Follows one full scan from options to report, then checks one finding of each sort in detail.
// The other fixture tests change one condition each and lean on the results established here.
TEST_F(ScanFixture, ScansAFixtureHomeEndToEnd) {
    const auto runner = test::runnerLookingFirstIn(bin);
    // No project roots are given, so the scan falls back to default ones, and Developer in the
    // home folder is found that way. A minimum size of 0 drops nothing, and the two flags turn on
    // the cache search and the project search.
    const Scanner scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner);
    Recorder progress;
    const ScanReport report = scanner.scan(progress.callback());
    const std::string h = home.string();
    const std::string d = dev.string();

    EXPECT_EQ(report.categories, Catalog::allCategories());
    // Largest first; entries of equal size, such as the two with zero bytes, may come in either
    // order.
    EXPECT_TRUE(std::is_sorted(
        report.findings.begin(), report.findings.end(),
        [](const Finding& a, const Finding& b) { return a.allocatedBytes > b.allocatedBytes; }));
    // The whole list is compared, so this also shows that git, both fake tools and the project
    // walk caused no warning.
    EXPECT_EQ(report.warnings, std::vector<std::string>{h + "/.android/avd could not be read (Not "
                                                            "a directory)"});
    EXPECT_GT(report.volumeTotalBytes, 0);
    // Five come from the caches and tools: npm, App-abc, avd, the simulator and the snapshot.
    // Seven come from Developer: node_modules and dist in shop, dist in site, build in loose, the
    // worktree itself, and the worktree's node_modules and dist.
    EXPECT_EQ(report.findings.size(), 12u);

    // Sizes are the measurement's; shared caches carry no date, other locations the newest file.
    const Finding& npm = findingAt(report, h + "/.npm/_cacache");
    // Allocated sizes depend on the file system's block size, so the expected value is measured
    // again here, not written as a number.
    const SizeResult npmSize = DiskUsage::measure(npm.path, false);
    EXPECT_EQ(npm.allocatedBytes, npmSize.allocatedBytes);
    EXPECT_EQ(npm.exclusiveBytes, npmSize.exclusiveBytes);
    EXPECT_GT(npm.allocatedBytes, 0);
    EXPECT_FALSE(npm.lastActivity);
    const Finding& derived = findingAt(report, h + "/Library/Developer/Xcode/DerivedData/App-abc");
    EXPECT_EQ(derived.lastActivity, dateFromUnix(1'600'000'000));
    EXPECT_EQ(derived.title, "App-abc");

    const Finding& avd = findingAt(report, h + "/.android/avd");
    EXPECT_TRUE(avd.isUnreadable());
    EXPECT_EQ(avd.allocatedBytes, 0);

    const Finding& simulator =
        findingAt(report, h + "/Library/Developer/CoreSimulator/Devices/AAAA");
    EXPECT_EQ(simulator.title, "iPhone 14 (iOS-16-4)");
    EXPECT_GT(simulator.allocatedBytes, 0);
    const Finding& snapshot =
        findingAt(report, "snapshot:com.apple.TimeMachine.2025-01-05-101010.local");
    // A snapshot is listed by name with no size of its own, so zero here does not mean that
    // measuring failed.
    EXPECT_EQ(snapshot.allocatedBytes, 0);
    EXPECT_EQ(snapshot.kind, FindingKind::snapshot);

    const Finding& modules = findingAt(report, d + "/shop/node_modules");
    EXPECT_EQ(modules.title, "shop");
    EXPECT_EQ(modules.kind, FindingKind::projectArtifact);
    EXPECT_EQ(modules.risk, Risk::safe);
    EXPECT_EQ(modules.action, CleanupAction::delete_());
    // Exactly one note: for a dependency folder the reinstall hint stands alone, and no remark on
    // tracking is added as it is for dist and build.
    EXPECT_EQ(modules.notes,
              std::vector<std::string>{
                  "Reinstall with your package manager (npm/pnpm/yarn/bun install)."});
    EXPECT_EQ(modules.metadata, (std::map<std::string, std::string>{{"project", d + "/shop"},
                                                                    {"artifact", "node_modules"},
                                                                    {"kind", "node_modules"}}));
    ASSERT_TRUE(modules.context);
    EXPECT_EQ(modules.context->repositoryPath, d + "/shop");
    EXPECT_EQ(modules.context->lastCommitSubject, "Ship it");
    EXPECT_EQ(modules.context->branch, "main");
    EXPECT_TRUE(modules.lastActivity);
    EXPECT_EQ(modules.allocatedBytes, DiskUsage::measure(modules.path, true).allocatedBytes);

    // The next three findings are all build folders and differ only in what git knows. Committed
    // in shop gives review and no deletion, untracked in site gives safe and deletion, and outside
    // a repository in loose gives review with deletion still offered.
    const Finding& tracked = findingAt(report, d + "/shop/dist");
    EXPECT_EQ(tracked.risk, Risk::review);
    EXPECT_EQ(tracked.action, CleanupAction::reportOnly(
                                  "committed to git; deleting it would change the repository"));
    EXPECT_TRUE(tracked.isInGit());

    const Finding& untracked = findingAt(report, d + "/site/dist");
    EXPECT_EQ(untracked.risk, Risk::safe);
    EXPECT_EQ(untracked.action, CleanupAction::delete_());
    EXPECT_EQ(untracked.notes.back(), "Not tracked by git, so it is build output, not source.");

    const Finding& loose = findingAt(report, d + "/loose/build");
    EXPECT_EQ(loose.risk, Risk::review);
    EXPECT_EQ(loose.action, CleanupAction::delete_());
    EXPECT_EQ(loose.notes.back(),
              "Not in a git repository: check it is not hand-written before deleting.");
    // A context is there even without a repository; only its repository path is empty. Code that
    // reads a context has to check the two separately.
    ASSERT_TRUE(loose.context);
    EXPECT_FALSE(loose.context->repositoryPath);

    const Finding& worktree = findingAt(report, d + "/shop-feature");
    EXPECT_EQ(worktree.kind, FindingKind::worktree);
    EXPECT_EQ(worktree.risk, Risk::careful);
    // The changed package.json alone is enough to block removal, whatever else the worktree holds.
    EXPECT_EQ(worktree.action, CleanupAction::reportOnly("has uncommitted changes"));
    EXPECT_EQ(worktree.notes.size(), 2u);
    EXPECT_EQ(worktree.metadata.at("branch"), "feature");
    EXPECT_EQ(worktree.metadata.at("mainRepo"), d + "/shop");
    ASSERT_TRUE(worktree.context);
    EXPECT_EQ(worktree.context->branch, "feature");

    const Finding& inside = findingAt(report, d + "/shop-feature/node_modules");
    EXPECT_EQ(inside.title, "shop-feature");
    EXPECT_EQ(inside.notes,
              (std::vector<std::string>{
                  "Reinstall with your package manager (npm/pnpm/yarn/bun install).",
                  "Inside worktree shop-feature; removing the worktree removes this too."}));

    // Phases come in order and the scan ends with "Done".
    ASSERT_FALSE(progress.events.empty());
    EXPECT_EQ(progress.events.front(),
              (ScanProgress{ScanPhase::cacheLocations, "Checking known cache locations"}));
    EXPECT_EQ(progress.events.back(),
              (ScanProgress{ScanPhase::diskUsage, "Done", 12, std::nullopt}));
    // Compares the phases by their enum values, so the enumerators have to be declared in the
    // order in which the scan runs them.
    EXPECT_TRUE(std::is_sorted(
        progress.events.begin(), progress.events.end(),
        [](const ScanProgress& a, const ScanProgress& b) { return a.phase < b.phase; }));
    // The first four events are compared whole, counts included. Both tools are announced before
    // the project search begins, even though their answers may arrive later.
    const std::vector<ScanProgress> expectedStart{
        {ScanPhase::cacheLocations, "Checking known cache locations"},
        {ScanPhase::cacheLocations, "Asking Xcode for unavailable simulators", 2, std::nullopt},
        {ScanPhase::cacheLocations, "Listing local snapshots", 2, std::nullopt},
        {ScanPhase::projectFolders, "Searching Developer"}};
    EXPECT_EQ(std::vector<ScanProgress>(progress.events.begin(), progress.events.begin() + 4),
              expectedStart);
}

// With a threshold far above anything in the fixture, what remains is exactly what the size filter
// does not apply to.
TEST_F(ScanFixture, MinimumSizeDropsSmallItemsButKeepsWorktreesAndUnmeasuredOnes) {
    const auto runner = test::runnerLookingFirstIn(bin);
    // The largest file in the fixture has 200'000 bytes, so every measured item falls below the
    // limit of 1'000'000.
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 1'000'000, true, true), *runner).scan({});
    std::set<std::string> paths;
    for (const Finding& f : report.findings)
        paths.insert(f.path);
    // The unreadable avd and the snapshot both report zero bytes, yet stay: their real size is
    // unknown, so it cannot be called small. The worktree stays whatever its size. Its
    // node_modules and dist are ordinary artifacts and go.
    EXPECT_EQ(paths, (std::set<std::string>{
                         (home / ".android/avd").string(), (dev / "shop-feature").string(),
                         "snapshot:com.apple.TimeMachine.2025-01-05-101010.local"}));
}

// What the exclusions keep is never listed, and a folder they keep is never entered: the
// catalog's items, a tool's, artifacts a pattern matches, an artifact holding a path the
// list names, and everything in a project folder the list names. The report counts what
// was kept out and starts its warnings with the list's bad entries.
TEST_F(ScanFixture, WhatTheExclusionsKeepIsNeverListed) {
    const auto runner = test::runnerLookingFirstIn(bin);
    ScanOptions options(home.string(), std::nullopt, 0, true, true);
    const std::string h = home.string();
    // Each entry reaches a finding by another route. ~/.npm is the parent of the finding, the
    // pattern matches node_modules at two depths, loose is a whole project, and AAAA comes from a
    // tool. Nothing creates site/dist/keep, so dist is held back because the listed path lies
    // inside it, whether or not it exists.
    for (const char* entry :
         {"~/.npm", "~/Developer/**/node_modules", "~/Developer/site/dist/keep",
          "~/Developer/loose", "~/Library/Developer/CoreSimulator/Devices/AAAA"})
        ASSERT_TRUE(options.exclusions.add(entry, h)) << entry;
    // A refused entry returns false but is not forgotten: the scan reports it as a warning further
    // down. The options therefore have to carry bad entries along with the good ones.
    EXPECT_FALSE(options.exclusions.add("Developer/relative", h));
    const ScanReport report = Scanner(options, *runner).scan({});
    std::set<std::string> paths;
    for (const Finding& f : report.findings)
        paths.insert(f.path);
    const std::string d = dev.string();
    for (const std::string& kept :
         {h + "/.npm/_cacache", d + "/shop/node_modules", d + "/shop-feature/node_modules",
          d + "/site/dist", d + "/loose/build",
          h + "/Library/Developer/CoreSimulator/Devices/AAAA"})
        EXPECT_FALSE(paths.contains(kept)) << kept;
    for (const std::string& listed : {h + "/Library/Developer/Xcode/DerivedData/App-abc",
                                      d + "/shop/dist", d + "/shop-feature"})
        EXPECT_TRUE(paths.contains(listed)) << listed;
    // Six of the usual twelve are kept out. Left are App-abc, avd, the snapshot, the worktree, and
    // dist in both shop and the worktree, which no entry covers.
    EXPECT_EQ(report.findings.size(), 12u - 6u);
    // The npm cache, the simulator, both node_modules and loose, met on the way and never
    // entered, and dist, which holds a path the list names.
    EXPECT_EQ(report.excludedCount, 6);
    ASSERT_FALSE(report.warnings.empty());
    EXPECT_EQ(report.warnings.front(), "--exclude \u201CDeveloper/relative\u201D is not an "
                                       "absolute path, ~/\u2026 or a pattern on one, so it was "
                                       "skipped.");
    // The count goes with the saved report; one without it reads as none kept out.
    EXPECT_EQ(ScanStore::decode(ScanStore::encode(report)).excludedCount, 6);
    // Works on a copy, so the count can be set to zero while all other fields stay as the scan
    // made them. Zero is not written at all, and decoding has to fill it in when the key is
    // absent.
    ScanReport none = report;
    none.excludedCount = 0;
    EXPECT_EQ(ScanStore::encode(none).find("excludedCount"), std::string::npos);
    EXPECT_EQ(ScanStore::decode(ScanStore::encode(none)).excludedCount, 0);
}

// Breaks one source of information at a time and checks that the scan still finishes. The tools'
// failures end up as warnings on the report, while the git failure ends up as a note on the
// finding it concerns.
TEST_F(ScanFixture, FailingToolsBecomeWarningsAndNotes) {
    // Replaces the script from SetUp. Exit status and printed text both have to reach the warning,
    // so each is given a recognisable value.
    test::writeExecutable(bin / "tmutil", "echo 'tmutil: permission denied'\nexit 70\n");
    // This one exits with status 0, so the failure only shows when the output is parsed. It checks
    // another path than the failing tmutil does.
    test::writeExecutable(bin / "xcrun", "echo '{not json'\n");
    // site's branch names a commit that is not there: HEAD cannot be read.
    test::writeFile(dev / "site/.git/refs/heads/main", std::string(40, '1') + "\n");
    const auto runner = test::runnerLookingFirstIn(bin);
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner).scan({});
    EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(),
                        "Local snapshots could not be listed (tmutil failed: exit status 70: "
                        "tmutil: permission denied)"),
              report.warnings.end());
    EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(),
                        "Unavailable simulators could not be listed (xcrun simctl returned "
                        "unreadable output)"),
              report.warnings.end());
    const Finding& dist = findingAt(report, (dev / "site/dist").string());
    // The same folder is rated safe when git can be read. Not knowing whether it is tracked raises
    // the risk to review but, unlike a committed folder, leaves deletion on offer.
    EXPECT_EQ(dist.risk, Risk::review);
    EXPECT_EQ(dist.action, CleanupAction::delete_());
    const std::string& note = dist.notes.back();
    // Only the start and end of the note are fixed, since the reader's own error text stands
    // between the brackets. That text has to name the broken ref so that a user can find it.
    EXPECT_TRUE(note.starts_with("Git could not say whether this is tracked (")) << note;
    EXPECT_NE(note.find("refs/heads/main"), std::string::npos) << note;
    EXPECT_TRUE(note.ends_with("): check it is not hand-written before deleting.")) << note;
}

// A folder any rule finds, node_modules among them, that holds files someone committed
// (test fixtures, say) is source: reported, never offered for deletion.
TEST_F(ScanFixture, ArtifactFoldersHoldingCommittedFilesAreReportedOnly) {
    const auto repo = dev / "vite";
    test::git(repo, {"init", "-q"});
    test::writeFile(repo / "package.json", "{}");
    test::writeFile(repo / "fixtures/app/node_modules/dep/index.js", "fixture");
    test::writeFile(repo / "fixtures/app/package.json", "{}");
    // Adds everything present at this moment. The root node_modules is written after the commit
    // for that reason; written earlier, it would be committed too and the test would lose its
    // untracked counterpart.
    test::git(repo, {"add", "."});
    test::git(repo, {"commit", "-q", "-m", "fixtures"}, 1'650'000'000);
    test::writeFile(repo / "node_modules/real/index.js", std::string(10'000, 'r')); // not tracked
    const auto runner = test::runnerLookingFirstIn(bin);
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner).scan({});

    // This folder has the same name as the installed one below, in the same repository, so only
    // the tracked files can account for the different result.
    const Finding& committed = findingAt(report, (repo / "fixtures/app/node_modules").string());
    EXPECT_EQ(committed.notes, std::vector<std::string>{})
        << "no package manager brings committed files back";
    EXPECT_EQ(committed.risk, Risk::review);
    EXPECT_EQ(committed.action, CleanupAction::reportOnly(
                                    "committed to git; deleting it would change the repository"));
    EXPECT_TRUE(committed.isInGit());
    const Finding& installed = findingAt(report, (repo / "node_modules").string());
    EXPECT_EQ(installed.risk, Risk::safe);
    EXPECT_EQ(installed.action, CleanupAction::delete_());
    EXPECT_EQ(installed.notes,
              std::vector<std::string>{
                  "Reinstall with your package manager (npm/pnpm/yarn/bun install)."})
        << "an untracked dependency folder reads as before";
}

// A program working inside a dependency folder marks that finding, and only that one;
// an older report without the mark reads as nothing in use.
TEST_F(ScanFixture, FindingsInUseNameTheirPrograms) {
    // The holder has to live until the scan is over, so it is a named local that goes at the end
    // of the test. It works in pkg, one level below the finding, which checks that use deeper down
    // counts for the item above it.
    const test::Holder server(test::Holder::Hold::workIn, (dev / "shop/node_modules/pkg").string());
    const auto runner = test::runnerLookingFirstIn(bin);
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner).scan({});

    const Finding& used = findingAt(report, (dev / "shop/node_modules").string());
    ASSERT_EQ(used.inUse.size(), 1u);
    EXPECT_EQ(used.inUse.front().pid, server.pid());
    // Checks the other findings too, so that a mark spreading to neighbours, such as shop's dist,
    // would fail the test.
    for (const Finding& f : report.findings)
        EXPECT_TRUE(f.path == used.path || f.inUse.empty()) << f.path;
}

// A store file that a dev server maps through a project's hard link marks the store as
// well as the project's node_modules: pnpm's store while the server runs.
TEST_F(ScanFixture, AStoreFileMappedThroughAHardLinkMarksTheStoreToo) {
    const auto store = home / ".local/share/pnpm/store";
    const auto stored = store / "v3/files/3f/1a2b-index.js";
    test::writeFile(stored, std::string(20'000, 'p'));
    const auto linked = dev / "shop/node_modules/.pnpm/pkg/index.js";
    std::filesystem::create_directories(linked.parent_path());
    // Gives one file two names, and a hard link needs both on the same file system; here both lie
    // under the home folder. The program opens only the project's name, so the store can be marked
    // only by recognising the file itself, not by comparing paths.
    std::filesystem::create_hard_link(stored, linked);
    const test::Holder server(test::Holder::Hold::map, linked.string());
    const auto runner = test::runnerLookingFirstIn(bin);
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner).scan({});

    const std::set<std::string> held{store.string(), (dev / "shop/node_modules").string()};
    for (const Finding& f : report.findings) {
        SCOPED_TRACE(f.path);
        if (held.contains(f.path)) {
            // An ASSERT, not an EXPECT, because front() on an empty vector in the next line would
            // be undefined.
            ASSERT_EQ(f.inUse.size(), 1u);
            EXPECT_EQ(f.inUse.front().pid, server.pid());
        } else {
            EXPECT_TRUE(f.inUse.empty());
        }
    }
    // The loop above only checks findings that are present and would pass without the store, so
    // its presence is checked here.
    EXPECT_NO_THROW(findingAt(report, store.string()));
}

// A program in a mount namespace of its own (a rootless container) that works in an item
// through a bind mount, at a path that exists only there, marks the item.
TEST_F(ScanFixture, AProgramOfAnotherMountNamespaceMarksTheItemItWorksIn) {
    if (!test::canMakeMountNamespaces())
        GTEST_SKIP() << "making a mount namespace needs root and unshare(1)";
    // Shows node_modules at mnt inside the holder's own namespace and runs "cd pkg" there. Seen
    // from the holder, its working folder is under mnt, so the scan has to lead it back to the
    // real folder.
    const auto holder =
        test::holdThroughBindMount(dev / "shop/node_modules", dir / "mnt", "cd pkg");
    ASSERT_TRUE(holder);
    const auto runner = test::runnerLookingFirstIn(bin);
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner).scan({});

    const Finding& used = findingAt(report, (dev / "shop/node_modules").string());
    // Compares process id and program name together, and so also rules out a second entry for the
    // same item.
    EXPECT_EQ(used.inUse, (std::vector<ProcessUse>{{holder->pid(), "sleep"}}));
    for (const Finding& f : report.findings)
        EXPECT_TRUE(f.path == used.path || f.inUse.empty()) << f.path;
}

// A search path that takes long to learn (a slow login shell) holds only the tools'
// items: the walk, git and the measurement go on meanwhile.
TEST_F(ScanFixture, ASlowSearchPathHoldsOnlyTheTools) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::string tools = bin.string();
    // The runner asks this function for its search path, and the function blocks until the test
    // releases it. It captures by reference, so released and tools are declared before the runner
    // and outlive it.
    ToolRunner runner(60, [&] {
        // Bounded, so that a failed check below cannot leave the scan waiting forever.
        released.wait_for(std::chrono::seconds(120));
        return std::vector<std::string>{tools};
    });
    std::mutex lock;
    std::condition_variable measured;
    bool measuring = false;
    // Sets the flag at the first "Measured" event, which proves that measuring began while the
    // search path was still blocked. Flag and wait share the lock, so the signal cannot slip in
    // between the test's check and its sleep.
    const Scanner::Progress progress = [&](const ScanProgress& event) {
        if (event.phase == ScanPhase::diskUsage && event.message.starts_with("Measured ")) {
            std::lock_guard guard(lock);
            measuring = true;
            measured.notify_all();
        }
    };
    // The scan runs on a thread of its own so that the test can watch it and release the search
    // path. A future from std::async waits in its destructor, so even a failed check below stays
    // here until the scan ends.
    auto scanning = std::async(std::launch::async, [&] {
        return Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), runner)
            .scan(progress);
    });
    {
        // The inner block gives the lock back before the scan is released or waited for; otherwise
        // the next "Measured" event would block on it. The predicate covers the case where
        // measuring began before the wait. Its 60 seconds are shorter than the 120 of the search
        // path, so the failure is seen before the path frees itself.
        std::unique_lock guard(lock);
        ASSERT_TRUE(measured.wait_for(guard, std::chrono::seconds(60), [&] { return measuring; }))
            << "the measurement waited for the search path";
    }
    release.set_value();
    const ScanReport report = scanning.get();
    // The tools' items are all there, in their places.
    EXPECT_NO_THROW(
        findingAt(report, (home / "Library/Developer/CoreSimulator/Devices/AAAA").string()));
    EXPECT_NO_THROW(findingAt(report, "snapshot:com.apple.TimeMachine.2025-01-05-101010.local"));
    EXPECT_EQ(report.findings.size(), 12u);
}

TEST(Scanner, WithBothSearchesOffOnlyMeasuringAndDoneAreReported) {
    test::TempDir home;
    test::writeFile(home / "Library/Mail", "a file: the protected folder cannot be listed");
    ToolRunner runner(5.0, [] { return std::vector<std::string>{}; });
    Recorder progress;
    // An empty list of roots is not the same as none given: std::nullopt would bring in the
    // default folders.
    const ScanReport report =
        Scanner(ScanOptions(home.path().string(), std::vector<std::string>{}, 0, false, false),
                runner)
            .scan(progress.callback());
    // The complete list of events: no phase that was turned off announces itself, and measuring
    // reports 0 of 0 before the end.
    EXPECT_EQ(progress.events,
              (std::vector<ScanProgress>{{ScanPhase::diskUsage, "Measuring 0 items", 0, 0},
                                         {ScanPhase::diskUsage, "Done", 0, std::nullopt}}));
    EXPECT_TRUE(report.findings.empty());
    // The categories come from the catalog and not from what was found, so they are all present in
    // an empty report. The number has to follow the catalog when a category is added or removed.
    EXPECT_EQ(report.categories.size(), 31u);
    EXPECT_EQ(report.warnings,
              std::vector<std::string>{std::string(Scanner::fullDiskAccessWarning)});
    EXPECT_GT(report.volumeTotalBytes, 0);
}

// One of a thing is said in the singular, in every count the progress gives.
TEST(Scanner, ProgressCountsOfOneAreSingular) {
    test::TempDir home;
    test::writeFile(home / "Developer/app/package.json", "{}");
    test::writeFile(home / "Developer/app/node_modules/dep/index.js", "x");
    ToolRunner runner(5.0, [] { return std::vector<std::string>{}; });
    Recorder progress;
    Scanner(ScanOptions(home.path().string(),
                        std::vector<std::string>{(home / "Developer").string()}, 0, false, true),
            runner)
        .scan(progress.callback());
    std::vector<std::string> messages;
    for (const ScanProgress& p : progress.events)
        messages.push_back(p.message);
    // Messages are matched by their start because the measured line runs on after the dot with
    // text that is not fixed here.
    const auto said = [&](const std::string& start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.starts_with(start); });
    };
    EXPECT_TRUE(said("Found 1 artifact in 1 project")) << ::testing::PrintToString(messages);
    EXPECT_TRUE(said("Measuring 1 item")) << ::testing::PrintToString(messages);
    EXPECT_TRUE(said("Measured 1 of 1 item \u00B7 ")) << ::testing::PrintToString(messages);
}

TEST(Scanner, MeasurementEventsAreThrottledAndTheLastAlwaysComes) {
    test::TempDir home;
    // Each folder below Library/Caches becomes one item, so 400 folders give 400 items that are
    // quick to measure, enough for several to finish within one throttle interval.
    constexpr int items = 400;
    for (int i = 0; i < items; ++i)
        test::writeFile(home / "Library/Caches" / ("app" + std::to_string(i)) / "f", "x");
    ToolRunner runner(5.0, [] { return std::vector<std::string>{}; });
    Recorder progress;
    Scanner(ScanOptions(home.path().string(), std::vector<std::string>{}, 0, true, false), runner)
        .scan(progress.callback());
    std::vector<ScanProgress> measured;
    for (const ScanProgress& p : progress.events)
        if (p.message.starts_with("Measured "))
            measured.push_back(p);
    ASSERT_FALSE(measured.empty());
    // Fewer events than items means some were held back. The last one must still arrive with the
    // full count, or the display would stop short of the total.
    EXPECT_LT(measured.size(), static_cast<std::size_t>(items));
    EXPECT_EQ(measured.back().count, items);
    EXPECT_EQ(measured.back().total, items);
    EXPECT_TRUE(measured.back().message.starts_with("Measured 400 of 400 items \u00B7 "));
    EXPECT_TRUE(measured.back().message.ends_with(" found so far"));
}

TEST(Scanner, ThrottleCounterNotesAndTitles) {
    // The throttle reads the time from a function, so the test moves a plain variable and needs no
    // sleeping.
    double now = 100.0;
    ProgressThrottle throttle(0.1, [&now] { return now; });
    EXPECT_TRUE(throttle.allow(false)); // the first event always goes
    now += 0.05;
    EXPECT_FALSE(throttle.allow(false));
    EXPECT_TRUE(throttle.allow(true));
    // A forced event restarts the interval. It went out at 100.05, so at 100.149 only 0.099 has
    // passed and the next is refused, although 0.149 has passed since the first. At 100.349 the
    // gap is 0.299 and the event goes.
    now += 0.099;
    EXPECT_FALSE(throttle.allow(false));
    now += 0.2;
    EXPECT_TRUE(throttle.allow(false));

    LockedCounter counter;
    EXPECT_EQ(counter.add(5), 5);
    // The total already stands at 5, so adding the largest value would overflow. The counter stops
    // at the maximum instead of wrapping to a negative number.
    EXPECT_EQ(counter.add(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());

    // 100 bytes allocated and 40 of them exclusive: less than half belongs to this item alone,
    // which is when the note is due. The checks below move one number at a time across its limit.
    Finding f("c", FindingKind::projectArtifact, "t", "/p", 100, 40, std::nullopt, Risk::safe,
              CleanupAction::delete_());
    // What shares storage on the volume at hand is named, and nothing else.
    const auto note = Scanner::sharingNote(f, 99, false);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->starts_with("Shares most of its data with other copies (hard links between "
                                  "a package cache"))
        << *note;
    const auto reflinks = Scanner::sharingNote(f, 99, true);
    ASSERT_TRUE(reflinks);
    EXPECT_TRUE(reflinks->starts_with(
        "Shares most of its data with other copies (hard links or reflinked copies between"))
        << *reflinks;
    EXPECT_EQ(note->find("APFS"), std::string::npos);
    EXPECT_FALSE(Scanner::sharingNote(f, 100, false)) << "not above the minimum size";
    f.exclusiveBytes = 50;
    EXPECT_FALSE(Scanner::sharingNote(f, 0, true)) << "50 is not below half of 100";

    // A folder name that says little, such as app or src-tauri, gets its parent in front, while
    // web-client stands alone. The comparison ignores case, but the title keeps the spelling on
    // disk.
    EXPECT_EQ(Scanner::projectTitle("/work/p/app"), "p/app");
    EXPECT_EQ(Scanner::projectTitle("/work/p/App"), "p/App");
    EXPECT_EQ(Scanner::projectTitle("/work/p/web-client"), "web-client");
    EXPECT_EQ(Scanner::projectTitle("/work/myapp/src-tauri"), "myapp/src-tauri");

    test::TempDir home;
    std::filesystem::create_directories(home / "code");
    test::writeFile(home / "Documents", "even a file counts");
    std::filesystem::create_directories(home / "GitHub");
    // Only entries that exist are returned. Their order is neither that of creation nor
    // alphabetical, as code stands between Documents and GitHub, so it is compared as part of the
    // result.
    EXPECT_EQ(ScanOptions::defaultProjectRoots(home.path().string()),
              (std::vector<std::string>{(home / "Documents").string(), (home / "code").string(),
                                        (home / "GitHub").string()}));
}

namespace {

// Passes every run on to a real runner and notes its command line.
class RecordingRunner : public ToolRunning {
public:
    // Keeps only a reference, so the real runner has to outlive this one. Two recorders may share
    // one real runner and still keep separate lists.
    explicit RecordingRunner(ToolRunning& real)
        : real_(real) {}

    std::optional<std::string> locate(const std::string& tool) override {
        return real_.locate(tool);
    }
    // The lock covers only the note and is released before the real run starts. Held any longer,
    // it would make parallel runs wait for each other and hide the very behaviour the test is
    // after.
    ProcessResult run(const std::string& tool, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& folder, std::stop_token stop) override {
        {
            std::lock_guard guard(lock_);
            std::string line = tool;
            for (const std::string& argument : arguments)
                line += " " + argument;
            calls_.push_back(line);
        }
        return real_.run(tool, arguments, folder, std::move(stop));
    }
    // Returns a sorted copy, because the order in which parallel runs are noted changes from one
    // scan to the next.
    std::vector<std::string> calls() {
        std::lock_guard guard(lock_);
        std::vector<std::string> sorted = calls_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    ToolRunning& real_;
    std::mutex lock_;
    std::vector<std::string> calls_;
};

} // namespace

// Scans the same folders with one worker and with eight, and expects identical reports. The
// repositories differ in commit date, subject and file sizes, so a result attached to the wrong
// repository would show up in the comparison.
TEST_F(ScanFixture, RepositoriesReadSideBySideGiveTheSameReportAndStartNoGit) {
    for (int i = 0; i < 6; ++i) {
        const auto repo = dev / ("lib" + std::to_string(i));
        test::git(repo, {"init", "-q"});
        test::writeFile(repo / "package.json", "{}");
        test::git(repo, {"add", "package.json"});
        test::git(repo, {"commit", "-q", "-m", "lib " + std::to_string(i)}, 1'660'000'000 + i);
        test::writeFile(repo / "dist/out.js", std::string(1000 * (i + 1), 'o'));
        test::writeFile(repo / "node_modules/m.js", std::string(1000 * (i + 1), 'm'));
    }
    test::writeFile(dev / "loose2/package.json", "{}");
    test::writeFile(dev / "loose2/dist/a.js", "built");
    // A root reached through a link into a repository: no ".git" lies above its path as
    // written, but git, which looks from the real location, finds the one in "outer".
    test::git(dir / "outer", {"init", "-q"});
    test::writeFile(dir / "outer/README", "outer");
    test::git(dir / "outer", {"add", "README"});
    test::git(dir / "outer", {"commit", "-q", "-m", "outer"}, 1'660'000'000);
    test::writeFile(dir / "outer/deep/code/linked/package.json", "{}");
    test::writeFile(dir / "outer/deep/code/linked/dist/a.js", "built");
    // Makes via point to outer/deep, so via/code/linked is really outer/deep/code/linked. Going up
    // from the path as written passes via and the temporary folder but not outer.
    std::filesystem::create_directory_symlink(dir / "outer/deep", dir / "via");
    const std::string linked = (dir / "via/code/linked").string();

    const auto real = test::runnerLookingFirstIn(bin);
    const ScanOptions options(home.string(),
                              std::vector<std::string>{dev.string(), (dir / "via/code").string()},
                              0, true, true);
    RecordingRunner oneAtATime(*real);
    RecordingRunner sideBySide(*real);
    const ScanReport one = Scanner(options, oneAtATime, 1).scan({});
    Recorder progress;
    ScanReport pooled = Scanner(options, sideBySide, 8).scan(progress.callback());
    // Time of the scan and free space differ between any two runs. Copying them over leaves only
    // real differences, so the encoded reports can be compared as whole strings.
    pooled.scannedAt = one.scannedAt;
    pooled.volumeFreeBytes = one.volumeFreeBytes;
    EXPECT_EQ(ScanStore::encode(pooled), ScanStore::encode(one));
    EXPECT_EQ(findingAt(pooled, linked + "/dist").notes.back(),
              "Not tracked by git, so it is build output, not source.");

    // The git phase counts finished items, only upward, and ends with all of them.
    std::vector<ScanProgress> read;
    for (const ScanProgress& p : progress.events)
        if (p.phase == ScanPhase::gitHistory && p.message.starts_with("Read "))
            read.push_back(p);
    ASSERT_FALSE(read.empty());
    // Strictly rising counts also rule out repeats, which workers reporting out of turn would
    // cause.
    for (std::size_t i = 1; i < read.size(); ++i)
        EXPECT_LT(read[i - 1].count, read[i].count);
    // The 21 items are the fixture's seven, two for each of the six lib repositories, one in
    // loose2 and one behind the link: 7 + 12 + 1 + 1.
    EXPECT_EQ(read.back(), (ScanProgress{ScanPhase::gitHistory,
                                         "Read git history of 21 of 21 project items", 21, 21}));

    // git is never started: every repository is read in-process.
    for (const auto* runner : {&oneAtATime, &sideBySide})
        for (const std::string& call : const_cast<RecordingRunner*>(runner)->calls())
            EXPECT_FALSE(call.starts_with("git ")) << call;
    EXPECT_EQ(findingAt(pooled, (dev / "loose2/dist").string()).notes.back(),
              "Not in a git repository: check it is not hand-written before deleting.");

    // The environment of the scanning process names no repository for it.
    ::setenv("GIT_DIR", (dev / "shop/.git").c_str(), 1);
    // Git itself obeys GIT_DIR, so a scan that did the same would take shop for the repository of
    // every project. The report must match the first one exactly.
    ScanReport withGitDir = Scanner(options, sideBySide, 8).scan({});
    ::unsetenv("GIT_DIR");
    withGitDir.scannedAt = one.scannedAt;
    withGitDir.volumeFreeBytes = one.volumeFreeBytes;
    EXPECT_EQ(ScanStore::encode(withGitDir), ScanStore::encode(one));
}

TEST_F(ScanFixture, CancellingDuringTheGitPhaseEndsWithAConsistentReport) {
    for (int i = 0; i < 12; ++i) {
        const auto repo = dev / ("lib" + std::to_string(i));
        test::git(repo, {"init", "-q"});
        // The empty commit gives each repository a history to read with nothing tracked, so
        // package.json and dist, written afterwards, are both untracked.
        test::git(repo, {"commit", "-q", "--allow-empty", "-m", "lib"}, 1'660'000'000 + i);
        test::writeFile(repo / "package.json", "{}");
        test::writeFile(repo / "dist/out.js", "o");
    }
    const auto runner = test::runnerLookingFirstIn(bin);
    std::stop_source stop;
    Recorder events;
    // The stop comes with the first item read.
    const Scanner::Progress progress = [&](const ScanProgress& event) {
        // Records the event before asking for the stop, so the list also holds the one that
        // triggered it.
        events.callback()(event);
        if (event.phase == ScanPhase::gitHistory && event.message.starts_with("Read "))
            stop.request_stop();
    };
    // With a single worker, the stop arrives after the first item while many others are still
    // waiting, which makes the moment of cancelling predictable.
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::nullopt, 0, true, true), *runner, 1)
            .scan(progress, stop.get_token());
    // Only artifacts are ruled out; findings of other kinds may remain in a cancelled report. The
    // scan still returns normally and closes with "Done", so a listener waiting for that message
    // is not left hanging.
    for (const Finding& finding : report.findings)
        EXPECT_NE(finding.kind, FindingKind::projectArtifact) << "nothing measured after the stop";
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back().message, "Done");
}
