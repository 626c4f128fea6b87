// The selection alone, over reports made here: identities against report positions, the
// cached byte total, and what a new report does to both.

#include "AppTestSupport.h"

#include "Selection.h"

using namespace sorvane;

namespace {

// The title doubles as the last part of the path, so a name fixes the identity: "kept" becomes
// npm-cache|/home/me/kept in whichever report it is made. Both byte figures get the same value,
// which keeps expected totals simple sums.
Finding item(const std::string& name, std::int64_t exclusive,
             CleanupAction action = CleanupAction::delete_()) {
    return Finding("npm-cache", FindingKind::knownLocation, name, "/home/me/" + name, exclusive,
                   exclusive, std::nullopt, Risk::safe, std::move(action));
}

std::vector<std::string> names(const FindingList& list) {
    std::vector<std::string> result;
    for (const Finding* f : list)
        result.push_back(f->title);
    return result;
}

// Gives pointers into the report's own vector, so the list is valid only while that report lives
// and its findings are not moved by growth.
FindingList all(const ScanReport& report) {
    FindingList list;
    for (const Finding& f : report.findings)
        list.push_back(&f);
    return list;
}

} // namespace

TEST(SelectionTest, BytesCountSharedStorageOnceAndAreCachedUntilTheSelectionChanges) {
    ScanReport report;
    Finding cache = item("cache", 10);
    // The same record of 90 shared bytes goes to both findings. They are freed only when the last
    // sharer goes, so neither finding may claim them alone.
    cache.sharedFiles = SharedFiles({{0, 1, 2, 90}});
    Finding modules = item("modules", 5);
    modules.sharedFiles = SharedFiles({{0, 1, 2, 90}});
    report.findings = {cache, modules, item("alone", 7)};
    Selection selection;
    selection.setReport(&report);
    QSignalSpy bytesChanged(&selection, &Selection::bytesChanged);
    const Finding& a = report.findings[0];
    const Finding& b = report.findings[1];

    struct Step {
        const Finding* toggled;
        std::int64_t bytes;
    };
    // The toggles build on each other: cache in, modules in, cache out, modules out. The total
    // therefore returns to 0.
    const std::vector<Step> steps{
        {&a, 10},          // only what the cache holds alone
        {&b, 10 + 5 + 90}, // both sharers: the shared bytes once
        {&a, 5},
        {&b, 0},
    };
    for (const Step& step : steps) {
        selection.toggle(*step.toggled);
        // Read after the toggle and before the first bytes() call. The three reads below must
        // raise the counter by exactly one, so a toggle that measured at once would fail here just
        // as a missing cache would.
        const int builds = selection.bytesBuilds();
        EXPECT_EQ(selection.bytes(), step.bytes) << step.toggled->title;
        EXPECT_EQ(selection.bytes(), step.bytes);
        EXPECT_EQ(selection.property("bytes").toDouble(), double(step.bytes));
        EXPECT_EQ(selection.bytesBuilds(), builds + 1) << "measured once per change";
    }
    // One signal for each of the four toggles; reading the total emits nothing.
    EXPECT_EQ(bytesChanged.count(), 4);
}

TEST(SelectionTest, ANewReportKeepsTheIdentitiesAndSelectsTheFindingsThatCarryThem) {
    ScanReport first;
    first.findings = {item("kept", 10), item("gone", 20), item("other", 40)};
    Selection selection;
    selection.setReport(&first);
    selection.select(FindingList{&first.findings[0], &first.findings[1]});
    ASSERT_EQ(selection.bytes(), 30);

    // The next scan: "kept" at another position and address, "gone" gone, "new" new.
    ScanReport second;
    second.findings = {item("new", 80), item("other", 40), item("kept", 11)};
    QSignalSpy changed(&selection, &Selection::changed);
    QSignalSpy bytesChanged(&selection, &Selection::bytesChanged);
    // The total drops from 30 to 11 while the selected identities stay, so only the byte signal
    // may fire.
    selection.setReport(&second);

    EXPECT_EQ(bytesChanged.count(), 1);
    EXPECT_EQ(changed.count(), 0) << "the identities stay as they were";
    // Counts identities, including "gone", which no finding in the new report carries. The list of
    // findings and the total leave it out.
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(selection.property("ids").toStringList(),
              (QStringList{"npm-cache|/home/me/gone", "npm-cache|/home/me/kept"}));
    EXPECT_EQ(names(selection.findings()), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(selection.isSelected(second.findings[2]));
    EXPECT_FALSE(selection.isSelected(second.findings[0]));
    EXPECT_EQ(selection.countIn(all(second)), 1);
    EXPECT_EQ(selection.bytes(), 11) << "measured on the new report";

    // Toggling by identity reaches the new report's finding.
    selection.toggle(QStringLiteral("npm-cache|/home/me/new"));
    // The order is that of the report, not of the selecting: "new" was toggled last but stands
    // first in it. The total is 80 + 11 = 91.
    EXPECT_EQ(names(selection.findings()), (std::vector<std::string>{"new", "kept"}));
    EXPECT_EQ(selection.bytes(), 91);

    // Without a report there is nothing to list or measure, yet the three identities (gone, kept,
    // new) stay selected.
    selection.setReport(nullptr);
    EXPECT_TRUE(selection.findings().empty());
    EXPECT_EQ(selection.bytes(), 0);
    EXPECT_EQ(selection.count(), 3);
}

TEST(SelectionTest, ChangesNameTheReportsOwnFindingsAndOnlyActionableOnesAreSelected) {
    ScanReport report;
    report.findings = {item("a", 10), item("b", 20),
                       item("locked", 30, CleanupAction::reportOnly("committed to git"))};
    Selection selection;
    selection.setReport(&report);
    std::vector<std::vector<const Finding*>> notified; // nullptr entries: every finding
    QObject::connect(&selection, &Selection::changedFor, &selection,
                     [&notified](const FindingList* changed) {
                         // The signal passes a null list when every finding may have changed. It
                         // is stored as one null entry, which an empty list could not be confused
                         // with.
                         notified.push_back(changed ? *changed : FindingList{nullptr});
                     });
    QSignalSpy changed(&selection, &Selection::changed);

    // A copy carries the identity of the report's finding; the report's finding is named.
    const Finding copy = report.findings[1];
    selection.toggle(copy);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], (FindingList{&report.findings[1]}));
    EXPECT_TRUE(selection.isSelected(report.findings[1]));

    selection.select(all(report)); // "b" is in already, "locked" is never taken
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[1], (FindingList{&report.findings[0]}));
    EXPECT_EQ(names(selection.findings()), (std::vector<std::string>{"a", "b"}));
    // Five calls that must stay silent: the report-only finding by reference and by identity, an
    // identity that nothing carries, a selection already made, and the removal of something not
    // selected.
    selection.toggle(report.findings[2]);
    selection.toggle(QStringLiteral("npm-cache|/home/me/locked"));
    selection.toggle(QStringLiteral("no bar"));
    selection.select(all(report));
    selection.deselect(FindingList{&report.findings[2]});
    EXPECT_EQ(notified.size(), 2u) << "nothing changed, nothing notified";
    EXPECT_EQ(changed.count(), 2);

    selection.clear();
    ASSERT_EQ(notified.size(), 3u);
    EXPECT_EQ(notified[2], (FindingList{nullptr}));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(selection.countIn(all(report)), 0);
    // Clearing an empty selection is no change, so the count stays at three: the toggle, the
    // select and the first clear.
    selection.clear();
    EXPECT_EQ(changed.count(), 3);
}
