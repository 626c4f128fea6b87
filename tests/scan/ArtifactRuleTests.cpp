/*
 * Pins down which folders count as regenerable build output, and the path and pointer parsing used
 * alongside that table. The first test reads the shared default rules by position and by property,
 * so adding, removing or moving a rule means updating the size, the indexes and the expected lists
 * together. The next builds single rules to show how a depth turns a matched folder into its
 * project's path. The last two feed literal strings to the path helpers and the git pointer
 * parser. No test creates a file or folder, so the paths need not exist.
 */
#include "platform/Paths.h"
#include "scan/ArtifactRule.h"
#include "scan/GitPointer.h"

#include <gtest/gtest.h>

#include <set>

using namespace sorvane;

TEST(ArtifactRule, DefaultsHoldTheTableInOrder) {
    const auto& rules = ArtifactRule::defaults();
    // Stops the test on a mismatch, because the fixed indexes below, up to 71 + 7 = 78, would
    // otherwise read past the end of the table.
    ASSERT_EQ(rules.size(), 79u);
    // Compares addresses, not contents: both calls must return the same object, so references to
    // its rules can be kept between calls.
    EXPECT_EQ(&rules, &ArtifactRule::defaults()) << "built once";

    // Rules that share a folder name keep the table's order: the first match wins.
    std::vector<std::string> buildKinds, targetKinds, cacheKinds;
    // The kinds are collected in vectors, so the comparisons below check order as well as
    // membership; swapping two "build" rules fails here even though the table's size stays the
    // same.
    for (const ArtifactRule& rule : rules) {
        if (rule.directoryName == "build")
            buildKinds.push_back(rule.kind);
        if (rule.directoryName == "target")
            targetKinds.push_back(rule.kind);
        if (rule.directoryName == "cache")
            cacheKinds.push_back(rule.kind);
    }
    EXPECT_EQ(buildKinds,
              (std::vector<std::string>{"JS build output", "Xcode build", "Gradle build",
                                        "Flutter build", "CMake build"}));
    EXPECT_EQ(targetKinds, (std::vector<std::string>{"Rust target", "Maven target", "sbt target",
                                                     "Clojure target"}));
    EXPECT_EQ(cacheKinds, (std::vector<std::string>{"Symfony cache", "Rails tmp cache"}));

    EXPECT_EQ(rules[0].directoryName, "node_modules");
    EXPECT_TRUE(rules[0].siblingMarkers.empty());
    EXPECT_EQ(rules[0].regenerateHint,
              "Reinstall with your package manager (npm/pnpm/yarn/bun install).");
    // An index this far in also catches a rule inserted or removed earlier in the table, which
    // shifts every later position.
    EXPECT_EQ(rules[70].directoryName, "Binaries");
    EXPECT_EQ(rules[70].siblingMarkers, std::vector<std::string>{"*.uproject"});

    const std::vector<std::string> venvs{".venv",      "venv",        "env",   ".env",
                                         "virtualenv", ".virtualenv", "venv3", ".venv3"};
    // The eight names fill positions 71 to 78, the end of the table. With no sibling marker to go
    // by, such a rule relies on its inner marker to tell a virtualenv from another folder called
    // "env".
    for (std::size_t i = 0; i < venvs.size(); ++i) {
        const ArtifactRule& rule = rules[71 + i];
        EXPECT_EQ(rule.directoryName, venvs[i]);
        EXPECT_TRUE(rule.siblingMarkers.empty());
        EXPECT_EQ(rule.innerMarker, "pyvenv.cfg");
        EXPECT_EQ(rule.kind, "Python venv");
        EXPECT_EQ(rule.regenerateHint, "Recreate the virtualenv and reinstall dependencies.");
        EXPECT_EQ(rule.risk(), Risk::safe);
        EXPECT_EQ(rule.projectDepth, 1);
    }

    // Only the build output that projects sometimes commit needs review.
    std::multiset<std::string> reviewed;
    // A multiset keeps repeats: "JS build output" must turn up three times, once for each rule of
    // that kind marked as possibly committed, and a plain set would hide a lost one.
    for (const ArtifactRule& rule : rules) {
        EXPECT_EQ(rule.risk(), rule.mayBeCommitted ? Risk::review : Risk::safe);
        if (rule.mayBeCommitted)
            reviewed.insert(rule.kind);
    }
    EXPECT_EQ(reviewed,
              (std::multiset<std::string>{"Storybook build", "Test coverage", "JS build output",
                                          "JS build output", "JS build output", "Composer vendor",
                                          "Go vendor", "Rails tmp cache"}));

    // The rules that look above their parent sit two levels below the project.
    for (const ArtifactRule& rule : rules) {
        // Only the first sibling marker decides the expected depth, so a rule that lists a "../"
        // marker after a plain one would be held to depth 1.
        const bool climbs =
            !rule.siblingMarkers.empty() && rule.siblingMarkers[0].starts_with("../");
        EXPECT_EQ(rule.projectDepth, climbs ? 2 : 1) << rule.kind;
    }
    const auto carthage = std::find_if(rules.begin(), rules.end(),
                                       [](const auto& r) { return r.directoryName == "Carthage"; });
    // Must come before the iterator is used: if no rule has that name, it equals end() and cannot
    // be dereferenced.
    ASSERT_NE(carthage, rules.end());
    EXPECT_EQ(carthage->innerMarker, "Build");
    EXPECT_EQ(carthage->siblingMarkers, std::vector<std::string>{"Cartfile"});
}

