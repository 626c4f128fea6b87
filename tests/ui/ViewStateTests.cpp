// The C++ side of the views: the window's state over a real model, the colour scheme
// against a settings portal on a private session bus, relative times, the stored form of
// the expanded sections, threshold previews and the symbol images.

#include "ColorScheme.h"
#include "ContentState.h"
#include "ExpandedSections.h"
#include "ReportFixture.h"
#include "SectionGroups.h"
#include "SymbolProvider.h"
#include "Texts.h"
#include "ThresholdPreview.h"
#include "desktop/PrivateBus.h"

#include "clean/CleanHistory.h"
#include "model/TextFormat.h"

#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

using namespace sorvane;

namespace {

// UTF-8 bytes let the expectations compare with plain literals, including those holding "·" or
// "…", and let a failed check print readable text.
std::string text(const QString& s) {
    return s.toStdString();
}

// Describes one item of a fixture report. With an invalid daysAgo the key is left out of the map
// altogether, rather than being stored with an empty value.
QVariantMap finding(const QString& category, const QString& title, double bytes,
                    QVariant daysAgo = {}) {
    QVariantMap m{{"category", category}, {"title", title}, {"bytes", bytes}};
    if (daysAgo.isValid())
        m.insert("daysAgo", daysAgo);
    return m;
}

// Three categories in two sections: "Projects" (project-artifacts) and "JavaScript"
// (npm-cache, yarn-cache).
QVariantMap threeCategories() {
    // Several tests depend on these amounts and ages. The first npm item gives "Clean 1.50 GB",
    // the single Yarn item gives "1 item", and a 200 day threshold drops both npm items (100 and 2
    // days) but keeps Yarn's (300 days).
    return {{"categories",
             QVariantList{QVariantMap{{"id", "project-artifacts"}, {"title", "Build output"}},
                          QVariantMap{{"id", "npm-cache"}, {"title", "npm cache"}},
                          QVariantMap{{"id", "yarn-cache"}, {"title", "Yarn cache"}}}},
            {"findings",
             QVariantList{finding("project-artifacts", "a", 3e9, 200),
                          finding("npm-cache", "b", 1.5e9, 100), finding("npm-cache", "c", 20e6, 2),
                          finding("yarn-cache", "d", 40e6, 300)}},
            {"unusedDays", QVariant()}};
}

} // namespace

TEST(RelativeTime, NamesRecentTimesInWords) {
    // The present is passed in and fixed at mid-afternoon, so the results don't depend on the
    // machine's clock and "3 hours ago" still falls on the same day.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    struct Case {
        QDateTime then;
        const char* words;
    };
    // The rows sit near the changes of wording. 59 minutes is still told in minutes, 20 February
    // is 18 days back and so two whole weeks, and 1 December is three months and nine days back
    // and so three months.
    const Case cases[] = {
        {now.addSecs(-20), "just now"},
        {now.addSecs(-60), "1 minute ago"},
        {now.addSecs(-59 * 60), "59 minutes ago"},
        {now.addSecs(-3 * 3600), "3 hours ago"},
        {QDateTime(QDate(2026, 3, 9), QTime(23, 0)), "yesterday"}, // 16 hours, but yesterday
        {QDateTime(QDate(2026, 3, 9), QTime(9, 0)), "yesterday"},
        {QDateTime(QDate(2026, 3, 7), QTime(9, 0)), "3 days ago"},
        {QDateTime(QDate(2026, 2, 20), QTime(9, 0)), "2 weeks ago"},
        {QDateTime(QDate(2025, 12, 1), QTime(9, 0)), "3 months ago"},
        {QDateTime(QDate(2024, 1, 1), QTime(9, 0)), "2 years ago"},
        {now.addSecs(600), "just now"}, // a clock that went back
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(Texts::relativeTime(c.then, now)), c.words) << text(c.then.toString());
}

