/*
 * Checks the table of known cleanup locations and how it is turned into findings for one home
 * folder. The table tests read fixed lists, while the others build a throwaway home on disk and
 * pass its path to `Catalog::expand`. What comes back is split three ways: findings still to be
 * measured, findings already final, and warnings. A location that exists and can be listed lands
 * in the first group, a missing one leaves no trace, and one that fails to list gives a final
 * finding plus a warning. Sizes are not checked here.
 */
#include "scan/Catalog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

using namespace sorvane;

namespace {

// Keeps the order of the findings, so a caller either sorts the result or has at most one title to
// expect.
std::vector<std::string> titles(const std::vector<Finding>& findings, const std::string& category) {
    std::vector<std::string> list;
    for (const Finding& f : findings)
        if (f.categoryID == category)
            list.push_back(f.title);
    return list;
}

// The pointer refers into the vector passed in, so that vector must outlive it. Null means no
// finding has exactly this path, which is why callers assert the result before reading through it.
const Finding* findByPath(const std::vector<Finding>& findings, const std::string& path) {
    for (const Finding& f : findings)
        if (f.path == path)
            return &f;
    return nullptr;
}

// The body goes in unescaped as the content of the top-level dict, so callers pass ready-made key
// and value elements.
std::string backupPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

} // namespace

TEST(Catalog, TablesHoldEveryCategoryInOrder) {
    const auto& entries = Catalog::entries();
    // These counts are exact, so adding or removing a category means updating them along with the
    // table.
    ASSERT_EQ(entries.size(), 27u);
    EXPECT_EQ(entries.front().id, "docker");
    EXPECT_EQ(entries.back().id, "trash");
    const auto all = Catalog::allCategories();
    // Stops the test on a mismatch because the next line indexes up to 30. The 27 entries come
    // first, at 0 to 26, and four categories without an entry in that table follow at 27 to 30.
    ASSERT_EQ(all.size(), 31u);
    const std::vector<std::string> tail{all[27].id, all[28].id, all[29].id, all[30].id};
    EXPECT_EQ(tail, (std::vector<std::string>{"simulators", "snapshots", "worktrees",
                                              "project-artifacts"}));
    EXPECT_EQ(Catalog::restoreHints().size(), 23u);
    EXPECT_EQ(Catalog::undatedCategories().size(), 13u);

    struct Case {
        const char* id;
        std::optional<std::string> hint;
        bool dated;
    };
    // The rows mix the two properties because neither follows from the other: go-modules has a
    // hint but no dates, xcode-derived-data has both, snapshots has neither.
    for (const Case& c : std::vector<Case>{
             {"go-modules", "go mod download", false},
             {"snapshots", std::nullopt, false},
             {"xcode-derived-data", "next Xcode build", true},
             {"project-artifacts", "rebuilt by each project\u2019s tool", true},
             {"trash", std::nullopt, false},
             {"cocoapods-cache", "pod install", false},
             {"simulators", "Xcode \u203A Settings \u203A Platforms", true},
         }) {
        const auto info = Catalog::info(c.id);
        ASSERT_TRUE(info) << c.id;
        EXPECT_EQ(info->restoreHint, c.hint) << c.id;
        EXPECT_EQ(info->hasActivityDates(), c.dated) << c.id;
    }

    // The label tables give the paths of their entries, in ascending order.
    for (const CatalogEntry& entry : entries) {
        if (entry.id != "language-caches" && entry.id != "toolchains")
            continue;
        EXPECT_EQ(entry.paths.size(), entry.id == "toolchains" ? 7u : 32u);
        // Ascending here allows equal neighbours, so a path listed twice would still pass this
        // check; the exact count above is what limits the number of paths.
        EXPECT_TRUE(std::is_sorted(entry.paths.begin(), entry.paths.end()));
    }
}

TEST(Catalog, EmptyHomeFindsNothing) {
    test::TempDir home;
    const CatalogExpansion expansion = Catalog::expand(home.path().string());
    EXPECT_TRUE(expansion.toMeasure.empty());
    EXPECT_TRUE(expansion.final.empty());
    EXPECT_TRUE(expansion.warnings.empty());
    // A home that does not exist at all is no different.
    EXPECT_TRUE(Catalog::expand((home / "missing").string()).toMeasure.empty());
}

