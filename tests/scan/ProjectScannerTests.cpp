/*
 * Builds folder trees in temporary directories, walks them with ProjectScanner and compares the
 * hits with the expected ones. A hit is either a build or dependency folder matched by a rule or a
 * linked git worktree found through its ".git" file. Most checks turn hits into sorted text
 * relative to the test folder, since the file system decides the listing order. Further tests
 * cover the choice of roots, progress and stopping, folders that cannot be read, and paths too
 * long to search, the last of these through a full Scanner run as well.
 */
#include "scan/ProjectScanner.h"

#include "scan/ProjectTestSupport.h"
#include "scan/Scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane::test;
namespace fs = std::filesystem;

namespace {

// Uses the built-in rules and skipped names, so a change to either default can alter the
// expectations below.
ProjectScanner defaultScanner() {
    return ProjectScanner(ArtifactRule::defaults(), ProjectScanner::scanSkippedDirectoryNames());
}

// "relative/path kind" per hit, with worktrees as "path -> gitDir", sorted so that tests
// do not depend on the order in which the file system lists a folder.
std::vector<std::string> describe(const std::vector<ProjectHit>& hits, const fs::path& base) {
    std::vector<std::string> lines;
    for (const ProjectHit& hit : hits) {
        // Works on the text of the path alone and never touches the disk, so it also serves for
        // folders the process cannot read.
        const std::string path = fs::path(hit.path).lexically_relative(base).string();
        // A hit without a rule is taken to be a worktree, and its gitDir is then dereferenced
        // unchecked; one of the two must be set.
        if (const ArtifactRule* rule = hit.rule())
            lines.push_back(path + " " + rule->kind);
        else
            lines.push_back(path + " -> " +
                            fs::path(*hit.gitDir()).lexically_relative(base).string());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Takes its list by value so that an expectation can be written in any order and sorted here the
// same way as describe sorts the hits.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

// The tree pairs folders that must match with near misses that lack a marker, so a rule that grows
// too loose shows up as an extra line.
TEST(ProjectScanner, MatchesRulesByNameAndMarkersWithoutEnteringHits) {
    TempDir dir;
    const fs::path& r = dir.path();
    makeFolders(r, {
                       "web/node_modules/react/node_modules/x", // inner one never visited
                       "web/build",
                       "web/dist",
                       "ios/App.xcodeproj",
                       "ios/build",
                       "both/App.xcodeproj",
                       "both/build",
                       "plain/build", // no marker: not a hit, entered
                       "plain/build/node_modules",
                       "unity/ProjectSettings",
                       "unity/Library",
                       "unity/Temp",
                       "home/Library/node_modules", // skipped name: never entered
                       "rb/vendor/bundle",
                       "norb/vendor/bundle",
                       "sf/var/cache",
                       "rails/tmp/cache",
                       "py/.venv/node_modules", // no pyvenv.cfg: entered
                       "py2/.venv/lib/node_modules",
                       "c1/Carthage/Build",
                       "c2/Carthage",
                       "c3/Carthage/Build",
                       "rust/target",
                       "mvn/target",
                       "dotnet/bin",
                       "dotnet/obj",
                       "Tool.app/Contents/node_modules",
                       "Old.xcarchive/node_modules",
                       "repo/.git/node_modules",
                       ".cache/node_modules",
                       "\xff\xfe-not-utf8/node_modules",
                       "deep/a/b/c/d/e/target",
                   });
    // "both" holds an Xcode project and a package.json but must yield one hit, under the JS rule.
    // "files/node_modules" is an ordinary file and must yield none, since only folders match.
    for (const char* file :
         {"web/package.json", "both/package.json", "unity/ProjectSettings/ProjectVersion.txt",
          "rb/Gemfile", "sf/symfony.lock", "rails/Gemfile", "py2/.venv/pyvenv.cfg", "c1/Cartfile",
          "c2/Cartfile", "rust/Cargo.toml", "mvn/pom.xml", "dotnet/App.csproj",
          "deep/a/b/c/d/e/Cargo.toml", "files/node_modules"})
        touch(r / file);
    fs::create_directories(r / "links");
    // Links are neither matched nor followed: one leads to a real node_modules, the other to
    // nothing.
    fs::create_symlink(r / "web/node_modules", r / "links/node_modules");
    fs::create_symlink(r / "nowhere", r / "links/target");
    // Supplies the marker for "links/target", so that the link, and not a missing Cargo.toml, is
    // what keeps it out of the hits.
    touch(r / "links/Cargo.toml");

    const std::vector<ProjectHit> hits = defaultScanner().scan({r.string()});
    // Carthage needs both a Cartfile and a Build folder: c1 has both, c2 lacks Build and c3 lacks
    // the Cartfile. "norb" is absent for want of a Gemfile. Nothing inside the .app, the
    // .xcarchive, ".git" or ".cache" appears, while "py/.venv" is entered because it lacks its
    // marker. The name that is not valid UTF-8 must come back byte for byte.
    EXPECT_EQ(describe(hits, r), sorted({
                                     "web/node_modules node_modules",
                                     "web/build JS build output",
                                     "web/dist JS build output",
                                     "ios/build Xcode build",
                                     "both/build JS build output",
                                     "plain/build/node_modules node_modules",
                                     "unity/Library Unity Library",
                                     "unity/Temp Unity Temp",
                                     "rb/vendor/bundle Bundler vendor",
                                     "sf/var/cache Symfony cache",
                                     "rails/tmp/cache Rails tmp cache",
                                     "py/.venv/node_modules node_modules",
                                     "py2/.venv Python venv",
                                     "c1/Carthage Carthage",
                                     "rust/target Rust target",
                                     "mvn/target Maven target",
                                     "dotnet/bin .NET bin",
                                     "dotnet/obj .NET obj",
                                     "\xff\xfe-not-utf8/node_modules node_modules",
                                     "deep/a/b/c/d/e/target Rust target",
                                 }));

    // Project folders come from each rule's depth; paths are absolute.
    for (const ProjectHit& hit : hits) {
        // Stops the test before the rule is dereferenced below. The tree has no worktrees, so each
        // hit must have a rule.
        ASSERT_TRUE(hit.rule());
        EXPECT_TRUE(hit.path.starts_with(r.string() + "/")) << hit.path;
        const std::string project = hit.rule()->projectPath(hit.path);
        // These rules match two names, as in "rb/vendor/bundle", so the project lies two levels
        // up, at "rb". For the other kinds it is the direct parent: "c1/Carthage" belongs to "c1".
        const std::map<std::string, std::string> twoUp{
            {"Bundler vendor", "rb"}, {"Symfony cache", "sf"}, {"Rails tmp cache", "rails"}};
        if (const auto found = twoUp.find(hit.rule()->kind); found != twoUp.end())
            EXPECT_EQ(project, (r / found->second).string());
        else
            EXPECT_EQ(project, fs::path(hit.path).parent_path().string());
    }
}

TEST(ProjectScanner, RootsAreNeverMatchedAndMissingOrLinkedRootsYieldNothing) {
    TempDir dir;
    const fs::path& r = dir.path();
    makeFolders(r, {"node_modules/node_modules", "Library/node_modules", "p/target"});
    touch(r / "p/Cargo.toml");
    fs::create_symlink(r / "p", r / "link-to-p");
    const ProjectScanner scanner = defaultScanner();

    // A root named like a rule (or a skipped name) is walked, never matched or skipped.
    EXPECT_EQ(describe(scanner.scan({(r / "node_modules").string()}), r),
              std::vector<std::string>{"node_modules/node_modules node_modules"});
    EXPECT_EQ(describe(scanner.scan({(r / "Library").string()}), r),
              std::vector<std::string>{"Library/node_modules node_modules"});

    // Neither root is an error: a missing one and a symbolic link both give an empty result, even
    // though the link leads to a project with a hit.
    EXPECT_TRUE(scanner.scan({(r / "missing").string(), (r / "link-to-p").string()}).empty());

    // Roots go in the order given; a folder reached through two roots counts twice.
    const auto hits = scanner.scan({(r / "missing").string(), (r / "p").string(), r.string()});
    std::vector<std::string> paths;
    for (const ProjectHit& hit : hits)
        paths.push_back(fs::path(hit.path).lexically_relative(r).string());
    // The missing root gives 0 hits, "p" gives 1 and the whole folder gives 2, which makes 3.
    // Below a root the usual rules hold again: "Library" is skipped and the outer node_modules is
    // matched without being entered.
    ASSERT_EQ(paths.size(), 3u);
    // Only the first place is certain, as "p" is walked before the whole folder. The other two
    // hits come in listing order, so they are counted instead.
    EXPECT_EQ(paths[0], "p/target");
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "p/target"), 2);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "node_modules"), 1);
}