TEST(ExpandedSections, ReadsLooseValuesAndStoresTheSortedForm) {
    // The leading and the doubled comma make empty pieces, which decoding must drop instead of
    // returning as sections without a title.
    const QString stored = QStringLiteral(",Apple,,Projects");
    EXPECT_EQ(expanded::decode(stored), (QStringList{"Apple", "Projects"}));
    EXPECT_TRUE(expanded::contains(stored, "Apple"));
    EXPECT_EQ(text(expanded::set(stored, "Apple", false)), "Projects");
    // The new title lands in front of the one already stored: the result is sorted, not in order
    // of insertion, so the same set of sections has one stored form.
    EXPECT_EQ(text(expanded::set("Projects", "JavaScript", true)), "JavaScript,Projects");
    EXPECT_EQ(text(expanded::toggle("JavaScript,Projects", "Projects")), "JavaScript");
    // The comma is the separator, so a title's spaces and ampersand are stored as they are.
    EXPECT_EQ(text(expanded::toggle("", "Docker & tools")), "Docker & tools");
}

TEST(ContentStateTest, ShowsOnlyTheLastOfRapidSelectionChanges) {
    // Locals are destroyed in reverse order. Declaring the fixture first keeps it alive until the
    // state, which points at a model obtained from it, is gone.
    ReportFixture fixture;
    ContentState state;
    state.setModel(fixture.model(threeCategories()));
    ASSERT_EQ(text(state.screen()), "browser");
    // Created after the model is set, so that signals from attaching the model don't enter the
    // count checked below.
    QSignalSpy shown(&state, &ContentState::shownSelectionChanged);

    // One after another with no turn of the event loop between them: whatever the machine
    // is doing, none of the earlier ones can have been shown.
    state.setSidebarSelection("project-artifacts");
    state.setSidebarSelection("npm-cache");
    state.setSidebarSelection("yarn-cache");
    // The selection and what is shown are separate: setting the selection marks the state as
    // switching, while the page stays as it was until the event loop runs.
    EXPECT_TRUE(state.switching());
    EXPECT_EQ(text(state.shownSelection()), "overview");
    // qWaitFor runs the event loop and returns as soon as the condition holds. The minute is a
    // ceiling for slow machines, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.switching(); }, 60'000));
    EXPECT_EQ(text(state.shownSelection()), "yarn-cache");
    EXPECT_EQ(shown.count(), 1) << "the earlier selections were never shown";
    EXPECT_EQ(text(state.shownCategory()), "yarn-cache");
    EXPECT_EQ(text(state.title()), "Yarn cache");
    // Compares just the start, because the words that follow tell the time since the scan.
    EXPECT_TRUE(state.subtitle().startsWith("1 item · scanned ")) << text(state.subtitle());

    // The history is a page of its own, whatever the report holds, with its totals below
    // the title once it has been read.
    state.setSidebarSelection("history");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.switching(); }, 60'000));
    EXPECT_EQ(text(state.shownPage()), "history");
    EXPECT_EQ(text(state.shownCategory()), "");
    EXPECT_EQ(text(state.title()), "History");
    EXPECT_EQ(text(state.subtitle()), "No cleans yet");
    HistorySession* history = state.model()->history();
    const Date cleaned = std::chrono::system_clock::now();
    // The record goes straight into the history file beside the scan file, past the model, so the
    // session has to read it from disk. Its 2'000'000'000 bytes become the "2.00 GB" expected
    // below, in decimal units.
    CleanHistory::append(CleanHistory::fileBeside(state.model()->scanSession()->scanFile()),
                         {"c",
                          cleaned,
                          "cli",
                          "/home/u/x",
                          "x",
                          "project-artifacts",
                          "delete permanently",
                          "cleaned",
                          "deleted",
                          2'000'000'000,
                          0,
                          {},
                          {},
                          false});
    // The spy must exist before follow() is called, or a change of subtitle made during that call
    // would be missed.
    QSignalSpy subtitle(&state, &ContentState::subtitleChanged);
    history->follow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->cleanCount() == 1; }, 60'000));
    EXPECT_GE(subtitle.count(), 1);
    // The expected day is formatted from the record's own timestamp, so the check doesn't depend
    // on the date or time zone of the run.
    EXPECT_EQ(text(state.subtitle()),
              "Freed 2.00 GB in 1 clean since " +
                  localDay(cleaned, std::chrono::system_clock::now(), false));

    // An identifier no group has shows the overview.
    state.setSidebarSelection("docker");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.switching(); }, 60'000));
    EXPECT_EQ(text(state.shownCategory()), "");
    EXPECT_EQ(text(state.shownPage()), "overview");
    EXPECT_EQ(text(state.title()), "Overview");
    EXPECT_TRUE(state.subtitle().endsWith(" · nothing is cleaned until you choose"))
        << text(state.subtitle());

    // A request from outside the window (the watch's Review) comes through the model.
    state.setSidebarSelection("yarn-cache");
    // Lets the Yarn page settle first. Otherwise the overview from the step before could still be
    // showing, and the last check would pass without any switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.switching(); }, 60'000));
    state.model()->requestOverview();
    // The sidebar's selection follows the request at once, whereas the page needs turns of the
    // event loop, hence the wait after this check.
    EXPECT_EQ(text(state.sidebarSelection()), "overview");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.switching(); }, 60'000));
    EXPECT_EQ(text(state.shownPage()), "overview");
}

