/*
 * Pins down the value types that describe a scan and its results: risks, commands, cleanup
 * actions, findings, categories, reports and activity signals. The values are built in memory with
 * fixed dates, so no test depends on the disk, the clock or another test. Labels, summaries and
 * raw names are compared as exact strings, so changing a wording in the model means changing it
 * here too. Lookups from a name or number must answer nullopt for an unknown value instead of
 * falling back to a default.
 */
#include "model/ActivityContext.h"
#include "model/CategoryInfo.h"
#include "model/Finding.h"
#include "model/FindingSort.h"
#include "model/ScanReport.h"
#include "model/SorvaneVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

using namespace sorvane;
using namespace std::chrono_literals;

TEST(ModelTypes, RiskOrderRawValuesAndLabels) {
    std::vector<Risk> risks{Risk::careful, Risk::safe, Risk::review};
    std::sort(risks.begin(), risks.end());
    EXPECT_EQ(risks, (std::vector<Risk>{Risk::safe, Risk::review, Risk::careful}));
    EXPECT_LT(Risk::review, Risk::careful);
    EXPECT_EQ(riskFromRaw(1), Risk::review);
    // A number outside the known range must not become a Risk, so 3 and -1 both give nullopt.
    EXPECT_EQ(riskFromRaw(3), std::nullopt);
    EXPECT_EQ(riskFromRaw(-1), std::nullopt);
    EXPECT_EQ(label(Risk::careful), "careful");
    EXPECT_EQ(riskFromLabel("review"), Risk::review);
    // Labels are matched with their case, so a capital letter is enough to make the lookup fail.
    EXPECT_EQ(riskFromLabel("Review"), std::nullopt);
}

TEST(ModelTypes, EnumerationsFromRawValues) {
    EXPECT_EQ(toolCommandFromRaw("dockerPrune"), ToolCommand::dockerPrune);
    // A mere beginning of a raw name does not match: "docker" is not dockerPrune.
    EXPECT_EQ(toolCommandFromRaw("docker"), std::nullopt);
    // The round trip covers the whole list. If two commands shared a raw name, at least one of
    // them would come back as the other.
    for (ToolCommand c : allToolCommands)
        EXPECT_EQ(toolCommandFromRaw(rawValue(c)), c);
    EXPECT_EQ(commandLine(ToolCommand::bunCacheClean), "bun pm cache rm");
    EXPECT_EQ(commandLine(ToolCommand::goCleanModcache), "go clean -modcache");
    EXPECT_EQ(findingKindFromRaw("worktree"), FindingKind::worktree);
    EXPECT_EQ(findingKindFromRaw("Worktree"), std::nullopt);
    EXPECT_EQ(activitySourceFromRaw("gitActivity"), ActivityContext::Source::gitActivity);
    EXPECT_EQ(activitySourceFromRaw("git"), std::nullopt);
    EXPECT_EQ(findingSortFromRaw("oldest"), FindingSort::oldest);
    EXPECT_EQ(findingSortFromRaw("newest"), std::nullopt);
    EXPECT_EQ(label(FindingSort::oldest), "Oldest first");
    EXPECT_EQ(label(ActivityContext::Source::manifest), "manifest change");
    EXPECT_EQ(SorvaneVersion::current, "0.2.1");
}

TEST(ModelTypes, CleanupActionSummaryActionableAndEquality) {
    const auto npm = CleanupAction::command(ToolCommand::npmCacheClean, true);
    EXPECT_EQ(npm.summary(), "npm cache clean");
    EXPECT_TRUE(npm.isActionable());
    const auto reportOnly = CleanupAction::reportOnly("Managed by Time Machine.");
    EXPECT_EQ(reportOnly.summary(), "report only: Managed by Time Machine.");
    EXPECT_FALSE(reportOnly.isActionable());
    EXPECT_EQ(CleanupAction::delete_().summary(), "delete permanently");
    EXPECT_EQ(CleanupAction::deleteContents().summary(), "empty folder");
    EXPECT_EQ(CleanupAction::moveToTrash().summary(), "move to Trash");

    EXPECT_EQ(npm, CleanupAction::command(ToolCommand::npmCacheClean, true));
    // Equality looks past the case to what it carries: the flag, the command and, for report-only
    // actions, the reason each make a difference.
    EXPECT_NE(npm, CleanupAction::command(ToolCommand::npmCacheClean, false));
    EXPECT_NE(npm, CleanupAction::command(ToolCommand::yarnCacheClean, true));
    EXPECT_NE(reportOnly, CleanupAction::reportOnly("other"));
    EXPECT_NE(CleanupAction::delete_(), CleanupAction::deleteContents());
    // The underscore is there only because delete is a C++ keyword; the name used as text leaves
    // it out.
    EXPECT_EQ(caseName(CleanupAction::Case::delete_), "delete");
    EXPECT_EQ(cleanupCaseFromName("deleteContents"), CleanupAction::Case::deleteContents);
    EXPECT_EQ(cleanupCaseFromName("remove"), std::nullopt);
}

