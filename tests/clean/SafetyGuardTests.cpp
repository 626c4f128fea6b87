/*
 * Checks which findings SafetyGuard::validate() accepts and with which SafetyError it turns the
 * others down, using real folders, links and mounts in a temporary tree. The fixture lays out a
 * home folder and a sibling outside it, and the tests add what else they need before validating.
 * Most path tests build a finding, pass it through outcome(), which flattens a returned path or a
 * thrown error into one string, and compare that with a literal path or with refused(). The guards
 * come in two forms: with Origins::trusted just the path, kind and action decide, while the
 * default also compares the finding with what a scan would list. The two mount tests skip
 * themselves where mounting is not permitted.
 */
#include "clean/SafetyGuard.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace sorvane;
using K = SafetyError::Kind;

namespace {

// Builds a finding from the parts the path tests vary: path, action and kind. The category "c" is
// no scan category, so a finding from here can pass only a guard built with Origins::trusted; the
// default guard would refuse it as not coming from a scan.
Finding finding(const std::string& path, CleanupAction action = CleanupAction::delete_(),
                FindingKind kind = FindingKind::knownLocation) {
    return Finding("c", kind, "t", path, 0, 0, std::nullopt, Risk::safe, std::move(action));
}

// The path validate() returns, or the refusal it raises as "kind:value".
std::string outcome(const SafetyGuard& guard, const Finding& f) {
    // Only SafetyError is caught. Any other exception leaves the helper and fails the running
    // test, so it cannot be mistaken for a refusal.
    try {
        return guard.validate(f);
    } catch (const SafetyError& error) {
        // The kind is written as its enum number so that a refusal fits in the same string type as
        // a path. A path accepted by these tests starts with "/" or "snapshot:", so it cannot
        // collide with the "refused " prefix.
        return "refused " + std::to_string(static_cast<int>(error.kind())) + ":" + error.value();
    }
}

// The expected side of outcome(): both must build the text in the same format, or each refusal
// comparison fails. The number comes from the enum itself, so reordering the kinds does not break
// the tests.
std::string refused(K kind, const std::string& value) {
    return "refused " + std::to_string(static_cast<int>(kind)) + ":" + value;
}

class SafetyGuardTest : public ::testing::Test {
protected:
    // Must stay declared before home and outside, whose initialisers read it; members are
    // initialised in declaration order. GoogleTest builds a new fixture object for each test, so
    // changes one test makes under its directory do not carry over to the next.
    test::TempDir dir;
    std::string home = (dir / "home").string();
    std::string outside = (dir / "outside").string();

    void SetUp() override {
        // create_directories also makes the parents, which is how home/Library and home/.Trash
        // come to exist as folders of their own. The links below need home to be there already.
        for (const char* folder : {"home/Library/Caches/app", "home/.Trash/old", "home/a", "home/b",
                                   "home/proj/node_modules", "outside/target"})
            std::filesystem::create_directories(dir / folder);
        // Two links to real folders, one staying in home and one leaving it. The tests go through
        // them to a child that exists, node_modules or target, so the refusal is about the link
        // and not about a missing item.
        std::filesystem::create_symlink(dir / "home/proj", dir / "home/linked-inside");
        std::filesystem::create_symlink(dir / "outside", dir / "home/linked-outside");
        // Points at a folder inside home, so a refusal here can only come from the item being a
        // link, not from where it leads.
        std::filesystem::create_symlink(dir / "home/b", dir / "home/replaced");
    }
};

} // namespace