// The overview, which shows the whole report, says what the exclusions kept out of it.
TEST(ContentStateTest, TheOverviewSaysWhatTheExclusionsKeptOut) {
    ReportFixture fixture;
    QVariantMap description = threeCategories();
    description.insert("excludedCount", 3);
    ContentState state;
    state.setModel(fixture.model(description));
    // The subtitle is complete as soon as the model is set, so nothing is waited for. The excluded
    // count stands between the scan time and the closing reassurance.
    EXPECT_EQ(
        text(state.subtitle()),
        "Scanned just now \u00b7 3 items excluded \u00b7 nothing is cleaned until you choose");
    // The brief form keeps the time and the excluded count and drops the last clause.
    EXPECT_EQ(text(state.briefSubtitle()), "Scanned just now \u00b7 3 items excluded");
}

TEST(ContentStateTest, SelectingACategoryExpandsItsSectionAndTogglingStoresTheTitles) {
    ReportFixture fixture;
    CleanerModel* model = fixture.model(threeCategories());
    ContentState state;
    state.setModel(model);
    EXPECT_TRUE(state.expandedSections().isEmpty()) << "every section starts collapsed";

    state.setSidebarSelection("npm-cache");
    // Selecting a category writes its section's title, not the category's identifier, through to
    // the preferences.
    EXPECT_EQ(text(model->preferences()->expandedSections()), "JavaScript");
    state.toggleSection("Projects");
    EXPECT_EQ(text(model->preferences()->expandedSections()), "JavaScript,Projects");
    EXPECT_TRUE(state.isExpanded("Projects"));
    state.toggleSection("JavaScript");
    // npm-cache is still selected here, yet its section stays collapsed. A selection expands the
    // section when it is made and does not hold it open afterwards.
    EXPECT_EQ(text(model->preferences()->expandedSections()), "Projects");
    // The overview and unknown identifiers change nothing.
    state.setSidebarSelection("overview");
    state.setSidebarSelection("no-such-category");
    EXPECT_EQ(text(model->preferences()->expandedSections()), "Projects");
}

TEST(ContentStateTest, ScreenAndToolbarFollowTheModel) {
    ReportFixture fixture;
    QVariantMap description = threeCategories();
    description.insert("fullDiskAccess", false);
    // With no scan in the description the model starts without a report, which lets the test walk
    // through the screens before the first one.
    description.insert("scan", false);
    CleanerModel* model = fixture.pausedModel(description);
    ContentState state;
    state.setModel(model);
    EXPECT_EQ(text(state.screen()), "permission");
    // Has no effect while the permission screen is up. The same call starts the scan further down,
    // once the permission has been skipped.
    state.startFirstScan();
    EXPECT_FALSE(model->scanSession()->isScanning()) << "no scan starts while permission is needed";

    QSignalSpy screens(&state, &ContentState::screenChanged);
    model->preferences()->setSkippedFullDiskAccess(true);
    // The screen changes as soon as the permission is skipped, before a scan is running. It
    // depends on there being no report, not on a scan in progress.
    EXPECT_EQ(text(state.screen()), "scanning");
    EXPECT_EQ(screens.count(), 1);
    state.startFirstScan();
    ASSERT_TRUE(model->scanSession()->isScanning());
    EXPECT_FALSE(state.canScan());
    EXPECT_FALSE(state.canClean());
    EXPECT_EQ(text(state.subtitle()), "Scanning…");
    fixture.progress(1, "Looking in ~/src", 12, 40);
    // Progress reaches the model through the event loop. Until the first message arrives the
    // subtitle is the general "Scanning…", after that it is the message's text.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->scanSession()->progress().has_value(); }, 60'000));
    EXPECT_EQ(text(state.subtitle()), "Looking in ~/src");

    fixture.finishScan();
    // Zero because no scan has finished on this model before. The threshold test passes 1 when it
    // waits for its second scan.
    ASSERT_TRUE(ReportFixture::waitForScan(*model, 0));
    EXPECT_EQ(text(state.screen()), "browser");
    EXPECT_TRUE(state.canScan());
    EXPECT_FALSE(state.canClean());
    EXPECT_EQ(text(state.cleanLabel()), "Nothing selected");

    // Relies on the 1.5e9 byte item being first in its category. If the 20e6 byte one came first,
    // the label below would show another amount.
    model->selection()->toggle(
        QString::fromStdString(model->categoryFindings("npm-cache")[0]->id()));
    EXPECT_TRUE(state.canClean());
    EXPECT_EQ(text(state.cleanLabel()), "Clean 1.50 GB");
    state.clean();
    // The phase is an optional, and its holding a value is the sign that clean() reached the clean
    // session.
    EXPECT_TRUE(model->cleanSession()->phase().has_value());

    // A report already there: no new scan when the window shows again.
    model->cleanSession()->close();
    state.startFirstScan();
    EXPECT_FALSE(model->scanSession()->isScanning());
}

