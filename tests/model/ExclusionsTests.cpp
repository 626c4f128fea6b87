// The exclusions list: what an entry keeps out (a folder and everything under it, a pattern
// and everything under what it matches), which lines are bad and why, and what a clean's
// refusal says.

#include "model/Exclusions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace sorvane;

namespace {

const std::string home = "/home/u";

Exclusions listOf(std::initializer_list<const char*> entries) {
    Exclusions list;
    for (const char* entry : entries)
        EXPECT_TRUE(list.add(entry, home)) << entry;
    return list;
}

} // namespace

TEST(Exclusions, AnEntryKeepsOutWhatItNamesOrMatchesAndEverythingUnderIt) {
    struct Case {
        const char* entry;
        const char* path;
        bool keptOut;
    };
    const Case cases[] = {
        {"~/work/shop", "/home/u/work/shop", true},
        {"~/work/shop", "/home/u/work/shop/node_modules", true},
        {"~/work/shop/", "/home/u/work/shop/node_modules", true},
        {"~/work/shop", "/home/u/work/shopping/node_modules", false},
        {"~/work/shop", "/home/u/work", false},
        {"/srv/cache", "/srv/cache/x", true},
        {"~/work/**/node_modules", "/home/u/work/node_modules", true},
        {"~/work/**/node_modules", "/home/u/work/a/b/node_modules", true},
        {"~/work/**/node_modules", "/home/u/work/a/node_modules/left-pad", true},
        {"~/work/**/node_modules", "/home/u/work/a/target", false},
        {"~/work/**/node_modules", "/home/u/play/a/node_modules", false},
        {"~/work/*/node_modules", "/home/u/work/a/node_modules", true},
        {"~/work/*/node_modules", "/home/u/work/a/b/node_modules", false},
        {"~/.cache/pip*", "/home/u/.cache/pip", true},
        {"~/.cache/pip*", "/home/u/.cache/pipx/venvs", true},
        {"~/.cache/pip*", "/home/u/.cache/npm", false},
        {"~/src/app-?", "/home/u/src/app-1/build", true},
        {"~/src/app-?", "/home/u/src/app-10", false},
        {"**/.venv", "/home/u/src/x/.venv", true},
    };
    for (const Case& c : cases) {
        const Exclusions list = listOf({c.entry});
        EXPECT_EQ(list.excluding(c.path) != nullptr, c.keptOut) << c.entry << " · " << c.path;
    }

    // A folder that holds an entry's path is kept out of a clean as well: removing it
    // would remove the entry. A pattern says nothing about what a folder holds.
    const Exclusions list = listOf({"~/work/shop/keep", "~/work/**/node_modules"});
    EXPECT_EQ(list.inside("/home/u/work/shop"), &list.rules()[0]);
    EXPECT_EQ(list.inside("/home/u/work/shop/keep"), nullptr) << "only strictly inside";
    EXPECT_EQ(list.keepingOut("/home/u/work/shop/keep"), &list.rules()[0]);
    EXPECT_EQ(list.keepingOut("/home/u/work"), &list.rules()[0]);
    EXPECT_EQ(list.keepingOut("/home/u/work/x/target"), nullptr);
    EXPECT_EQ(list.keepingOut("/home/u/work/x/node_modules"), &list.rules()[1]);
}