TEST(ArtifactRule, ConstructionAndProjectPath) {
    const ArtifactRule plain("tmp");
    EXPECT_EQ(plain.kind, "tmp") << "the name stands in for a missing kind";
    EXPECT_EQ(plain.projectDepth, 1);
    EXPECT_EQ(plain.risk(), Risk::safe);
    // A negative depth is refused at construction, while 0 is accepted, as the first case below
    // shows.
    EXPECT_THROW(ArtifactRule("x", {}, std::nullopt, std::nullopt, "", false, -1),
                 std::invalid_argument);

    struct Case {
        int depth;
        const char* path;
        const char* expected;
    };
    // Each level of depth removes one component: depth 2 takes "/h/rb/vendor/bundle" through
    // "/h/rb/vendor" to "/h/rb". Depth 0 gives the folder itself, a trailing slash does not use up
    // a level, and climbing past the root stays at "/".
    for (const Case& c : std::vector<Case>{
             {0, "/h/p/node_modules", "/h/p/node_modules"},
             {1, "/h/p/node_modules", "/h/p"},
             {1, "/h/p/node_modules/", "/h/p"},
             {2, "/h/rb/vendor/bundle", "/h/rb"},
             {2, "/a", "/"},
             {3, "/h/a/b/c", "/h"},
         }) {
        const ArtifactRule rule("x", {}, std::nullopt, std::nullopt, "", false, c.depth);
        EXPECT_EQ(rule.projectPath(c.path), c.expected) << c.depth << " " << c.path;
    }
}

TEST(Paths, StandardizeParentAndLastComponentAreLexical) {
    // A ".." cancels the component before it. With nothing left to cancel, an absolute path drops
    // it and a relative one keeps it: "/a/../../b" becomes "/b", but "a/../../b" becomes "../b". A
    // relative path that cancels out entirely gives ".", while empty input stays empty.
    const std::vector<std::pair<std::string, std::string>> standardized{
        {"/a/b/c", "/a/b/c"},
        {"/a/./b/", "/a/b"},
        {"/a//b///", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/../../b", "/b"},
        {"/..", "/"},
        {"/", "/"},
        {"/./.", "/"},
        {"a/../../b", "../b"},
        {"a/./b/..", "a"},
        {"a/..", "."},
        {"", ""},
        {"/h/p/../../../x/y/..", "/x"},
    };
    for (const auto& [input, expected] : standardized)
        EXPECT_EQ(standardizePath(input), expected) << input;

    // The root is its own parent and its own last component, so a loop that climbs with parentPath
    // has to stop when the path no longer changes. A bare name has an empty parent, not ".".
    const std::vector<std::tuple<std::string, std::string, std::string>> split{
        {"/a/b", "/a", "b"}, {"/a/b/", "/a", "b"}, {"/a", "/", "a"},
        {"/", "/", "/"},     {"a", "", "a"},       {"a/b", "a", "b"},
    };
    for (const auto& [input, parent, last] : split) {
        EXPECT_EQ(parentPath(input), parent) << input;
        EXPECT_EQ(lastPathComponent(input), last) << input;
    }
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/", "b"), "/b");
    EXPECT_TRUE(isInside("/home/u/x", "/home/u"));
    EXPECT_FALSE(isInside("/home/u", "/home/u"));
    // The text "/home/u" does begin "/home/user2/x", so a plain prefix comparison would wrongly
    // accept it; the match has to end at a component boundary.
    EXPECT_FALSE(isInside("/home/user2/x", "/home/u"));
}

TEST(GitPointer, ReadsTheFirstLineAndResolvesRelativeFolders) {
    const std::string folder = "/h/wt";
    struct Case {
        const char* name;
        std::string contents;
        std::optional<std::string> expected;
    };
    // Leading line breaks are skipped, then the first line with text must begin with exactly
    // "gitdir:". Spaces and tabs around the path are trimmed, and a relative path is resolved
    // lexically against the folder: "/h/wt" with "../main/.git/worktrees/wt" gives
    // "/h/main/.git/worktrees/wt". The binary case passes its length, 13, because a string built
    // from the bare literal would end at the NUL and lose the bytes after it.
    const std::vector<Case> cases{
        {"absolute", "gitdir: /h/main/.git/worktrees/wt\n", "/h/main/.git/worktrees/wt"},
        {"relative climbs out", "gitdir: ../main/.git/worktrees/wt", "/h/main/.git/worktrees/wt"},
        {"spaces and tabs trimmed", "gitdir:\t /x/y \t\r\n", "/x/y"},
        {"empty lines first", "\n\r\n\v\fgitdir: /x\n", "/x"},
        {"line separator ends the line", "gitdir: /x\u2028junk", "/x"},
        {"next line ends the line", "gitdir: /x\u0085junk", "/x"},
        {"paragraph separator ends the line", "\u2029gitdir: /y\u2029", "/y"},
        {"only the first line counts", "junk\ngitdir: /x\n", std::nullopt},
        {"no prefix", "/h/main/.git/worktrees/wt\n", std::nullopt},
        {"prefix is case-sensitive", "GITDIR: /x", std::nullopt},
        {"leading space", " gitdir: /x", std::nullopt},
        {"empty", "", std::nullopt},
        {"only newlines", "\n\n\r\n", std::nullopt},
        {"invalid UTF-8", "gitdir: /x/\xff\xfe", std::nullopt},
        {"binary", std::string("gitdir: /x\0\x80\x81", 13), std::nullopt},
        {"truncated sequence", "gitdir: /x\xe2\x80", std::nullopt},
        {"encoded surrogate", "gitdir: /x\xed\xa0\x80", std::nullopt},
        {"non-ASCII path", "gitdir: /h/\xc3\xbc/.git/worktrees/a", "/h/\xc3\xbc/.git/worktrees/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseGitPointer(c.contents, folder), c.expected) << c.name;
}
