// Start-up, preferences, scanning, saving and Full Disk Access of the app model and its scan
// session.

#include "AppTestSupport.h"

#include "model/ScanStore.h"
#include "platform/Process.h"

#include <QSettings>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace sorvane;
using test::MiB;

namespace {

// Fixture whose home, tools, settings file and saved report all live in one temporary place per
// test. Tests build their model themselves from place.options(), so they can change the options,
// the settings on disk or the fixture files first. A model reads its preferences when it is built,
// which is why settings for a start-up test must be written before it.
class ScanLifecycle : public ::testing::Test {
protected:
    test::ModelPlace place;

    // Two known locations above the scan's minimum, one below it, and a project in git.
    void makeFixtureHome() {
        const auto& home = place.home;
        // The sizes of 13, 12 and 11 MiB all differ, so a list ordered by size has just one right
        // order, and 1 MiB falls below the 10 MiB minimum.
        test::makeAllocatedFile(home / "Library/Developer/Xcode/DerivedData/App-a/Build/x",
                                12 * MiB);
        test::makeAllocatedFile(home / ".npm/_cacache/index/a", 11 * MiB);
        test::makeAllocatedFile(home / "Library/Caches/com.example.small/x", 1 * MiB);
        // The order matters: git needs the repository before the add and the file before the
        // commit. node_modules is written last and never added, so it stays outside the commit.
        test::git(home / "Developer/shop", {"init", "-q"});
        test::writeFile(home / "Developer/shop/package.json", "{}");
        test::git(home / "Developer/shop", {"add", "package.json"});
        test::git(home / "Developer/shop", {"commit", "-q", "-m", "init"}, 1'650'000'000);
        test::makeAllocatedFile(home / "Developer/shop/node_modules/pkg/blob", 13 * MiB);
    }

    // The QSettings object is local, so its destructor writes the value out before the call
    // returns and a model built afterwards finds it on disk.
    void writeSetting(const char* key, const QVariant& value) {
        QSettings settings(place.options().settingsFile, QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Opens the settings anew instead of asking the model, so tests check what was stored. An
    // absent key gives an invalid QVariant, whose toInt() is 0 and whose toString() is empty.
    QVariant readSetting(const char* key) {
        QSettings settings(place.options().settingsFile, QSettings::IniFormat);
        return settings.value(key);
    }
};

} // namespace

TEST_F(ScanLifecycle, PreferencesAreReadAtStart) {
    struct Case {
        QVariant unusedDays; // invalid: absent
        QVariant sortOrder;
        std::optional<int> expectedDays;
        FindingSort expectedSort;
    };
    // An absent key gives the default, 90 days or size. A stored age that is zero, negative or not
    // a number means any age, not 90. The sort order is matched exactly, so "Oldest" with a
    // capital falls back to size, as "oldest first" does.
    const std::vector<Case> cases{
        {{}, {}, 90, FindingSort::size},
        {0, "oldest", std::nullopt, FindingSort::oldest},
        {-1, "size", std::nullopt, FindingSort::size},
        {30, "Oldest", 30, FindingSort::size},
        {"soon", "oldest first", std::nullopt, FindingSort::size},
    };
    for (const Case& c : cases) {
        // The cases share one settings file. Emptying it first makes an invalid QVariant in the
        // table mean an absent key, whatever an earlier case stored.
        QSettings(place.options().settingsFile, QSettings::IniFormat).clear();
        if (c.unusedDays.isValid())
            writeSetting("unusedDays", c.unusedDays);
        if (c.sortOrder.isValid())
            writeSetting("sortOrder", c.sortOrder);
        const CleanerModel model(place.options());
        EXPECT_EQ(model.preferences()->unusedDays(), c.expectedDays)
            << test::text(c.unusedDays.toString());
        EXPECT_EQ(model.preferences()->sortOrder(), c.expectedSort)
            << test::text(c.sortOrder.toString());
        EXPECT_FALSE(model.scanSession()->hasReport()) << "no earlier report is loaded";
    }
}

TEST_F(ScanLifecycle, PreferencesAreWrittenOnEveryAssignmentAndNotifyOnlyOnChange) {
    CleanerModel model(place.options());
    QSignalSpy days(model.preferences(), &Preferences::unusedDaysChanged);
    QSignalSpy sort(model.preferences(), &Preferences::sortOrderChanged);
    QSignalSpy lists(&model, &CleanerModel::listsChanged);

    // Emptied after the model has read its preferences, so it still holds 90 and size in memory
    // while the file holds nothing. Finding those values on disk further down therefore proves
    // that the setters wrote them.
    QSettings(place.options().settingsFile, QSettings::IniFormat).clear();
    model.preferences()->setUnusedDays(90); // the value it already has
    model.preferences()->setSortOrder(FindingSort::size);
    EXPECT_EQ(readSetting("unusedDays").toInt(), 90) << "written although unchanged";
    EXPECT_EQ(readSetting("sortOrder").toString(), "size");
    EXPECT_EQ(days.count(), 0);
    EXPECT_EQ(sort.count(), 0);
    EXPECT_EQ(lists.count(), 0);

    model.preferences()->setUnusedDays(std::nullopt);
    model.preferences()->setSortOrder(FindingSort::oldest);
    EXPECT_EQ(readSetting("unusedDays").toInt(), -1);
    EXPECT_EQ(readSetting("sortOrder").toString(), "oldest");
    EXPECT_EQ(days.count(), 1);
    EXPECT_EQ(sort.count(), 1);
    // One for the age and one for the sort order: either change alters what the lists show, and
    // each is announced on its own.
    EXPECT_EQ(lists.count(), 2);

    // QML assigns through the properties: null is any age.
    model.preferences()->setProperty("unusedDays", 14);
    EXPECT_EQ(model.preferences()->unusedDays(), 14);
    model.preferences()->setProperty("unusedDays", QVariant::fromValue(nullptr));
    EXPECT_EQ(model.preferences()->unusedDays(), std::nullopt);
    model.preferences()->setProperty("sortOrder", "size");
    EXPECT_EQ(model.preferences()->sortOrder(), FindingSort::size);
    // The age changed from 90 to any, to 14 and back to any, which makes three. The order changed
    // from size to oldest and back, which makes two.
    EXPECT_EQ(days.count(), 3);
    EXPECT_EQ(sort.count(), 2);

    // The next start reads what was written.
    const CleanerModel again(place.options());
    EXPECT_EQ(again.preferences()->unusedDays(), std::nullopt);
    EXPECT_EQ(again.preferences()->sortOrder(), FindingSort::size);
}

TEST_F(ScanLifecycle, ScansAFixtureHomeAndSavesTheReport) {
    makeFixtureHome();
    CleanerModel model(place.options());
    test::ModelTesters testers(model);
    // The spies are attached before scan() because isScanning already turns true inside that call;
    // attached later, they would miss the first change.
    QSignalSpy scanning(model.scanSession(), &ScanSession::isScanningChanged);
    QSignalSpy reportChanged(model.scanSession(), &ScanSession::reportChanged);
    QSignalSpy progress(model.scanSession(), &ScanSession::progressChanged);

    model.scanSession()->scan();
    EXPECT_TRUE(model.scanSession()->isScanning());
    EXPECT_FALSE(model.scanSession()->hasReport())
        << "the report arrives on a later turn of the event loop";
    ASSERT_TRUE(test::waitFor([&] { return !model.scanSession()->isScanning(); }));

    // One change when the scan starts and one when it ends.
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(reportChanged.count(), 1);
    EXPECT_GE(progress.count(), 1);
    ASSERT_TRUE(model.scanSession()->progress());
    EXPECT_EQ(model.scanSession()->progress()->message, "Done") << "progress keeps the last event";
    EXPECT_EQ(model.scanSession()->property("progress").toMap().value("message").toString(),
              "Done");

    ASSERT_TRUE(model.scanSession()->report());
    const ScanReport& report = *model.scanSession()->report();
    // The paths are kept in the report's own order, not sorted, so the comparison below also
    // checks that the largest finding comes first: 13, then 12, then 11 MiB.
    std::vector<std::string> paths;
    for (const Finding& f : report.findings)
        paths.push_back(f.path);
    const std::string h = place.home.string();
    EXPECT_EQ(paths, (std::vector<std::string>{h + "/Developer/shop/node_modules",
                                               h + "/Library/Developer/Xcode/DerivedData/App-a",
                                               h + "/.npm/_cacache"}))
        << "items under 10 MiB are left out";
    // The saved file must match the encoding of the report in memory byte for byte, so nothing may
    // be changed between showing a report and saving it.
    EXPECT_EQ(test::readFile(model.scanSession()->scanFile()), ScanStore::encode(report));
    EXPECT_EQ(model.scanSession()->saveWarning(), "");
    EXPECT_TRUE(model.scanSession()->warnings().isEmpty());
    EXPECT_EQ(model.groupModel()->rowCount(), 3);
    EXPECT_EQ(model.sectionModel()->rowCount(), 3);
}

TEST_F(ScanLifecycle, TwoQuickScansRunOne) {
    makeFixtureHome();
    // Atomic because the scan function counts on the scan's thread while the test reads the total
    // on its own.
    std::atomic<int> scans = 0;
    auto options = place.options();
    // Counts the run and checks the options the session passes, then hands over to the real
    // scanner, so the model gets a genuine report.
    options.scanFunction = [&scans](const ScanOptions& scanOptions, ToolRunning& runner,
                                    const Scanner::Progress& progress, std::stop_token stop) {
        ++scans;
        EXPECT_EQ(scanOptions.minimumBytes, 10 * MiB);
        EXPECT_TRUE(scanOptions.includeKnownLocations);
        EXPECT_TRUE(scanOptions.includeProjects);
        return Scanner(scanOptions, runner).scan(progress, std::move(stop));
    };
    auto model = std::make_unique<CleanerModel>(options);
    QSignalSpy scanning(model->scanSession(), &ScanSession::isScanningChanged);
    model->scanSession()->scan();
    // Comes while the first scan is still running and is dropped, not queued: isScanning changes
    // twice below, where two scans would make it four.
    model->scanSession()->scan();
    ASSERT_TRUE(test::waitFor([&] { return !model->scanSession()->isScanning(); }));
    EXPECT_EQ(scanning.count(), 2);
    test::scanAndWait(*model); // once a scan has ended, the next one runs
    model.reset();             // joins whatever still runs
    // One run for the two quick calls and one for the scan after them. The model is destroyed
    // before this is read, so no late scan can still raise the count.
    EXPECT_EQ(scans, 2);
}

TEST_F(ScanLifecycle, AScanClearsTheSelectionAtItsStart) {
    makeFixtureHome();
    CleanerModel model(place.options());
    test::scanAndWait(model);
    model.selection()->select(model.allFindings());
    ASSERT_EQ(model.selection()->count(), 3);
    QSignalSpy selection(model.selection(), &Selection::changed);
    QSignalSpy bytes(model.selection(), &Selection::bytesChanged);

    model.scanSession()->scan();
    // Checked without turning the event loop, so the selection must be emptied inside scan()
    // itself and not when the new report arrives.
    EXPECT_EQ(model.selection()->count(), 0) << "emptied when the scan starts";
    // Three items leave the selection with a single signal, not one for each.
    EXPECT_EQ(selection.count(), 1);
    EXPECT_GE(bytes.count(), 1);
    ASSERT_TRUE(test::waitFor([&] { return !model.scanSession()->isScanning(); }));
    // The scan finds the same three items again, yet none of them is selected once more.
    EXPECT_TRUE(model.selection()->ids().empty());
    EXPECT_EQ(model.selection()->bytes(), 0);
    EXPECT_TRUE(model.selection()->findings().empty());
}

TEST_F(ScanLifecycle, AReadOnlyScanFolderGivesTheExactSaveWarning) {
    // Root writes into any folder, so the model runs as "nobody" in a child process, in a
    // folder of its own that it first makes read-only and then writable again.
    makeFixtureHome();
    // Lets the child, which runs as another user, pass through the temporary folder to reach the
    // data folder inside it.
    std::filesystem::permissions(place.dir.path(), std::filesystem::perms::all);
    const auto folder = place.dir / "data";
    std::filesystem::create_directories(folder);
    // Giving a folder to another user needs root, so the test stops here without it. The child
    // must own the folder, because only the owner or root may change its mode, as the child does
    // between its two scans.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    auto options = place.options();
    options.settingsFile = QString::fromStdString((folder / "Sorvane.conf").string());

    // An expectation that fails in the child would not reach this process, so the child describes
    // what it saw as text and the parent compares that.
    const auto [status, out] = test::runInChild([&] {
        // Rights are dropped before the model exists, so that everything the model opens or writes
        // is subject to the folder's mode.
        test::dropToNobody();
        CleanerModel model(options);
        model.scanSession()->scan();
        if (!test::waitFor([&] { return !model.scanSession()->isScanning(); }))
            return std::string("the scan did not end");
        std::string lines = model.scanSession()->hasReport() ? "report\n" : "no report\n";
        for (const QString& warning : model.scanSession()->warnings())
            lines += warning.toStdString() + "\n";
        ::chmod(folder.c_str(), 0755);
        model.scanSession()->scan();
        if (!test::waitFor([&] { return !model.scanSession()->isScanning(); }))
            return std::string("the second scan did not end");
        // With the folder writable the second scan saves, which gives "after: |0|1": an empty save
        // warning, no warnings left over from the first scan, and a scan file that exists.
        lines += "after: " + model.scanSession()->saveWarning().toStdString() + "|" +
                 std::to_string(model.scanSession()->warnings().size()) + "|" +
                 std::to_string(std::filesystem::exists(options.scanFile)) + "\n";
        return lines;
    });
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "report\n"
                   "This scan could not be saved (Cannot create a temporary file in \u201C" +
                       folder.string() +
                       "\u201D: Permission denied). The command-line `clean` would use an "
                       "older scan.\n"
                       "after: |0|1\n");
}

TEST_F(ScanLifecycle, TheFullDiskAccessSentenceIsLeftOutOfWarnings) {
    makeFixtureHome();
    // A protected folder that cannot be listed, for every user: the real probe says no.
    test::writeFile(place.home / "Library/Safari", "a file where a folder should be");
    // Listing a plain file as a folder fails for root too, which permission bits would not
    // achieve. This one gives an ordinary warning that must stay visible beside the one left out.
    test::writeFile(place.home / ".android/avd", "a file where a folder should be");
    auto options = place.options();
    options.fullDiskAccessProbe = {}; // the platform's probe
    CleanerModel model(options);
    EXPECT_FALSE(model.scanSession()->hasFullDiskAccess());
    EXPECT_TRUE(model.scanSession()->needsPermission());
    QSignalSpy needs(model.scanSession(), &ScanSession::needsPermissionChanged);
    QSignalSpy warnings(model.scanSession(), &ScanSession::warningsChanged);

    test::scanAndWait(model);
    // The report itself keeps the Full Disk Access sentence; only the session's warnings() drops
    // it. Code that needs the complete list has to read the report.
    const auto& reportWarnings = model.scanSession()->report()->warnings;
    EXPECT_NE(std::find(reportWarnings.begin(), reportWarnings.end(),
                        std::string(Scanner::fullDiskAccessWarning)),
              reportWarnings.end());
    EXPECT_EQ(model.scanSession()->warnings(),
              QStringList{QString::fromStdString(place.home.string()) +
                          "/.android/avd could not be read (Not a directory)"});
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_FALSE(model.scanSession()->needsPermission()) << "a report exists, even without access";
    EXPECT_EQ(needs.count(), 1);
    EXPECT_FALSE(model.scanSession()->hasFullDiskAccess());
}

TEST_F(ScanLifecycle, GrantingFullDiskAccessStartsAScanAndRevokingOnlyClearsTheFlag) {
    // The probe captures this by reference, so the test can grant or revoke access under a living
    // model. The session notices only when refreshFullDiskAccess() asks again.
    bool access = false;
    auto options = place.options();
    options.fullDiskAccessProbe = [&access](const std::string& home) {
        EXPECT_FALSE(home.empty());
        return access;
    };
    CleanerModel model(options);
    QSignalSpy flag(model.scanSession(), &ScanSession::hasFullDiskAccessChanged);
    QSignalSpy needs(model.scanSession(), &ScanSession::needsPermissionChanged);
    QSignalSpy scanning(model.scanSession(), &ScanSession::isScanningChanged);
    // Permission is asked for while there is no access, no report and no choice to skip. The steps
    // below take these conditions away one at a time.
    EXPECT_TRUE(model.scanSession()->needsPermission());

    model.scanSession()->refreshFullDiskAccess(); // unchanged: nothing happens
    // Gives a scan that might have been queued the chance to start, so that the zero counts mean
    // none was.
    QCoreApplication::processEvents();
    EXPECT_EQ(flag.count(), 0);
    EXPECT_EQ(scanning.count(), 0);

    model.preferences()->setSkippedFullDiskAccess(true);
    model.preferences()->setSkippedFullDiskAccess(true);
    EXPECT_FALSE(model.scanSession()->needsPermission());
    // The second, equal assignment adds no signal.
    EXPECT_EQ(needs.count(), 1);
    model.preferences()->setSkippedFullDiskAccess(false);
    EXPECT_EQ(needs.count(), 2);

    access = true;
    model.scanSession()->refreshFullDiskAccess();
    EXPECT_TRUE(model.scanSession()->hasFullDiskAccess());
    // Access alone settles this; the scan it starts has not delivered a report yet.
    EXPECT_FALSE(model.scanSession()->needsPermission());
    EXPECT_EQ(flag.count(), 1);
    ASSERT_TRUE(test::waitFor([&] {
        return model.scanSession()->hasReport() && !model.scanSession()->isScanning();
    })) << "a fresh grant starts a scan";
    EXPECT_EQ(scanning.count(), 2);

    access = false;
    model.scanSession()->refreshFullDiskAccess();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.scanSession()->hasFullDiskAccess());
    EXPECT_EQ(flag.count(), 2);
    EXPECT_EQ(scanning.count(), 2) << "losing access starts nothing";
    EXPECT_FALSE(model.scanSession()->needsPermission()) << "a report exists";
}

TEST_F(ScanLifecycle, QuittingDuringAScanStopsItAndKeepsTheSavedReport) {
    makeFixtureHome();
    auto model = std::make_unique<CleanerModel>(place.options());
    test::scanAndWait(*model);
    const std::string saved = test::readFile(model->scanSession()->scanFile());
    ASSERT_FALSE(saved.empty());

    // The next scan hangs in a tool until it is stopped.
    const auto started = place.dir / "xcrun-started";
    // The tool is replaced only after the first scan has saved its report. It leaves a marker and
    // then hangs; exec puts sleep in the shell's own process, so stopping that process leaves no
    // sleeping child behind.
    test::writeExecutable(place.bin / "xcrun", "touch '" + started.string() + "'\nexec sleep 30\n");
    model->scanSession()->scan();
    // Waits until the scan is really inside the tool. Destroying the model earlier could end the
    // scan before there was anything to stop.
    ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(started); }));
    const auto before = std::chrono::steady_clock::now();
    model.reset();
    // The tool sleeps for 30 seconds, so finishing within 10 shows that destroying the model cut
    // it short, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10))
        << "the tool was stopped, not waited for";
    EXPECT_EQ(test::readFile(place.dir / "data/last-scan.json"), saved);
    QCoreApplication::processEvents(); // calls queued for the gone model are dropped
}