TEST(ModelTypes, FindingIdentityDerivedPropertiesAndHash) {
    Finding f("npm-cache", FindingKind::knownLocation, "npm cache", "/Users/u/.npm/_cacache", 10, 5,
              std::nullopt, Risk::safe, CleanupAction::moveToTrash());
    // The id joins the first argument and the path with a bar, so two findings at one path stay
    // apart if their first arguments differ.
    EXPECT_EQ(f.id(), "npm-cache|/Users/u/.npm/_cacache");
    EXPECT_FALSE(f.sharedFiles);
    EXPECT_FALSE(f.context);
    EXPECT_FALSE(f.isUnreadable());
    EXPECT_FALSE(f.kindLabel());

    f.metadata["unreadable"] = "yes"; // only exactly "true" counts
    f.metadata["inGit"] = "true";
    // The label comes from this metadata entry and not from the FindingKind, which stays
    // knownLocation here.
    f.metadata["kind"] = "node";
    EXPECT_FALSE(f.isUnreadable());
    EXPECT_TRUE(f.isInGit());
    EXPECT_EQ(f.kindLabel(), "node");

    Finding g = f;
    EXPECT_EQ(f, g);
    // Equal findings must hash alike, or an unordered_set could keep both of them.
    EXPECT_EQ(std::hash<Finding>{}(f), std::hash<Finding>{}(g));
    g.notes.push_back("a note");
    EXPECT_NE(f, g);
    // Starting again from f leaves one difference at a time, so each check proves that its own
    // field takes part in equality.
    g = f;
    g.context = ActivityContext{};
    EXPECT_NE(f, g);
    g = f;
    g.sharedFiles = SharedFiles({{0, 1, 2, 4096}});
    EXPECT_NE(f, g);

    // The two copies of f collapse into one entry and g, which differs by its shared files, makes
    // the second.
    std::unordered_set<Finding> set{f, f, g};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ModelTypes, SharedFilesSortsEntriesAndHashesByCount) {
    // The first number of an entry is its index. The constructor puts indexes 3, 1, 2 into the
    // order 1, 2, 3, so callers need not sort.
    SharedFiles table({{3, 1, 2, 10}, {1, 1, 2, 20}, {2, 1, 2, 30}});
    ASSERT_EQ(table.entries.size(), 3u);
    EXPECT_EQ(table.entries[0].index, 1u);
    EXPECT_EQ(table.entries[2].index, 3u);
    // Three entries against three give the same hash although the contents differ. Such a
    // collision is allowed: equality still tells the tables apart.
    SharedFiles other({{7, 1, 1, 1}, {8, 1, 1, 1}, {9, 1, 1, 1}});
    EXPECT_NE(table, other);
    EXPECT_EQ(std::hash<SharedFiles>{}(table), std::hash<SharedFiles>{}(other));
}

TEST(ModelTypes, CategoryInfoActivityDates) {
    CategoryInfo info{"logs", "Logs", "Old logs.", std::nullopt, std::nullopt};
    // An unset tracksActivity counts as yes; only an explicit false turns activity dates off.
    EXPECT_TRUE(info.hasActivityDates());
    info.tracksActivity = false;
    EXPECT_FALSE(info.hasActivityDates());
    info.tracksActivity = true;
    EXPECT_TRUE(info.hasActivityDates());
}

TEST(ModelTypes, ScanReportStalenessAndCategoryLookup) {
    ScanReport report;
    report.scannedAt = dateFromUnix(1'700'000'000);
    // The id "a" appears twice on purpose: the lookup below must return the first entry, not "A2".
    report.categories = {{"a", "A", "first", std::nullopt, std::nullopt},
                         {"b", "B", "second", std::nullopt, false},
                         {"a", "A2", "duplicate", std::nullopt, std::nullopt}};
    // The default limit is seven days, 7 * 86400 = 604800 seconds. A report exactly that old is
    // still fresh and one second more makes it stale; the 10-second limit below follows the same
    // rule.
    EXPECT_FALSE(report.isStale(report.scannedAt + 604800s));
    EXPECT_TRUE(report.isStale(report.scannedAt + 604801s));
    EXPECT_FALSE(report.isStale(report.scannedAt + 10s, 10s));
    EXPECT_TRUE(report.isStale(report.scannedAt + 11s, 10s));
    EXPECT_EQ(report.category("a")->explanation, "first");
    EXPECT_FALSE(report.category("c"));
}

TEST(ModelTypes, ActivityContextSignalsAlwaysInOrder) {
    ActivityContext empty;
    const auto none = empty.signals();
    // Even an empty context gives four signals in a fixed order, so a position can stand for a
    // source. The assertion stops the test before it indexes a shorter list.
    ASSERT_EQ(none.size(), 4u);
    EXPECT_EQ(none[0].source, ActivityContext::Source::lastCommit);
    EXPECT_EQ(none[1].source, ActivityContext::Source::gitActivity);
    EXPECT_EQ(none[2].source, ActivityContext::Source::manifest);
    EXPECT_EQ(none[3].source, ActivityContext::Source::folder);
    EXPECT_FALSE(none[0].detail);
    EXPECT_FALSE(none[1].detail);
    EXPECT_FALSE(none[2].detail);
    EXPECT_EQ(none[3].detail, "project folder");

    ActivityContext c;
    c.repositoryPath = "/h/repo";
    c.lastCommitSubject = "Fix the build";
    c.lastCommitDate = dateFromUnix(100);
    c.manifestName = "package.json";
    c.manifestDate = dateFromUnix(50);
    // No other field has the date 999, so meeting it in a signal would show that this field had
    // leaked in.
    c.finderMetadataDate = dateFromUnix(999);
    const auto s = c.signals();
    EXPECT_EQ(s[0].detail, "\u201CFix the build\u201D");
    EXPECT_EQ(s[0].date, dateFromUnix(100));
    // This detail is fixed text, present although the context sets no date for git activity.
    EXPECT_EQ(s[1].detail, "index \u00B7 HEAD log");
    EXPECT_EQ(s[2].detail, "package.json");
    EXPECT_EQ(s[2].date, dateFromUnix(50));
    for (const auto& signal : s)
        EXPECT_NE(signal.date, dateFromUnix(999)); // Finder metadata never is a signal
}

