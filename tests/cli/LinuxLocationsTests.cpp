/*
 * Runs the real program in throwaway home folders and checks which places a scan reports and where
 * a clean moves things. A test lays out files with put(), scan() runs the program and decodes its
 * JSON into a ScanReport, and at() picks the findings for one exact path. Tests that clean take
 * the item's number from such a report and start a second process with it, so the scan must come
 * first and both runs need the same HOME and XDG_DATA_HOME. Expected cleanup actions come from the
 * catalog itself through entry(), not from a copy kept here.
 */
#include "model/ScanStore.h"
#include "scan/Catalog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <functional>

using namespace sorvane;

namespace {

// A home folder where Linux tools keep their caches, scanned by `sorvane scan`.
class LinuxLocations : public ::testing::Test {
protected:
    test::TempDir dir;
    // One level below the temporary folder, so that tests can also create folders outside the home
    // that still belong to the same temporary tree.
    std::filesystem::path home = dir / "home";

    void SetUp() override {
        test::writeExecutable(home / ".local/bin/xcrun", "exit 0\n");
        test::writeExecutable(home / ".local/bin/tmutil", "exit 0\n");
    }

    // The folder `relative` is what a scan should report; the 5000-byte file gives it a size. The
    // Trash size checked in the last test counts on this number.
    void put(const std::filesystem::path& relative) {
        test::writeFile(home / relative / "blob", std::string(5000, 'x'));
    }

    // emplace() leaves a key that is already there untouched, so a caller's XDG_CACHE_HOME wins
    // and the empty value only fills the gap. Variables a test does not mention are thus set to
    // empty.
    ScanReport scan(std::map<std::string, std::string> environment = {}) {
        environment.emplace("HOME", home.string());
        environment.emplace("XDG_DATA_HOME", "");
        environment.emplace("XDG_CACHE_HOME", "");
        // A minimum size of 0 keeps the small test files from being filtered out of the report.
        const auto scanned = test::runProcess(
            {test::sorvaneExecutable(), "scan", "--json", "--min-size", "0"}, environment);
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(scanned.status, 0) << scanned.err;
        return ScanStore::decode(scanned.out);
    }

    // The findings at `relative` inside the home folder.
    std::vector<Finding> at(const ScanReport& report, const std::filesystem::path& relative) {
        // Paths are compared as whole strings, so a parent or a child folder does not match.
        // Returning a list lets a test notice a place that was reported twice.
        std::vector<Finding> found;
        for (const Finding& f : report.findings)
            if (f.path == (home / relative).string())
                found.push_back(f);
        return found;
    }
};

// The result refers to an element of the catalog, so entries() has to hand out a list that
// outlives this call. An unknown id throws, which fails the test with that id in the message.
const CatalogEntry& entry(const std::string& id) {
    for (const CatalogEntry& e : Catalog::entries())
        if (e.id == id)
            return e;
    throw std::runtime_error("no entry " + id);
}

} // namespace