TEST_F(ScanLifecycle, TheScanSessionAnnouncesOnlyADifferentReportAroundItsReplacement) {
    ScanReport same;
    same.scannedAt = std::chrono::system_clock::now();
    same.categories = {CategoryInfo{"npm-cache", "npm", "x", std::nullopt, false}};
    same.findings = {Finding("npm-cache", FindingKind::knownLocation, "npm", "/home/me/.npm",
                             20 * MiB, 20 * MiB, std::nullopt, Risk::safe,
                             CleanupAction::delete_())};
    // A scan time one second later is the only difference, and it is enough to make the reports
    // unequal.
    ScanReport different = same;
    different.scannedAt += std::chrono::seconds(1);
    // Shared because std::function needs a callable that can be copied and an atomic cannot be;
    // every copy of the lambda counts on the same number.
    auto scans = std::make_shared<std::atomic<int>>(0);
    ScanSessionOptions options = place.options();
    options.scanFunction = [scans, same, different](const ScanOptions&, ToolRunning&,
                                                    const Scanner::Progress&, std::stop_token) {
        // The counter is raised before it is compared, so scans 1 and 2 return the same report and
        // scan 3 the different one.
        return ++*scans < 3 ? same : different;
    };
    Preferences preferences(place.options().settingsFile);
    ScanSession session(options, preferences);

    // What each signal saw of the session when it came.
    std::vector<std::string> heard;
    // Runs inside each signal and records the session as a listener finds it at that moment.
    // "about none scanning" means that reportAboutToChange came while there was no report yet and
    // the scan was still on.
    const auto note = [&](const std::string& name) {
        const auto& report = session.report();
        heard.push_back(name + (report ? report == same ? " same" : " different" : " none") +
                        (session.isScanning() ? " scanning" : ""));
    };
    QObject::connect(&session, &ScanSession::scanStarted, &session, [&] { note("started"); });
    QObject::connect(&session, &ScanSession::reportAboutToChange, &session, [&] { note("about"); });
    QObject::connect(&session, &ScanSession::reportReplaced, &session, [&] { note("replaced"); });
    QObject::connect(&session, &ScanSession::reportChanged, &session, [&] { note("changed"); });
    QObject::connect(&session, &ScanSession::completedScansChanged, &session,
                     [&] { note("completed"); });

    // The old report is still in place at "about" and the new one from "replaced" on, so a
    // listener can let go of the old findings in between. "completed" comes last, once isScanning
    // is false, and it comes even when an equal report left everything as it was.
    const std::vector<std::vector<std::string>> expected{
        {"started none scanning", "about none scanning", "replaced same scanning",
         "changed same scanning", "completed same"},
        {"started same scanning", "completed same"}, // an equal report changes nothing
        {"started same scanning", "about same scanning", "replaced different scanning",
         "changed different scanning", "completed different"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        heard.clear();
        session.scan();
        // The session counts completed scans over its whole life, so the first pass waits for 1,
        // the second for 2 and the third for 3.
        ASSERT_TRUE(test::waitFor([&] { return session.completedScans() == int(i) + 1; }));
        EXPECT_EQ(heard, expected[i]) << "scan " << i + 1;
    }
    EXPECT_EQ(test::readFile(session.scanFile()), ScanStore::encode(different));
}

// A quiet scan, as the background watch starts, runs at the lowest processor and disk
// priority, and so do the threads it starts; another scan runs as the app does.
TEST_F(ScanLifecycle, AQuietScanRunsAtTheLowestPriority) {
    auto options = place.options();
    // Needs no lock: the worker is joined before the scan function returns, and the test reads the
    // list only after both scans have ended. That also fixes the order of the entries.
    std::vector<std::pair<int, bool>> seen; // the scan thread's, then a worker's, each scan
    options.scanFunction = [&seen](const ScanOptions&, ToolRunning&, const Scanner::Progress&,
                                   std::stop_token) {
        seen.push_back(platform::threadPriority());
        std::thread([&seen] { seen.push_back(platform::threadPriority()); }).join();
        return ScanReport{};
    };
    CleanerModel model(options);
    // Measured and not taken to be 0, since the tests may themselves have been started at a
    // lowered priority.
    const int before = platform::threadPriority().first;
    ASSERT_TRUE(model.scanSession()->scanQuietly());
    // The return value says whether a scan was started; a refused call leaves the running one
    // alone.
    EXPECT_FALSE(model.scanSession()->scanQuietly()) << "one scan at a time";
    ASSERT_TRUE(test::waitFor([&] { return !model.scanSession()->isScanning(); }));
    test::scanAndWait(model);
    // Two scans with two threads each; the refused call adds nothing. It is an ASSERT because the
    // lines below index the list.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::pair(19, true));
    EXPECT_EQ(seen[1], std::pair(19, true)) << "inherited by the threads it starts";
    // The ordinary scan follows the quiet one, so this also shows that the lowered priority does
    // not carry over to later scans.
    EXPECT_EQ(seen[2], std::pair(before, false));
    EXPECT_EQ(seen[3], std::pair(before, false));
    EXPECT_EQ(platform::threadPriority().first, before) << "the app's own thread stays";
}