TEST(Catalog, ExpandsWholeFoldersChildrenLabelsAndExclusions) {
    test::TempDir dir;
    const std::string h = dir.path().string();
    // Homebrew and com.apple.dt.Xcode lie inside Library/Caches but have categories of their own,
    // so they must not show up again under user-caches. Only com.example.app and the loose file
    // are left for it.
    for (const char* folder : {"Library/Caches/Homebrew/x", "Library/Caches/com.apple.dt.Xcode/y",
                               "Library/Caches/com.example.app/z", ".pyenv/versions/3.11.4",
                               ".pyenv/versions/3.12.1", "miniconda3/pkgs", "anaconda3/pkgs",
                               ".conda/pkgs", "Library/Caches/Cypress/13.6.0", ".npm/_cacache"})
        std::filesystem::create_directories(dir / folder);
    // Sits beside the loose file so that the two are told apart: a plain file in the caches folder
    // is a finding, this one is not.
    test::writeFile(dir / "Library/Caches/.DS_Store", "");
    test::writeFile(dir / "Library/Caches/loose-file.db", "data");
    std::filesystem::create_symlink(dir / "elsewhere", dir / ".cache"); // dangling: skipped

    const CatalogExpansion e = Catalog::expand(h);
    EXPECT_TRUE(e.final.empty());
    EXPECT_TRUE(e.warnings.empty());

    // Sorted before comparing, since the test does not rely on the order in which a folder's
    // children are listed.
    auto userCaches = titles(e.toMeasure, "user-caches");
    std::sort(userCaches.begin(), userCaches.end());
    EXPECT_EQ(userCaches, (std::vector<std::string>{"com.example.app", "loose-file.db"}));
    // One finding for the folder itself, under a fixed title. The child "x" is not listed, unlike
    // the pyenv versions below, where each child gets a title made of a prefix and its folder
    // name.
    EXPECT_EQ(titles(e.toMeasure, "homebrew-cache"), (std::vector<std::string>{"Homebrew cache"}));
    EXPECT_EQ(titles(e.toMeasure, "xcode-caches"),
              (std::vector<std::string>{"Xcode and simulator caches"}));
    auto pyenv = titles(e.toMeasure, "toolchains");
    std::sort(pyenv.begin(), pyenv.end());
    EXPECT_EQ(pyenv, (std::vector<std::string>{"pyenv 3.11.4", "pyenv 3.12.1"}));
    EXPECT_EQ(titles(e.toMeasure, "cypress-binaries"),
              (std::vector<std::string>{"Cypress 13.6.0"}));
    EXPECT_TRUE(titles(e.toMeasure, "dot-cache").empty());

    // Conda folders come in ascending order of their relative paths.
    std::vector<std::string> conda;
    // Left unsorted on purpose, as the order is what is being tested; the folders were created
    // with miniconda3 first. Cutting off the home path and its slash leaves the relative path:
    // with a home of "/tmp/h", 7 characters go and ".conda/pkgs" remains.
    for (const Finding& f : e.toMeasure)
        if (f.categoryID == "language-caches")
            conda.push_back(f.path.substr(h.size() + 1));
    EXPECT_EQ(conda,
              (std::vector<std::string>{".conda/pkgs", "anaconda3/pkgs", "miniconda3/pkgs"}));

    const Finding* toolchain = findByPath(e.toMeasure, h + "/.pyenv/versions/3.12.1");
    ASSERT_TRUE(toolchain);
    EXPECT_EQ(toolchain->action,
              CleanupAction::reportOnly("uninstall it with its version manager"));
    EXPECT_EQ(toolchain->risk, Risk::review);
    EXPECT_EQ(toolchain->kind, FindingKind::knownLocation);
    EXPECT_TRUE(toolchain->lastActivity) << "children carry their own date until measured";

    const Finding* npm = findByPath(e.toMeasure, h + "/.npm/_cacache");
    ASSERT_TRUE(npm);
    EXPECT_EQ(npm->action, CleanupAction::command(ToolCommand::npmCacheClean, true));
    // Unlike the pyenv version above, this finding covers a whole location and not a child, and it
    // has no date at this stage.
    EXPECT_FALSE(npm->lastActivity);
    EXPECT_TRUE(npm->notes.empty());
    EXPECT_TRUE(npm->metadata.empty());
}