TEST_F(LinuxLocations, EachIsFoundOnceUnderItsEntry) {
    struct Case {
        const char* path;
        const char* category;
        const char* title;
    };
    // All of these exist in the same home at once. That is what makes neighbours meaningful:
    // .cache/pypoetry holds three rows from two categories, so reporting that folder as a whole
    // would break all three. Some titles come partly from the folder name, as 13.6.0 does in
    // "Cypress 13.6.0".
    const std::vector<Case> cases{
        {".cache/pip", "language-caches", "pip"},
        {".cache/pypoetry/cache", "language-caches", "Poetry"},
        {".cache/pypoetry/artifacts", "language-caches", "Poetry artifacts"},
        {".cache/composer", "language-caches", "Composer"},
        {".cache/go-build", "language-caches", "Go build cache"},
        {".cache/coursier", "language-caches", "Coursier"},
        {".cache/deno", "language-caches", "Deno"},
        {".cache/yarn", "yarn-cache", "Yarn cache"},
        {".cache/pnpm", "pnpm-cache", "pnpm metadata cache"},
        {".local/share/pnpm/store", "pnpm-store", "pnpm store"},
        {".cache/Homebrew", "homebrew-cache", "Homebrew cache"},
        {".cache/ms-playwright/chromium-1091", "playwright-browsers", "chromium-1091"},
        {".cache/Cypress/13.6.0", "cypress-binaries", "Cypress 13.6.0"},
        {".cache/pypoetry/virtualenvs/app-py3.11", "python-venvs", "app-py3.11"},
        {".docker/desktop/vms", "docker", "Docker"},
        {".local/share/docker", "docker", "Docker"},
        {"Android/Sdk/platforms", "android-sdk", "platforms"},
        {".local/share/Trash", "trash", "Trash"},
        // A tool no entry knows stays a child of ~/.cache.
        {".cache/huggingface", "dot-cache", "huggingface"},
    };
    for (const Case& c : cases)
        put(c.path);
    const ScanReport report = scan();
    for (const Case& c : cases) {
        const auto found = at(report, c.path);
        // Stops before found[0] is read when nothing was found, and also catches the same path
        // being listed under two entries.
        ASSERT_EQ(found.size(), 1u) << c.path;
        EXPECT_EQ(found[0].categoryID, c.category) << c.path;
        EXPECT_EQ(found[0].title, c.title) << c.path;
        EXPECT_EQ(found[0].action, entry(c.category).action) << c.path;
    }
    // Nothing is counted twice: no finding lies inside another.
    for (const Finding& outer : report.findings)
        for (const Finding& inner : report.findings)
            EXPECT_FALSE(inner.path.starts_with(outer.path + "/"))
                << inner.path << " in " << outer.path;
    // Every folder in ~/.cache that has an entry of its own must be absent from the general
    // category; only the unknown one may remain.
    std::vector<std::string> dotCache;
    for (const Finding& f : report.findings)
        if (f.categoryID == "dot-cache")
            dotCache.push_back(f.title);
    EXPECT_EQ(dotCache, std::vector<std::string>{"huggingface"});
}

TEST_F(LinuxLocations, XdgFoldersCountOnlyInsideTheHomeFolder) {
    // The same tool has a cache in both the usual and the moved folder, so the report shows which
    // of the two was searched.
    put(".cache/pip");
    put("xdg/cache/pip");
    put("xdg/cache/tool");
    put("xdg/data/pnpm/store");
    const ScanReport moved = scan({{"XDG_CACHE_HOME", (home / "xdg/cache").string()},
                                   {"XDG_DATA_HOME", (home / "xdg/data").string()}});
    ASSERT_EQ(at(moved, "xdg/cache/pip").size(), 1u);
    EXPECT_EQ(at(moved, "xdg/cache/pip")[0].categoryID, "language-caches");
    EXPECT_EQ(at(moved, "xdg/cache/tool")[0].categoryID, "dot-cache");
    EXPECT_EQ(at(moved, "xdg/data/pnpm/store")[0].categoryID, "pnpm-store");
    EXPECT_TRUE(at(moved, ".cache/pip").empty()) << "~/.cache is not the cache folder then";

    // Outside the home folder nothing is cleaned, so the usual folders are searched.
    test::writeFile(dir / "outside/pip/blob", "x");
    // Neither value is usable: the first leads out of the home folder and the second is not an
    // absolute path. The scan still has to succeed and fall back to ~/.cache.
    const ScanReport ignored =
        scan({{"XDG_CACHE_HOME", (dir / "outside").string()}, {"XDG_DATA_HOME", "relative/data"}});
    ASSERT_EQ(at(ignored, ".cache/pip").size(), 1u);
    EXPECT_EQ(at(ignored, ".cache/pip")[0].categoryID, "language-caches");
    for (const Finding& f : ignored.findings)
        EXPECT_FALSE(f.path.starts_with((dir / "outside").string())) << f.path;

    // A link inside the home folder that points out of it is outside too.
    std::filesystem::create_directory_symlink(dir / "outside", home / "outside-link");
    // The link's own path begins with the home folder, so comparing the text of the paths would
    // accept it; only following the link shows that it leads outside.
    const ScanReport linked = scan({{"XDG_CACHE_HOME", (home / "outside-link").string()}});
    ASSERT_EQ(at(linked, ".cache/pip").size(), 1u);
    for (const Finding& f : linked.findings)
        EXPECT_FALSE(f.path.starts_with((home / "outside-link").string())) << f.path;
}