TEST_F(SafetyGuardTest, ChecksInOrder) {
    // Origins::trusted leaves out the comparison with the scan's own lists. Without it the made-up
    // category "c" would be refused and the accepting rows below could not pass.
    const SafetyGuard guard(home, SafetyGuard::Origins::trusted);
    EXPECT_EQ(guard.home(), home);
    struct Case {
        const char* name;
        Finding finding;
        std::string expected;
    };
    const std::string h = home;
    // Accepted paths come back normalised, so h/a/../b returns h/b, while a refusal quotes the
    // path as it was given, dots and trailing slash included. The "-other" row begins with the
    // same characters as home, so containment has to be decided at a "/" boundary. A report-only
    // item is refused first, with its reason as the value, even though its path is relative. A
    // snapshot name skips the path checks only when the snapshot kind, the thinning action and a
    // non-absolute name come together; the last rows change one of the three at a time.
    const std::vector<Case> cases{
        {"protected folder with delete", finding(h + "/Library"),
         refused(K::protectedPath, h + "/Library")},
        {"protected folder emptied", finding(h + "/Library", CleanupAction::deleteContents()),
         h + "/Library"},
        {"protected folder spelled with a slash and dots", finding(h + "/a/../Library/"),
         refused(K::protectedPath, h + "/a/../Library/")},
        {"inside a protected folder", finding(h + "/Library/Caches/app"),
         h + "/Library/Caches/app"},
        {"trash emptied", finding(h + "/.Trash", CleanupAction::deleteContents()), h + "/.Trash"},
        {"trash moved to the trash", finding(h + "/.Trash", CleanupAction::moveToTrash()),
         refused(K::protectedPath, h + "/.Trash")},
        {"relative", finding("Library/Caches"), refused(K::notAbsolute, "Library/Caches")},
        {"outside home", finding("/tmp/x"), refused(K::outsideHome, "/tmp/x")},
        {"home itself", finding(h), refused(K::outsideHome, h)},
        {"home with trailing slash", finding(h + "/"), refused(K::outsideHome, h + "/")},
        {"escapes with dots", finding(h + "/../outside/target"),
         refused(K::outsideHome, h + "/../outside/target")},
        {"sibling sharing the prefix", finding(h + "-other/x"),
         refused(K::outsideHome, h + "-other/x")},
        {"dots are resolved", finding(h + "/a/../b"), h + "/b"},
        {"gone", finding(h + "/gone"), refused(K::missing, h + "/gone")},
        {"replaced by a link", finding(h + "/replaced"), refused(K::isSymlink, h + "/replaced")},
        {"below a link inside home", finding(h + "/linked-inside/node_modules"),
         refused(K::isSymlink, h + "/linked-inside/node_modules")},
        {"below a link leading out", finding(h + "/linked-outside/target"),
         refused(K::outsideHome, h + "/linked-outside/target")},
        {"report only before any path check",
         finding("relative", CleanupAction::reportOnly("tracked by git")),
         refused(K::notActionable, "tracked by git")},
        {"snapshot passes as a name",
         finding("snapshot:com.apple.TimeMachine.x",
                 CleanupAction::command(ToolCommand::thinLocalSnapshots, false),
                 FindingKind::snapshot),
         "snapshot:com.apple.TimeMachine.x"},
        // The report file is outside input: only a real snapshot finding skips the checks.
        {"snapshot kind emptying the home folder",
         finding(h, CleanupAction::deleteContents(), FindingKind::snapshot),
         refused(K::outsideHome, h)},
        {"snapshot kind deleting outside home",
         finding("/etc", CleanupAction::delete_(), FindingKind::snapshot),
         refused(K::outsideHome, "/etc")},
        {"snapshot kind with a relative path and another action",
         finding("snapshot:x", CleanupAction::moveToTrash(), FindingKind::snapshot),
         refused(K::notAbsolute, "snapshot:x")},
        {"snapshot kind thinning an absolute path is checked like any path",
         finding("/etc", CleanupAction::command(ToolCommand::thinLocalSnapshots, false),
                 FindingKind::snapshot),
         refused(K::outsideHome, "/etc")},
        {"snapshot kind inside home passes the checks",
         finding(h + "/a", CleanupAction::delete_(), FindingKind::snapshot), h + "/a"},
        {"thinning on another kind is checked",
         finding("snapshot:x", CleanupAction::command(ToolCommand::thinLocalSnapshots, false)),
         refused(K::notAbsolute, "snapshot:x")},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row name
    // tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(outcome(guard, c.finding), c.expected) << c.name;
}

// A saved report is outside input: what it says an item is, and how it is cleaned, must be
// what a scan lists at that path, or a renamed report could empty ~/.ssh as a cache.
TEST_F(SafetyGuardTest, WhatTheReportSaysMustBeWhatAScanLists) {
    const std::string h = home;
    // web/.next and loose/.next are the same kind of folder; what sets them apart is the
    // package.json written next to the first one below. With that marker the folder counts as
    // build output, without it the project rules do not recognise it.
    for (const char* folder : {".ssh", "notes", "Library/Logs", "web/.next", "loose/.next", "wt",
                               "Library/Developer/CoreSimulator/Devices/ABC"})
        std::filesystem::create_directories(dir / "home" / folder);
    // Gives the folder something to lose; the last line of the test looks for this file again.
    test::writeFile(dir / "home/.ssh/id_ed25519", "key");
    test::writeFile(dir / "home/web/package.json", "{}");
    // A linked work tree has a .git file holding a gitdir line, where an ordinary repository has a
    // .git folder. The repository it names is never created here, so the row that accepts home/wt
    // depends on this file alone.
    test::writeFile(dir / "home/wt/.git", "gitdir: /src/repo/.git/worktrees/wt\n");
    // No Origins argument: the default is what switches on the comparison with the scan that this
    // test is about.
    const SafetyGuard guard(home);
    // Category, kind, path, action and metadata vary, while the title stays "pip-wheels" in each
    // row, accepted ones included. A title therefore cannot vouch for an item, and the same word
    // used as a category is refused.
    const auto item = [](const char* category, FindingKind kind, const std::string& path,
                         CleanupAction action, std::map<std::string, std::string> metadata = {}) {
        return Finding(category, kind, "pip-wheels", path, 0, 0, std::nullopt, Risk::safe,
                       std::move(action), {}, std::move(metadata));
    };
    using A = CleanupAction;
    const auto known = FindingKind::knownLocation;
    const auto artifact = FindingKind::projectArtifact;
    const std::string devices = h + "/Library/Developer/CoreSimulator/Devices";
    struct Case {
        const char* name;
        Finding finding;
        std::string expected; // the path, or the phrase of the refusal
    };
    // Most accepted rows have a refused partner that differs in one respect. Library/Logs passes
    // as "logs" with its contents emptied, but is refused when the action becomes delete_(), and
    // .ssh is refused with the accepted action. For simulators the "udid" metadata must equal the
    // last path component: ABC matches Devices/ABC, XYZ does not. For snapshots the name decides,
    // since both rows carry the same kind and action. The quotation marks in the expected phrases
    // are curly ones and must match exactly.
    const std::vector<Case> cases{
        {"a catalog location", item("logs", known, h + "/Library/Logs", A::deleteContents()),
         h + "/Library/Logs"},
        {"the keys folder emptied as logs", item("logs", known, h + "/.ssh", A::deleteContents()),
         h + "/.ssh is not where the scan finds \u201CLogs\u201D"},
        {"the keys folder emptied as a language cache",
         item("language-caches", known, h + "/.ssh", A::deleteContents()),
         h + "/.ssh is not where the scan finds \u201CLanguage package caches\u201D"},
        {"a catalog location with another action",
         item("logs", known, h + "/Library/Logs", A::delete_()),
         "Logs items are cleaned with \u201Cempty folder\u201D, not \u201Cdelete "
         "permanently\u201D"},
        {"a category no scan has", item("pip-wheels", known, h + "/.ssh", A::deleteContents()),
         "the scan has no category \u201Cpip-wheels\u201D"},
        {"build output its rule recognises",
         item("project-artifacts", artifact, h + "/web/.next", A::delete_()), h + "/web/.next"},
        {"build output without its project's marker",
         item("project-artifacts", artifact, h + "/loose/.next", A::delete_()),
         h + "/loose/.next is not a folder of dependencies or build output that the project "
             "rules recognise"},
        {"a folder of notes as build output",
         item("project-artifacts", artifact, h + "/notes", A::delete_()),
         h + "/notes is not a folder of dependencies or build output that the project rules "
             "recognise"},
        {"a linked work tree",
         item("worktrees", FindingKind::worktree, h + "/wt",
              A::command(ToolCommand::gitWorktreeRemove, false)),
         h + "/wt"},
        {"a folder without a .git file as a work tree",
         item("worktrees", FindingKind::worktree, h + "/notes",
              A::command(ToolCommand::gitWorktreeRemove, false)),
         h + "/notes is not a linked git work tree"},
        {"a simulator's folder",
         item("simulators", known, devices + "/ABC", A::command(ToolCommand::simctlDelete, false),
              {{"udid", "ABC"}}),
         devices + "/ABC"},
        {"a simulator whose id is not its folder",
         item("simulators", known, devices + "/ABC", A::command(ToolCommand::simctlDelete, false),
              {{"udid", "XYZ"}}),
         devices + "/ABC is not the folder of an unavailable simulator"},
        {"a Time Machine snapshot",
         item("snapshots", FindingKind::snapshot, "snapshot:com.apple.TimeMachine.2026-12-01",
              A::command(ToolCommand::thinLocalSnapshots, false)),
         "snapshot:com.apple.TimeMachine.2026-12-01"},
        {"an update snapshot thinned",
         item("snapshots", FindingKind::snapshot, "snapshot:com.apple.os.update-1",
              A::command(ToolCommand::thinLocalSnapshots, false)),
         "snapshot:com.apple.os.update-1 is not a Time Machine snapshot"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            got = guard.validate(c.finding);
        } catch (const SafetyError& error) {
            // For notFromScan the value is the explaining phrase the rows expect. A refusal of
            // another kind yields what() instead, so a row turned down for the wrong reason shows
            // its full message in the failure output.
            got = error.kind() == K::notFromScan ? error.value() : error.what();
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // validate() only judges a finding. The key file must still be there after the rows that asked
    // for its folder to be emptied.
    EXPECT_TRUE(std::filesystem::exists(dir / "home/.ssh/id_ed25519"));
}

// Errors are built directly, with no guard or file system involved, so the wording for
// crossesVolume is covered even where the mount tests skip. For notActionable and notFromScan the
// value after the colon is a reason, not a path.
TEST_F(SafetyGuardTest, RefusalDescriptions) {
    EXPECT_EQ(SafetyError(K::notAbsolute, "a").description(), "refusing a relative path: a");
    EXPECT_EQ(SafetyError(K::outsideHome, "/x").description(),
              "refusing a path outside the home folder: /x");
    EXPECT_EQ(SafetyError(K::protectedPath, "/h/Library").description(),
              "refusing a top-level folder: /h/Library");
    EXPECT_EQ(SafetyError(K::isSymlink, "/h/l").description(),
              "refusing a symlink (it may point elsewhere): /h/l");
    EXPECT_EQ(SafetyError(K::crossesVolume, "/h/m").description(),
              "refusing a path on another volume: /h/m");
    EXPECT_EQ(SafetyError(K::missing, "/h/g").description(), "already gone: /h/g");
    EXPECT_EQ(SafetyError(K::notActionable, "why").description(), "report-only item: why");
    EXPECT_EQ(SafetyError(K::notFromScan, "how").description(),
              "refusing what no scan lists this way: how");
    // Equality looks at the kind as well as the value: the same path with a different kind is a
    // different error.
    EXPECT_EQ(SafetyError(K::missing, "/a"), SafetyError(K::missing, "/a"));
    EXPECT_FALSE(SafetyError(K::missing, "/a") == SafetyError(K::isSymlink, "/a"));
}

TEST_F(SafetyGuardTest, HomeReachedThroughALink) {
    std::filesystem::create_symlink(dir / "home", dir / "home-link");
    // Only the home folder itself is reached through a link here. That must not count as an item
    // below a link, or nothing could be cleaned for a user whose home is one.
    const SafetyGuard guard((dir / "home-link").string(), SafetyGuard::Origins::trusted);
    EXPECT_EQ(guard.resolvedHome(), std::filesystem::canonical(dir / "home").string());
    const std::string item = (dir / "home-link/proj/node_modules").string();
    // The accepted path keeps the home-link spelling it came with; resolvedHome() is used for
    // judging and does not leak into the result.
    EXPECT_EQ(outcome(guard, finding(item)), item);
    // A home that cannot be resolved stands for itself.
    EXPECT_EQ(SafetyGuard((dir / "nowhere").string()).resolvedHome(), (dir / "nowhere").string());
}

TEST_F(SafetyGuardTest, NothingIsCleanedWithAnUnfitHomeFolder) {
    // A link to "/" looks like an ordinary absolute folder until it is resolved, so a check of the
    // spelling alone would let it through.
    std::filesystem::create_symlink("/", dir / "root-link");
    test::writeFile(dir / "plain-file", "x");
    const std::string rootLink = (dir / "root-link").string();
    const std::string plainFile = (dir / "plain-file").string();
    // The six homes cover the root in two spellings, a relative path, an empty one, a link that
    // resolves to the root, and a file in place of a folder.
    for (const std::string& badHome : {std::string("/"), std::string("//"), std::string("home"),
                                       std::string(""), rootLink, plainFile}) {
        // Construction does not throw for an unfit home. The problem is kept and reported through
        // homeProblem(), and again by each validate() call.
        const SafetyGuard guard(badHome);
        // ASSERT, because the next statement dereferences the result; on an empty one the test has
        // to stop here.
        ASSERT_TRUE(guard.homeProblem()) << badHome;
        EXPECT_EQ(guard.homeProblem()->description(),
                  "refusing to clean anything: the home folder \u201C" + badHome +
                      "\u201D is not an absolute path to a folder other than \u201C/\u201D");
        // The refusal names the home, not the target, and comes before the other checks. With home
        // "/", for example, /etc would otherwise count as lying inside it.
        for (const std::string& target :
             {std::string("/etc"), std::string("/usr/bin"), rootLink + "/etc", badHome + "/x"})
            EXPECT_EQ(outcome(guard, finding(target)), refused(K::unusableHome, badHome))
                << badHome << " " << target;
    }
    EXPECT_FALSE(SafetyGuard(home).homeProblem());
}

TEST_F(SafetyGuardTest, BindMountInsideHome) {
    // A bind mount keeps the device number, so only the mount id tells it apart.
    const auto mountPoint = dir / "home/bound";
    // The mount point has to exist before mount() is called.
    std::filesystem::create_directories(mountPoint);
    // Bind mounting needs privileges that an ordinary user or container often lacks. GTEST_SKIP
    // returns from the test at once, which is fine here because nothing has been mounted yet.
    if (::mount((dir / "outside").c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    const SafetyGuard guard(home, SafetyGuard::Origins::trusted);
    // Both the mount point and a folder below it must be refused; target is visible there because
    // outside/target was created in SetUp. EXPECT keeps going after a failure, so the unmount
    // below is still reached, whereas an ASSERT would return and leave the mount in place.
    for (const auto& item : {mountPoint, mountPoint / "target"})
        EXPECT_EQ(outcome(guard, finding(item.string())), refused(K::crossesVolume, item.string()));
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST_F(SafetyGuardTest, AnotherVolumeInsideHome) {
    const auto mountPoint = dir / "home/disk-image";
    std::filesystem::create_directories(mountPoint);
    // A tmpfs is a file system of its own with its own device number, unlike the bind mount in the
    // previous test. The two together cover both ways a folder in home can belong to another
    // mount.
    if (::mount("sorvane-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    // Created after mounting, so that it lies on the new file system. Made earlier, it would be
    // hidden under the mount and the item would be missing.
    std::filesystem::create_directories(mountPoint / "cache");
    const SafetyGuard guard(home, SafetyGuard::Origins::trusted);
    const std::string item = (mountPoint / "cache").string();
    EXPECT_EQ(outcome(guard, finding(item)), refused(K::crossesVolume, item));
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}