TEST(ContentStateTest, TheFirstScanWaitsForTheWindowsFirstFrame) {
    ReportFixture fixture;
    QVariantMap description = threeCategories();
    description.insert("scan", false);
    CleanerModel* model = fixture.pausedModel(description);
    ContentState state;
    state.setModel(model);
    QQuickWindow window;
    state.startFirstScanAfterFirstFrame(&window);
    // Gives a start that was wrongly queued, instead of tied to a frame, the chance to run and
    // fail the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->scanSession()->isScanning()) << "nothing drawn yet";

    // Watches from before the window is shown, since show() itself may lead to the first frame.
    QSignalSpy started(model->scanSession(), &ScanSession::scanStarted);
    window.resize(200, 100);
    window.show();
    // wait() reports a signal emitted during the call. The count covers a scan that had already
    // started by then.
    ASSERT_TRUE(started.wait(60'000) || started.count() == 1);
    EXPECT_TRUE(model->scanSession()->isScanning());
    fixture.finishScan();
    ASSERT_TRUE(ReportFixture::waitForScan(*model, 0));

    // Later frames start nothing more.
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.setColor(Qt::darkGray); // something new to draw
    // Another frame must really have been swapped, or the count below would prove nothing about
    // later frames. As above, the count covers a frame swapped before the wait.
    ASSERT_TRUE(frames.wait(60'000) || frames.count() > 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
}

namespace {

// A settings portal on a private session bus: answers Read and announces changes.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The values used in the colour scheme test are 0 for no preference, 1 for dark and 2 for
    // light. The type has to stay unsigned, as it decides the D-Bus type that is sent.
    uint scheme = 0;

public Q_SLOTS:
    // Reached over the bus: registering the object with ExportAllSlots exposes this slot, under
    // the interface named in the class info. Renaming it would change the D-Bus method.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != "org.freedesktop.appearance" || key != "color-scheme")
            return QDBusVariant(QVariant());
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

} // namespace

TEST(SectionGroupsTest, ShowsItsSectionsGroupsInOrderAndFollowsThemWithoutAReset) {
    ReportFixture fixture;
    CleanerModel* model = fixture.model(threeCategories());
    SectionGroups javascript;
    // Attached before the source model is set, so the tester also checks the signals of the first
    // filling. In fatal mode an inconsistent one aborts the test.
    QAbstractItemModelTester tester(&javascript,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    javascript.setGroups(model->groupModel());
    javascript.setSection("JavaScript");
    SectionGroups projects;
    projects.setGroups(model->groupModel());
    projects.setSection("Projects");
    // Joins the identifiers in row order, so one comparison checks both which groups are there and
    // how they are sorted.
    const auto rows = [](const SectionGroups& groups) {
        std::string ids;
        for (int row = 0; row < groups.rowCount(); ++row)
            ids += text(groups.index(row).data(GroupListModel::CategoryIdRole).toString()) + " ";
        return ids;
    };
    EXPECT_EQ(rows(javascript), "npm-cache yarn-cache ");
    EXPECT_EQ(rows(projects), "project-artifacts ");
    EXPECT_EQ(javascript.index(0).data(GroupListModel::TitleRole).toString(), "npm cache");

    // Unused for 200 days, npm's cache frees nothing and Yarn's goes first.
    QSignalSpy resets(&javascript, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&javascript, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&javascript, &QAbstractItemModel::dataChanged);
    // Both npm items fall below the threshold, taking that group from 1.52e9 bytes to 0, while
    // Yarn keeps its 40e6. That reverses the order.
    model->preferences()->setUnusedDays(200);
    EXPECT_EQ(rows(javascript), "yarn-cache npm-cache ");
    EXPECT_EQ(javascript.index(0).data(GroupListModel::ShownBytesRole).toDouble(), 40e6);
    EXPECT_EQ(javascript.index(1).data(GroupListModel::ShownBytesRole).toDouble(), 0);
    EXPECT_EQ(resets.count(), 0);
    // One move without a reset lets a view keep its rows and animate the change, where a reset
    // would make it rebuild them.
    EXPECT_EQ(moves.count(), 1);
    ASSERT_GE(changes.count(), 1);
    // The third argument of dataChanged is the list of roles. The test wants the role named: an
    // empty list, which Qt reads as all roles, would fail here.
    EXPECT_TRUE(changes.last()[2].value<QList<int>>().contains(GroupListModel::ShownBytesRole));
    EXPECT_EQ(rows(projects), "project-artifacts ");
}

TEST(ThresholdPreviewTest, FollowsItsListsToANewReportAndItsDays) {
    // Each scan finds one more stale npm item: 100, then 200 days unused.
    ReportFixture fixture;
    CleanerModelOptions options = fixture.options({});
    // Shared, so that copies of the scan function raise the same counter, and atomic, so that it
    // may be raised from a thread other than the test's.
    auto scans = std::make_shared<std::atomic<int>>(0);
    options.scanFunction = [scans](const ScanOptions&, ToolRunning&, const Scanner::Progress&,
                                   std::stop_token) {
        QVariantList findings{finding("npm-cache", "b", 1.5e9, 100)};
        // The counter is raised before the comparison: the first scan sees 1 and reports one item,
        // the second sees 2 and adds the other.
        if (++*scans > 1)
            findings.append(finding("npm-cache", "e", 2e9, 200));
        return ReportFixture::reportFrom(
            {{"categories", QVariantList{QVariantMap{{"id", "npm-cache"}, {"title", "npm"}}}},
             {"findings", findings}});
    };
    // The fixture takes ownership, and the test keeps a plain pointer that is good for as long as
    // the fixture lives.
    CleanerModel* model = fixture.adopt(std::make_unique<CleanerModel>(options));
    model->scanSession()->scan();
    ASSERT_TRUE(ReportFixture::waitForScan(*model, 0));

    ThresholdPreview preview;
    EXPECT_EQ(preview.count(), 0) << "no lists yet";
    // Set once and not again after the second scan: the preview has to follow the same lists into
    // the new report.
    preview.setLists(model->listsFor("npm-cache"));
    preview.setDays(30);
    EXPECT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.bytes(), 1.5e9);

    QSignalSpy changed(&preview, &ThresholdPreview::previewChanged);
    model->scanSession()->scan();
    ASSERT_TRUE(ReportFixture::waitForScan(*model, 1));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(preview.count(), 2) << "the new report's item counts";
    // 1.5e9 + 2e9. Whole numbers of this size are exact in a double, so comparing for equality is
    // sound.
    EXPECT_EQ(preview.bytes(), 3.5e9);

    changed.clear();
    preview.setDays(150);
    // At 150 days the 100 day item drops out and the 200 day one stays. Count and bytes both
    // change, but under a single signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(preview.count(), 1);
    // Reads through the property system, as a QML binding would, so the property's declaration is
    // covered as well as the getter.
    EXPECT_EQ(preview.property("bytes").toDouble(), 2e9);
}

TEST(ColorSchemeTest, FollowsThePortalLiveAndThePaletteWithoutIt) {
    ::unsetenv("SORVANE_COLOR_SCHEME");
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    // Two separate connections make the calls and signals travel over the bus, as between two
    // processes.
    QDBusConnection portalSide = bus.connect("portal");
    QDBusConnection appSide = bus.connect("app");
    ASSERT_TRUE(portalSide.isConnected() && appSide.isConnected());

    FakePortal portal;
    // Set before the scheme is created, so that its first reading says dark. The palette here is
    // light, so dark can come from nowhere but the portal.
    portal.scheme = 1;
    // The object is registered before the service name, so whoever sees the name on the bus also
    // finds the object behind it.
    ASSERT_TRUE(portalSide.registerObject("/org/freedesktop/portal/desktop", &portal,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalSide.registerService("org.test.Portal"));

    ColorScheme scheme(appSide, "org.test.Portal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.dark(); }, 60'000)) << "the portal said dark";
    EXPECT_EQ(text(scheme.source()), "portal");

    QSignalSpy changes(&scheme, &ColorScheme::darkChanged);
    const auto announce = [&](uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
        // The announced value is wrapped in one variant, unlike the answer of Read, which has two.
        // The fake's own scheme stays at 1, so turning light shows that the signal's value was
        // used rather than read again.
        signal << QString("org.freedesktop.appearance") << QString("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        portalSide.send(signal);
    };
    announce(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheme.dark(); }, 60'000)) << "light";
    EXPECT_EQ(changes.count(), 1);
    announce(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.dark(); }, 60'000)) << "dark again";
    // No preference: the palette decides (the offscreen palette is light).
    announce(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scheme.dark(); }, 60'000));
    EXPECT_EQ(text(scheme.source()), "palette");

    // Without a portal on the bus the palette decides too.
    ColorScheme alone(appSide, "org.test.Nobody");
    // There is no change to wait for, as the scheme should be light from the start. The pause
    // gives a failed call time to come back before the checks.
    QTest::qWait(100);
    EXPECT_FALSE(alone.dark());
    EXPECT_EQ(text(alone.source()), "palette");
}

TEST(Symbols, DrawEveryNamedSymbolInItsColourAndCutFilledOnesOut) {
    for (const char* name : {"clock", "chevron.right", "lock.shield", "arrow.clockwise", "power",
                             "checkmark.circle.fill", "diamond.fill", "lock.fill", "xmark",
                             "clock.arrow.circlepath", "arrow.uturn.backward"}) {
        const QImage image = SymbolProvider::render(name, QColor("#E8B155"), 400, {48, 48});
        ASSERT_FALSE(image.isNull()) << name;
        // Counts fully opaque pixels, because smoothed edges are partly transparent and their
        // colour may be rounded. The minimum below keeps a blank image from passing the colour
        // check by having nothing to compare.
        int painted = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    ++painted;
                    EXPECT_EQ(QColor(image.pixel(x, y)).name().toStdString(), "#e8b155") << name;
                }
        EXPECT_GT(painted, 20) << name;
    }
    // An unknown name gives a null image, which a caller can tell from a symbol that drew nothing.
    EXPECT_TRUE(SymbolProvider::render("no.such.symbol", Qt::black, 400, {16, 16}).isNull());

    // The filled circle is solid where the check is not, and open along the check.
    const QImage filled = SymbolProvider::render("checkmark.circle.fill", Qt::red, 400, {96, 96});
    EXPECT_EQ(qAlpha(filled.pixel(30, 60)), 255) << "inside the circle, off the check";
    int cut = 0;
    // Searches a box of 28 by 36 pixels around the middle of the image, where the check lies, and
    // counts the fully transparent ones. A check painted over the fill would leave none.
    for (int x = 36; x < 64; ++x)
        for (int y = 30; y < 66; ++y)
            cut += qAlpha(filled.pixel(x, y)) == 0;
    EXPECT_GT(cut, 30) << "the check is cut out of the fill";

    // Strokes outside the filled shape are drawn: the lock keeps its shackle.
    const QImage lock = SymbolProvider::render("lock.fill", Qt::red, 400, {96, 96});
    EXPECT_EQ(qAlpha(lock.pixel(28, 34)), 255) << "the shackle's left arm";
    EXPECT_EQ(qAlpha(lock.pixel(48, 70)), 255) << "the body";
}

#include "ViewStateTests.moc"