TEST(ProjectScanner, ReportsLinkedWorktreesButNotSubmodulesOrBrokenPointers) {
    TempDir dir;
    const fs::path& r = dir.path();
    const fs::path main = r / "main";
    touch(main / "README");
    git(main, {"init", "-q"});
    git(main, {"add", "README"});
    git(main, {"commit", "-q", "-m", "first"}, 1'600'000'000);
    // Git writes a ".git" file into "wt" that points to main/.git/worktrees/wt; that file is what
    // the walk recognizes.
    git(main, {"worktree", "add", "-q", "-b", "feature", (r / "wt").string()});
    // A worktree is reported and still entered, unlike a folder matched by a rule, so this inner
    // folder must be a hit of its own.
    makeFolders(r, {"wt/node_modules"});
    // A submodule's ".git" file points under the main repository's "modules" folder.
    const fs::path library = r / "library";
    touch(library / "lib.c");
    git(library, {"init", "-q"});
    git(library, {"add", "lib.c"});
    git(library, {"commit", "-q", "-m", "lib"}, 1'600'000'000);
    // Git by default refuses to clone a submodule from a local path; the helper's
    // protocol.file.allow setting permits it.
    git(main, {"submodule", "add", "-q", library.string(), "sub"});

    // Hand-written pointers: a relative one from another checkout, Windows line ends,
    // and a collection of garbage.
    writeFile(r / "other/checkout/.git", "gitdir: ../../main/.git/worktrees/elsewhere\r\n");
    writeFile(r / "bad/empty/.git", "");
    // The length is spelled out because the text starts with a NUL, at which a plain C string
    // would end. It is 3 bytes of garbage plus 23 characters, 26 in all.
    writeFile(r / "bad/binary/.git", std::string("\0\xff\xfe gitdir: /x/worktrees/y", 26));
    writeFile(r / "bad/noprefix/.git", "/x/worktrees/y\n");
    writeFile(r / "bad/notworktree/.git", "gitdir: /somewhere/else/.git\n");
    // The pointer counts only on the first line, so a well-formed one on the second is ignored.
    writeFile(r / "bad/laterline/.git", "hello\ngitdir: /x/worktrees/y\n");
    fs::create_directories(r / "bad/folder/.git/worktrees/z"); // a ".git" folder
    fs::create_directories(r / "bad/link");
    // The link leads to a pointer that is valid at its own place, yet "bad/link" must not be
    // reported: a ".git" that is a link does not count.
    fs::create_symlink(r / "other/checkout/.git", r / "bad/link/.git");
    touch(r / "bad/link/x");

    const auto hits = defaultScanner().scan({r.string()});
    // The relative pointer is resolved from the folder that holds it: "../../main" seen from
    // other/checkout is "main". Its target "elsewhere" was never created, so a worktree is
    // reported by the form of its pointer, whether or not the git folder exists. The "\r" at the
    // line end must not end up in the path.
    EXPECT_EQ(describe(hits, r), sorted({
                                     "wt -> main/.git/worktrees/wt",
                                     "wt/node_modules node_modules",
                                     "other/checkout -> main/.git/worktrees/elsewhere",
                                 }));
    for (const ProjectHit& hit : hits) {
        // Limited to "wt", the one worktree here that git made itself; the folder behind the
        // hand-written pointer does not exist.
        if (hit.gitDir() && hit.path == (r / "wt").string()) {
            EXPECT_TRUE(fs::is_directory(*hit.gitDir())) << "git's own worktree folder";
        }
    }
}

TEST(ProjectScanner, ProgressCountsHitsAndProjectFoldersAndStopReturnsWhatWasFound) {
    TempDir dir;
    const fs::path& r = dir.path();
    // Five hits in four projects, so that the two progress counts differ at the end.
    makeFolders(r, {"a/node_modules", "a/.pytest_cache", "b/node_modules", "c/node_modules",
                    "d/node_modules"});
    const ProjectScanner scanner = defaultScanner();

    // Each pair holds the hits and the distinct project folders counted so far.
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    const auto hits = scanner.scan(
        {r.string()}, [&](std::int64_t h, std::int64_t p) { calls.emplace_back(h, p); });
    ASSERT_EQ(hits.size(), 5u);
    // One call per hit: the first number must run 1, 2, 3, 4, 5 without gaps or repeats.
    ASSERT_EQ(calls.size(), 5u);
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].first, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(calls.back().second, 4) << "a holds two hits";

    // Stopping from inside the walk (here: after the second hit) ends it at once.
    std::stop_source source;
    std::int64_t reported = 0;
    // The same root is given twice so that a stop must also keep the second walk from starting.
    const auto partial = scanner.scan(
        {r.string(), r.string()},
        [&](std::int64_t h, std::int64_t) {
            reported = h;
            if (h == 2)
                source.request_stop();
        },
        source.get_token());
    EXPECT_EQ(partial.size(), 2u);
    // A call after the stop would have raised this to 3 or more.
    EXPECT_EQ(reported, 2);
    // Holds because nothing in the folder changes between the two scans, so both list it in the
    // same order.
    EXPECT_EQ(partial[0], hits[0]) << "the same walk order";
    EXPECT_EQ(partial[1], hits[1]);

    std::stop_source stopped;
    stopped.request_stop();
    // A stop requested beforehand yields nothing at all. The empty callback shows that progress is
    // optional.
    EXPECT_TRUE(scanner.scan({r.string()}, {}, stopped.get_token()).empty());
}

TEST(ProjectScanner, PassesOverFoldersItCannotRead) {
    TempDir dir;
    const fs::path& r = dir.path();
    // The whole tree is made before any folder is closed.
    makeFolders(r, {"open/node_modules", "locked/inner/node_modules", "locked-hit/node_modules"});
    // The locked folders belong to root and are closed to everyone else; the walk runs
    // as "nobody" in a child process, since root reads anything.
    fs::permissions(r, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                           fs::perms::group_read | fs::perms::others_read);
    // Others may list and enter "open", which lets the child see the name of the node_modules
    // inside it.
    fs::permissions(r / "open",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(r / "open/node_modules", fs::perms::none); // matched by name alone
    fs::permissions(r / "locked", fs::perms::owner_all);
    fs::permissions(r / "locked-hit", fs::perms::owner_all);
    const auto [status, output] = test::runInChild([&] {
        // Rights are given up only in the child, so the parent keeps its own for the rest of the
        // run.
        test::dropToNobody();
        std::string lines;
        // The child returns its hits as text, and the parent does the comparing.
        for (const std::string& line : describe(defaultScanner().scan({r.string()}), r))
            lines += line + "\n";
        return lines;
    });
    // Checked first, because the output of a child that failed would say nothing about the walk.
    ASSERT_EQ(status, 0);
    // "locked-hit/node_modules" would match by name, but its parent cannot be listed, so the name
    // is never seen. Neither closed folder ends the walk or makes it fail.
    EXPECT_EQ(output, "open/node_modules node_modules\n");
}

// The walk reaches folders by path, and paths stop at PATH_MAX: a project nested deeper
// cannot be searched, and the scan says so instead of passing over it in silence.
TEST(ProjectScanner, FoldersTooDeepToSearchAreReported) {
    // Declared before the deep folders and so destroyed after them: their destructor removes the
    // long chain with rm before this directory is cleaned up.
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path code = home / "code";
    const fs::path other = dir / "other";
    makeFolders(code, {"app/node_modules"});
    makeFolders(other, {"site/node_modules"});
    // 25 levels of 201 characters: about 5,000 characters deep.
    const DeepFolders deep(code / "deep", 25, {"node_modules"}, {"package.json"});

    // Three roots show three outcomes: one with a branch that is too deep, one searched in full
    // and one that does not exist.
    const ProjectScanner::Search found =
        defaultScanner().search({code.string(), other.string(), (dir / "missing").string()});
    // The shallow hit next to the deep branch is still found, so a branch that is too deep does
    // not cost the rest of its root.
    EXPECT_EQ(describe(found.hits, dir.path()), sorted({"home/code/app/node_modules node_modules",
                                                        "other/site/node_modules node_modules"}));
    // Names the root as it was given, not the deep folder. The missing root is not listed, since
    // it was not too deep.
    EXPECT_EQ(found.tooDeepRoots, std::vector<std::string>{code.string()});

    // With no folders to look in, the runner finds no tools by name, so the scan does not depend
    // on what is installed.
    ToolRunner runner(5.0, [] { return std::vector<std::string>{}; });
    const ScanReport report =
        Scanner(ScanOptions(home.string(), std::vector<std::string>{code.string(), other.string()},
                            0, false, true),
                runner)
            .scan({});
    // Counts this one text because the report may hold other warnings. The root must be named
    // once, with the home folder shortened to "~".
    EXPECT_EQ(std::count(report.warnings.begin(), report.warnings.end(),
                         "Some folders under ~/code were too deep to search for projects."),
              1)
        << ::testing::PrintToString(report.warnings);

    // A folder outside the home keeps its full path, less the slash at its end.
    EXPECT_EQ(ProjectScanner::tooDeepWarning("/srv/code/", "/home/me"),
              "Some folders under /srv/code were too deep to search for projects.");
    // The home itself becomes a bare "~", and a slash at the end of the home path makes no
    // difference.
    EXPECT_EQ(ProjectScanner::tooDeepWarning("/home/me", "/home/me/"),
              "Some folders under ~ were too deep to search for projects.");
    // "/home/meadow" begins with the letters of "/home/me" but is not inside it, so shortening
    // must compare whole path parts; otherwise this would read "~adow".
    EXPECT_EQ(ProjectScanner::tooDeepWarning("/home/meadow", "/home/me"),
              "Some folders under /home/meadow were too deep to search for projects.");
}