TEST(Catalog, FolderThatCannotBeListedBecomesAReportOnlyFindingAndAWarning) {
    test::TempDir dir;
    const std::string h = dir.path().string();
    // A file where a folder is expected cannot be listed, whoever asks.
    test::writeFile(dir / "Library/Developer/Xcode/DerivedData", "not a folder");
    const CatalogExpansion e = Catalog::expand(h);
    // An unreadable folder goes to the final group because there is nothing to measure; the check
    // at the end confirms it is not queued for measuring as well.
    ASSERT_EQ(e.final.size(), 1u);
    const Finding& f = e.final[0];
    EXPECT_EQ(f.title, "Xcode DerivedData");
    EXPECT_EQ(f.categoryID, "xcode-derived-data");
    EXPECT_EQ(f.action, CleanupAction::reportOnly("the folder could not be read"));
    EXPECT_TRUE(f.isUnreadable());
    ASSERT_EQ(f.notes.size(), 1u);
    // The words in brackets are the system's text for ENOTDIR, the error for listing a plain file
    // as a folder. The same text must appear in the warning.
    EXPECT_EQ(f.notes[0], "Could not be read (Not a directory); its size is unknown, not zero. "
                          "Grant Full Disk Access and scan again.");
    ASSERT_EQ(e.warnings.size(), 1u);
    EXPECT_EQ(e.warnings[0], h + "/Library/Developer/Xcode/DerivedData could not be read (Not a "
                                 "directory)");
    EXPECT_TRUE(e.toMeasure.empty());
}

TEST(Catalog, DeviceBackupsAreTitledByTheirLabel) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    test::TempDir dir;
    const auto backups = dir / "Library/Application Support/MobileSync/Backup";
    // Holds both names to show that Device Name wins over Display Name. The backup date is added
    // to the title; with the zone set to UTC, noon on January 5 reads as "Jan 5, 2025".
    test::writeFile(backups / "0001/Info.plist",
                    backupPlist("<key>Device Name</key><string>Ann’s iPhone</string>"
                                "<key>Display Name</key><string>ignored</string>"
                                "<key>Last Backup Date</key><date>2025-01-05T12:00:00Z</date>"));
    test::writeFile(backups / "0002/Info.plist",
                    backupPlist("<key>Display Name</key><string>iPad</string>"));
    // The key is there but its value is not a string, so the title falls back to the folder name.
    test::writeFile(backups / "0003/Info.plist",
                    backupPlist("<key>Device Name</key><integer>7</integer>"));
    // Cut off with its elements still open, so it cannot be parsed. The backup must still be
    // listed, under its folder name.
    test::writeFile(backups / "0004/Info.plist", "<?xml version=\"1.0\"?><plist><array>");
    std::filesystem::create_directories(backups / "0005");
    // 200,000 nested arrays after the name: 3 MB that took every scan down with it.
    std::string deep = "<key>Device Name</key><string>Deep</string><key>x</key>";
    for (int i = 0; i < 200'000; ++i)
        deep += "<array>";
    // Closing every array keeps the file well formed, so its depth is what sets it apart from
    // 0004. The expected title is "0006" and not "Deep": the name is not used even though it comes
    // before the nesting.
    for (int i = 0; i < 200'000; ++i)
        deep += "</array>";
    test::writeFile(backups / "0006/Info.plist", backupPlist(deep));
    // Never opened: nobody would ever write to it.
    std::filesystem::create_directories(backups / "0007");
    // Opening a FIFO for reading normally blocks until a writer appears, so code that simply
    // opened this one would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((backups / "0007/Info.plist").c_str(), 0600), 0);

    const CatalogExpansion e = Catalog::expand(dir.path().string());
    std::map<std::string, std::string> byFolder;
    for (const Finding& f : e.toMeasure)
        if (f.categoryID == "ios-backups")
            byFolder[std::filesystem::path(f.path).filename().string()] = f.title;
    // Comparing the whole map shows that each of the seven folders is still reported, so one bad
    // Info.plist neither drops its own backup nor hides the others. Keying by folder name makes
    // the listing order irrelevant.
    EXPECT_EQ(byFolder, (std::map<std::string, std::string>{{"0001", "Ann’s iPhone, Jan 5, 2025"},
                                                            {"0002", "iPad"},
                                                            {"0003", "0003"},
                                                            {"0004", "0004"},
                                                            {"0005", "0005"},
                                                            {"0006", "0006"},
                                                            {"0007", "0007"}}));
}