// Items go only into the Trash a scan lists: the one in XDG_DATA_HOME when that is inside
// the home folder; when it is outside (or a link out of it), the move is refused.
TEST_F(LinuxLocations, TrashingGoesOnlyWhereTheScanLooks) {
    struct Case {
        const char* name;
        std::function<std::string()> dataHome; // prepares it; "" leaves it unset
        const char* trash;                     // inside the home folder; "" for refused
    };
    // The functions run inside the loop below, not while this table is built, so each case's
    // folders and links appear only when its turn comes.
    const std::vector<Case> cases{
        {"unset", [] { return std::string(); }, ".local/share/Trash"},
        {"inside", [&] { return (home / "xdg/data").string(); }, "xdg/data/Trash"},
        {"outside", [&] { return (dir / "elsewhere").string(); }, ""},
        {"a link out of the home folder",
         [&] {
             // The target is created first so that the link resolves to a real folder outside the
             // home.
             std::filesystem::create_directories(dir / "far");
             std::filesystem::create_directory_symlink(dir / "far", home / "far-link");
             return (home / "far-link").string();
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated for each case because an accepted clean has moved the folder into the Trash.
        put(".android/avd/Pixel.avd");
        // Called once and kept: a second call in the link case would throw, because the link would
        // already exist.
        const std::string dataHome = c.dataHome();
        // This run also saves the scan that the number below refers to, so `clean` has to get the
        // same XDG_DATA_HOME. An empty value passed here stays empty.
        const ScanReport report = scan({{"XDG_DATA_HOME", dataHome}});
        const std::string number = test::itemNumber(report, home / ".android/avd/Pixel.avd");
        ASSERT_FALSE(number.empty());
        const auto cleaned =
            test::runProcess({test::sorvaneExecutable(), "clean", number, "--yes"},
                             {{"HOME", home.string()}, {"XDG_DATA_HOME", dataHome}});
        if (std::string(c.trash).empty()) {
            EXPECT_EQ(cleaned.status, 1);
            EXPECT_NE(cleaned.out.find("your Trash ($XDG_DATA_HOME/Trash) is outside your home "
                                       "folder"),
                      std::string::npos)
                << cleaned.out;
            // Being refused must leave the item where it was, not delete it some other way.
            EXPECT_TRUE(std::filesystem::exists(home / ".android/avd/Pixel.avd/blob"));
            continue;
        }
        ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
        // A freedesktop.org Trash keeps the trashed items themselves in its `files` folder.
        EXPECT_TRUE(std::filesystem::exists(home / c.trash / "files/Pixel.avd/blob"));
        EXPECT_EQ(at(scan({{"XDG_DATA_HOME", dataHome}}), c.trash).size(), 1u)
            << "the next scan sees it";
        // Empties the home of this case's Trash so that the next case starts without one.
        std::filesystem::remove_all(home / c.trash);
    }
}

TEST_F(LinuxLocations, WhatWasTrashedShowsUpInTheNextScan) {
    put(".android/avd/Pixel.avd");
    const ScanReport first = scan();
    ASSERT_EQ(at(first, ".android/avd/Pixel.avd").size(), 1u);
    const std::string number = test::itemNumber(first, home / ".android/avd/Pixel.avd");
    const auto cleaned = test::runProcess({test::sorvaneExecutable(), "clean", number, "--yes"},
                                          {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;

    // And a file the desktop trashed through GIO, the way file managers do.
    test::writeFile(home / "notes.txt", std::string(8000, 'n'));
    // GLib remembers the home and data folders once it has looked them up, so the variables are
    // set before the first GIO call, in a child process where they cannot affect the other tests.
    const auto [status, trashed] = test::runInChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        // Creating the GFile does no I/O and cannot fail; it returns a reference that has to be
        // released below, whether or not the trashing worked.
        GFile* file = g_file_new_for_path((home / "notes.txt").c_str());
        const gboolean done = g_file_trash(file, nullptr, nullptr);
        g_object_unref(file);
        return std::string(done ? "trashed" : "not trashed");
    });
    ASSERT_EQ(trashed, "trashed");

    const ScanReport second = scan();
    const auto trash = at(second, ".local/share/Trash");
    // Two things were trashed, yet one finding is expected: the Trash is reported as a whole.
    ASSERT_EQ(trash.size(), 1u);
    EXPECT_EQ(trash[0].categoryID, "trash");
    EXPECT_EQ(trash[0].title, "Trash");
    // The 5000-byte file in the device folder plus the 8000-byte note make 13000. It is a lower
    // bound because disk space is handed out in blocks, so the exact figure depends on the file
    // system.
    EXPECT_GE(trash[0].allocatedBytes, 5000 + 8000);
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/files/Pixel.avd/blob"));
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/files/notes.txt"));
}