// A bad line is left out with a warning that names it; the others apply, comments and
// blank lines are nothing, and no file is no list.
TEST(Exclusions, ReadsTheFileAndWarnsOfEachBadLine) {
    const test::TempDir dir;
    const auto file = dir / "exclusions";
    EXPECT_TRUE(Exclusions::read(file, home).empty());
    EXPECT_TRUE(Exclusions::read(file, home).warnings().empty());

    test::writeFile(file, "# projects I work on\n"
                          "~/work/shop\n"
                          "\n"
                          "   \t\n"
                          "work/relative\n"
                          "  /srv/data  \n"
                          "~other/x\n"
                          "/home/u/a/../b\n"
                          "/**\n"
                          "~/work/**/node_modules\r\n");
    const Exclusions list = Exclusions::read(file, dir.path().string());
    ASSERT_EQ(list.rules().size(), 3u);
    EXPECT_EQ(list.rules()[0].line, 2);
    EXPECT_EQ(list.rules()[1].text, "/srv/data");
    EXPECT_EQ(list.rules()[1].line, 6);
    EXPECT_TRUE(list.rules()[2].pattern);
    EXPECT_EQ(list.rules()[2].expanded(), dir.path().string() + "/work/**/node_modules");
    const std::string name = "~/exclusions";
    EXPECT_EQ(list.warnings(),
              (std::vector<std::string>{
                  "Line 5 of " + name +
                      " (\u201Cwork/relative\u201D) is not an absolute path, ~/\u2026 or a "
                      "pattern on one, so it was skipped.",
                  "Line 7 of " + name +
                      " (\u201C~other/x\u201D) is not an absolute path, ~/\u2026 or a pattern on "
                      "one, so it was skipped.",
                  "Line 8 of " + name +
                      " (\u201C/home/u/a/../b\u201D) holds \u201C..\u201D, which a path to leave "
                      "alone needs not, so it was skipped.",
                  "Line 9 of " + name +
                      " (\u201C/**\u201D) would leave out everything, so it was skipped."}));

    // What a clean says of an item the list keeps.
    EXPECT_EQ(Exclusions::refusal(list.rules()[0], dir.path().string()),
              "Excluded in ~/exclusions, line 2. Nothing was changed.");
    Exclusions once;
    EXPECT_TRUE(once.add("~/tmp", home));
    EXPECT_EQ(Exclusions::refusal(once.rules()[0], home),
              "Excluded by --exclude ~/tmp. Nothing was changed.");
    EXPECT_FALSE(once.add("tmp", home));
    EXPECT_EQ(once.warnings().back(), "--exclude \u201Ctmp\u201D is not an absolute path, "
                                      "~/\u2026 or a pattern on one, so it was skipped.");

    // A folder in place of the file is no list, said once.
    const auto folder = dir / "folder";
    std::filesystem::create_directories(folder);
    const Exclusions unreadable = Exclusions::read(folder, home);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_EQ(unreadable.warnings().size(), 1u);
}

// Many "**" in a pattern, against a deep path: it matches as a shorter one would, and in
// time that grows with the path, not exponentially. Run in a child with a deadline; the
// benchmark measures the speed.
TEST(Exclusions, PatternsWithManyStarsMatchDeepPathsQuickly) {
    std::string deep = "/home/u";
    for (int i = 0; i < 60; ++i)
        deep += "/a";
    const std::string stars = "/**/a/**/a/**/a/**/a/**/a/**/a/**/a/**/a/**/b";
    struct Case {
        std::string entry;
        std::string path;
        bool keptOut;
    };
    const std::vector<Case> cases{
        {stars, deep, false},
        {stars, deep + "/b", true},
        {stars, deep + "/b/c/d", true},
        {stars, "/home/u/a/a/a/a/a/a/a/b", false},
        {stars, "/home/u/a/a/a/a/a/a/a/a/b", true},
        {"~/**/a/**/b/**/c", "/home/u/x/a/y/b/z/c/w", true},
        {"~/**/a/**/b/**/c", "/home/u/c/b/a", false},
        {"~/a/**/**/b", "/home/u/a/b", true},
        {"~/a/**/*x*/b", "/home/u/a/q/zxz/b", true},
        {"~/a/**/*x*/b", "/home/u/a/q/zz/b", false},
        {"/**/a/*/b", "/home/u/b/q/b", false},
        {"/**/a/*/b", deep + "/q/b", true},
    };
    std::string expected;
    for (const Case& c : cases)
        expected += c.keptOut ? '1' : '0';
    const auto [status, answers] = test::runInChild([&cases] {
        ::alarm(120);
        std::string out;
        for (const Case& c : cases) {
            Exclusions list;
            out += !list.add(c.entry, home) ? 'x' : list.excluding(c.path) ? '1' : '0';
        }
        return out;
    });
    EXPECT_EQ(status, 0) << "still matching after 120 s";
    EXPECT_EQ(answers, expected);
}

TEST(Exclusions, TheFileIsInTheUsersConfigFolder) {
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(Exclusions::defaultFile(home), "/elsewhere/config/sorvane/exclusions");
    for (const char* unfit : {"", "relative/config"}) {
        ::setenv("XDG_CONFIG_HOME", unfit, 1);
        EXPECT_EQ(Exclusions::defaultFile(home), "/home/u/.config/sorvane/exclusions") << unfit;
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Exclusions::defaultFile(home), "/home/u/.config/sorvane/exclusions");
}
