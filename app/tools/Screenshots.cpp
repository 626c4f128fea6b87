// Writes pictures of the real app windows, light and dark, at the default and the minimum
// size: the permission screen, the scanning screen in the middle of a real scan of $HOME,
// the browser on the overview and on a category, the clean sheet in each step, the History
// page, the update check's dialog, the tray icon's panel and the Preferences window.
//
//   sorvane-app-screenshots OUTDIR [--only-update | --only-panel | --only-sheet |
//                                   --only-history | --only-details | --only-preferences]
//
// With --only-update, just the update check's dialog, in all its states; with
// --only-panel, just the tray icon's panel before the first scan and with a report; with
// --only-sheet, just the clean sheet; with --only-history, just the History page; with
// --only-details, just the screens over described
// reports (the overview's notices, a row's details and its context menu); with
// --only-preferences, just the Preferences window.
//
// Run it on the offscreen platform with the software renderer (scripts/screenshots does).

#include "CleanerModel.h"
#include "ColorScheme.h"
#include "ContentState.h"
#include "FeedServer.h"
#include "NotificationPicture.h"
#include "OutsideApps.h"
#include "ReportFixture.h"
#include "UiSetup.h"

#include "ViewDriver.h"
#include "clean/CleanHistory.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

Q_IMPORT_QML_PLUGIN(Sorvane_AppPlugin)

using namespace sorvane;

namespace {

QString outDir;

struct Size {
    const char* name;
    int width;
    int height;
};
const Size sizes[] = {{"default", 1180, 760}, {"minimum", 900, 600}};

// Writes what `window` shows to OUTDIR/<name>-<light|dark>.png and prints the file's name.
void save(QQuickWindow* window, const QString& name) {
    const QString file = QDir(outDir).filePath(QStringLiteral("%1-%2.png")
                                                   .arg(name, ColorScheme::instance()->dark()
                                                                  ? QStringLiteral("dark")
                                                                  : QStringLiteral("light")));
    if (!window->grabWindow().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// One main window over `model`, with the update check as built unless given one.
class Window {
public:
    explicit Window(CleanerModel* model, UpdaterService* updater = nullptr) {
        if (!updater)
            updater = &builtUpdater;
        setUpEngine(engine);
        engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)},
                                     {QStringLiteral("updater"), QVariant::fromValue(updater)}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/App/Main.qml")));
        window = engine.rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        if (!window) {
            std::fprintf(stderr, "the main window did not load\n");
            std::exit(1);
        }
        (void)QTest::qWaitForWindowExposed(window);
    }
    ContentState* state() const { return window ? window->findChild<ContentState*>() : nullptr; }

    void shoot(const QString& name) {
        if (!window)
            return;
        for (const Size& size : sizes) {
            // The minimum is the content's; the menu bar comes on top of it.
            const int extra = window->minimumHeight() - 600;
            window->resize(size.width, size.height + (size.height == 600 ? extra : 0));
            QTest::qWait(450); // layouts and the short animations settle
            save(window, name + u'-' + QLatin1String(size.name));
        }
    }

    UpdaterService builtUpdater;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

QVariantMap described(bool notices);

bool click(QQuickWindow* window, const char* name) {
    if (views::click(window, QLatin1String(name)))
        return true;
    std::fprintf(stderr, "cannot press %s\n", name);
    return false;
}

// The Trash is the one inside the clean home, as where the data folder is in the home
// folder; one outside it is left alone, and an emulator would be skipped.
struct DataHomeUnset {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    DataHomeUnset() { qunsetenv("XDG_DATA_HOME"); }
    ~DataHomeUnset() {
        if (!saved.isNull())
            qputenv("XDG_DATA_HOME", saved);
    }
    DataHomeUnset(const DataHomeUnset&) = delete;
    DataHomeUnset& operator=(const DataHomeUnset&) = delete;
};

// The clean sheet over a real home: the review with its careful group, the clean under way
// (the build output deleted, the emulator moved to the Trash, `npm` running last), and the
// result, where `npm` failed, so one item is skipped with its fix.
void shootCleanSheet(ReportFixture& fixture) {
    const DataHomeUnset unset;
    const auto home = fixture.cleanHome(
        QStringLiteral("touch \"$(dirname \"$0\")/started\"\n"
                       "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.05; done\n"
                       "echo 'npm ERR! code EACCES: permission denied, rmdir' >&2\nexit 1"));
    CleanerModel* model = home.model;
    model->selection()->select(model->allFindings());
    Window window(model);
    model->cleanSession()->beginReview();
    const int scansBefore = model->scanSession()->completedScans();
    window.shoot(QStringLiteral("sheet-review"));
    if (!click(window.window, "acknowledgementBox") || !click(window.window, "sheetCleanButton"))
        return;
    const QString started = home.tools + QStringLiteral("/started");
    if (!QTest::qWaitFor(
            [&] {
                return QFileInfo::exists(started) && model->cleanSession()->finishedCount() == 2;
            },
            30'000))
        std::fprintf(stderr, "the clean did not reach npm\n");
    window.shoot(QStringLiteral("sheet-cleaning"));
    QFile(home.tools + QStringLiteral("/release")).open(QIODevice::WriteOnly);
    if (!QTest::qWaitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; },
                         30'000))
        std::fprintf(stderr, "the clean did not end\n");
    QTest::qWait(1400); // the freed figure has counted up
    window.shoot(QStringLiteral("sheet-done"));
    (void)ReportFixture::waitForScan(*model, scansBefore); // the scan after the clean
}

// The done view after a clean that skipped eight items: their folders were gone or moved
// since the scan, so the list has to scroll, and each row keeps its whole title.
void shootManySkipped(ReportFixture& fixture) {
    struct Item {
        const char* category;
        const char* title;
        const char* path;
    };
    const Item items[] = {
        {"gradle-cache", "Gradle caches", "~/.gradle/caches"},
        {"language-caches", "Cargo sources", "~/.cargo/registry/src"},
        {"language-caches", "Maven repository", "~/.m2/repository"},
        {"homebrew-cache", "Homebrew cache", "~/.cache/Homebrew"},
        {"android-avd", "Android emulators", "~/.android/avd/Pixel_7_API_34.avd"},
        {"yarn-cache", "Yarn cache", "~/.cache/yarn"},
        {"playwright-browsers", "Playwright browsers", "~/.cache/ms-playwright"},
        {"language-caches", "Dart and Flutter packages", "~/.pub-cache/hosted"},
    };
    QVariantList categories;
    QVariantList findings;
    double bytes = 9.1e9;
    for (const Item& item : items) {
        categories.append(QVariantMap{{"id", item.category}, {"title", item.title}});
        findings.append(QVariantMap{{"category", item.category},
                                    {"title", item.title},
                                    {"path", item.path},
                                    {"bytes", bytes}});
        bytes *= 0.7;
    }
    CleanerModel* model = fixture.model({{"categories", categories},
                                         {"findings", findings},
                                         {"volumeTotal", 994.7e9},
                                         {"volumeFree", 212.4e9}});
    model->selection()->select(model->allFindings());
    Window window(model);
    model->cleanSession()->beginReview();
    model->cleanSession()->start();
    if (!QTest::qWaitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; },
                         30'000))
        std::fprintf(stderr, "the clean did not end\n");
    window.shoot(QStringLiteral("sheet-done-skipped"));

    // On a desktop with nothing that can show the Trash, the window says where it is.
    OutsideApps* desktop = OutsideApps::instance();
    desktop->setOpener(
        [](const QUrl&, const std::function<void(bool)>& finished) { finished(false); });
    QSignalSpy unavailable(desktop, &OutsideApps::unavailable);
    desktop->openTrash();
    if (unavailable.isEmpty() && !unavailable.wait(10'000))
        std::fprintf(stderr, "the desktop notice did not come\n");
    window.shoot(QStringLiteral("sheet-done-notice"));
    desktop->setOpener({});
}

// One earlier clean's line in the history beside the model's report.
void addHistoryLine(const CleanerModel& model, const std::string& clean, const char* program,
                    std::chrono::hours ago, const QString& path, const char* title,
                    const char* category, const char* action, const char* outcome,
                    std::int64_t freed, const char* message, const QString& trashEntry = {}) {
    HistoryEntry e;
    e.clean = clean;
    e.time = std::chrono::system_clock::now() - ago;
    e.program = program;
    e.path = path.toStdString();
    e.title = title;
    e.category = category;
    e.action = action;
    e.outcome = outcome;
    e.message = message;
    e.freedBytes = freed;
    if (!trashEntry.isEmpty()) {
        // A move to the Trash frees nothing until the Trash is emptied.
        e.trashEntry = trashEntry.toStdString();
        e.trashedBytes = std::exchange(e.freedBytes, 0);
    }
    CleanHistory::append(CleanHistory::fileBeside(model.scanSession()->scanFile()), e);
}

// The History page: two earlier cleans of the command line and the app, one of which moved
// an emulator to the Trash, and a clean in the window, whose emulator went there too;
// then putting back the older emulator, whose place is taken, and the newer one. And the
// page before any clean.
void shootHistory(ReportFixture& fixture) {
    const DataHomeUnset unset;
    const auto home = fixture.cleanHome(QStringLiteral("exit 0"));
    CleanerModel* model = home.model;
    const QString avd = home.home + QStringLiteral("/.android/avd");
    const QString trash = home.home + QStringLiteral("/.local/share/Trash");
    // The older emulator is in the Trash as a move three days ago left it.
    const auto threeDays = std::chrono::hours(72);
    QDir().mkpath(trash + QStringLiteral("/files/Pixel_6_API_33.avd"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    QFile info(trash + QStringLiteral("/info/Pixel_6_API_33.avd.trashinfo"));
    if (info.open(QIODevice::WriteOnly))
        info.write("[Trash Info]\nPath=" + avd.toUtf8() + "/Pixel_6_API_33.avd\nDeletionDate=" +
                   QDateTime::currentDateTime()
                       .addSecs(-72 * 3600)
                       .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))
                       .toUtf8() +
                   "\n");
    info.close();
    const auto days = [](int n) { return std::chrono::hours(24 * n); };
    addHistoryLine(*model, "older", "app", days(12), home.home + "/.gradle/caches", "Gradle caches",
                   "gradle-cache", "delete permanently", "cleaned", 3'210'000'000, "deleted");
    addHistoryLine(*model, "older", "app", days(12), home.home + "/Library/Caches/Homebrew",
                   "Homebrew cache", "homebrew-cache", "brew cleanup", "cleaned", 1'480'000'000,
                   "cleaned by brew cleanup");
    addHistoryLine(*model, "cli", "cli", threeDays, home.home + "/code/web/node_modules",
                   "web \u00B7 node_modules", "project-artifacts", "delete permanently", "cleaned",
                   412'000'000, "deleted");
    addHistoryLine(*model, "cli", "cli", threeDays, avd + "/Pixel_6_API_33.avd",
                   "Pixel_6_API_33.avd", "android-avd", "move to Trash", "cleaned", 2'140'000'000,
                   "moved to Trash (empty the Trash to free the space)",
                   QStringLiteral("Pixel_6_API_33.avd"));
    addHistoryLine(*model, "cli", "cli", threeDays, home.home + "/code/api/node_modules",
                   "api \u00B7 node_modules", "project-artifacts", "delete permanently", "skipped",
                   0, "In use by node (PID 4242). Quit it, then clean again.");

    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    model->cleanSession()->start();
    if (!QTest::qWaitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; },
                         30'000))
        std::fprintf(stderr, "the clean did not end\n");
    model->cleanSession()->close();

    Window window(model);
    HistorySession* history = model->history();
    window.state()->setSidebarSelection(QStringLiteral("history"));
    if (!QTest::qWaitFor([&] { return history->loaded() && history->cleanCount() == 3; }, 30'000))
        std::fprintf(stderr, "the history did not show the three cleans\n");
    window.shoot(QStringLiteral("history"));

    const auto putBack = [&](int row) {
        HistoryItemListModel* items =
            qvariant_cast<HistoryItemListModel*>(history->cleanModel()->data(
                history->cleanModel()->index(row), HistoryListModel::ItemsRole));
        for (const HistoryItemListModel::Item& item :
             items ? items->items() : std::vector<HistoryItemListModel::Item>{})
            if (item.inTrash) {
                QSignalSpy finished(history, &HistorySession::putBackFinished);
                history->putBack(QString::fromStdString(item.key));
                if (!finished.wait(10'000))
                    std::fprintf(stderr, "putting back did not end\n");
            }
    };
    QDir().mkpath(avd + QStringLiteral("/Pixel_6_API_33.avd"));
    putBack(1);
    putBack(0);
    window.shoot(QStringLiteral("history-put-back"));

    CleanerModel* empty = fixture.model(described(false));
    Window emptyWindow(empty);
    emptyWindow.state()->setSidebarSelection(QStringLiteral("history"));
    if (!QTest::qWaitFor([&] { return empty->history()->loaded(); }, 30'000))
        std::fprintf(stderr, "the empty history did not load\n");
    emptyWindow.shoot(QStringLiteral("history-empty"));
}

// The update check's dialog in each of its states, over a feed served on the loopback
// interface: checking, a newer version with notes, the newest version, and a failure.
void shootUpdateDialog(ReportFixture& fixture) {
    UpdateFixture updates;
    UpdaterService* updater = updates.updater(true, QStringLiteral(SORVANE_VERSION));
    CleanerModel* model = fixture.model(described(false));
    Window window(model, updater);
    QObject* dialog = window.window->findChild<QObject*>(QStringLiteral("updateDialog"));
    if (!dialog)
        return;
    QMetaObject::invokeMethod(dialog, "open");
    const auto check = [&] {
        QSignalSpy finished(updater, &UpdaterService::checkFinished);
        updater->checkForUpdates();
        if (!finished.wait(10'000))
            std::fprintf(stderr, "the update check did not end\n");
    };
    updates.hold();
    updater->checkForUpdates();
    window.shoot(QStringLiteral("update-checking"));
    updates.serveRelease(QStringLiteral("1.4.0"),
                         QStringLiteral("Faster scans of large dependency folders.\nThe menu bar "
                                        "panel shows what the last scan found."));
    updates.answerHeld();
    if (!QTest::qWaitFor([&] { return updater->canCheckForUpdates(); }, 10'000))
        std::fprintf(stderr, "the update check did not end\n");
    window.shoot(QStringLiteral("update-newer"));
    updates.serveRelease(QStringLiteral(SORVANE_VERSION));
    check();
    window.shoot(QStringLiteral("update-newest"));
    updates.serveUnsigned(QStringLiteral("1.4.0"));
    check();
    window.shoot(QStringLiteral("update-failed"));
}

// The tray icon's panel in its own window: before the first scan (as built, which may
// have no update check) and over a report (with the update check).
void shootPanel(ReportFixture& fixture) {
    UpdateFixture updates;
    UpdaterService builtUpdater;
    QQmlEngine engine;
    setUpEngine(engine);
    QVariantMap none = described(false);
    none.insert(QStringLiteral("scan"), false);
    const struct {
        const char* name;
        CleanerModel* model;
        UpdaterService* updater;
    } panels[] = {
        {"panel-noreport", fixture.model(none), &builtUpdater},
        {"panel-report", fixture.model(described(false)),
         updates.updater(true, QStringLiteral(SORVANE_VERSION))},
    };
    for (const auto& panel : panels) {
        QQmlComponent component(&engine,
                                QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/App/TrayPanel.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(panel.model)},
             {QStringLiteral("updater"), QVariant::fromValue(panel.updater)}}));
        auto* window = qobject_cast<QQuickWindow*>(made.get());
        if (!window) {
            std::fprintf(stderr, "the panel did not load: %s\n",
                         qPrintable(component.errorString()));
            std::exit(1);
        }
        window->show();
        (void)QTest::qWaitForWindowExposed(window);
        QTest::qWait(200);
        save(window, QLatin1String(panel.name));
    }
}

// The Preferences window with three exclusions, a pattern among them, and a line of the
// file that was skipped, on a desktop with a tray and on one without; with a tray also
// scrolled to the exclusions at its foot, and with an entry the list refuses.
void shootPreferences(ReportFixture& fixture) {
    for (const bool tray : {true, false}) {
        CleanerModel* model = fixture.model(described(false));
        // Written as someone editing the file would, so the list follows it.
        const QString path =
            QString::fromStdString(model->scanSession()->exclusionsFile().string());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("# Kept out of scans and cleans\n~/work/**/node_modules\n~/src/site/dist\n"
                       "/opt/android-sdk\nnode_modules\n");
        file.close();
        if (!QTest::qWaitFor([&] { return model->exclusions()->count() == 3; }, 10'000))
            std::fprintf(stderr, "the exclusions did not follow the file\n");
        model->watch()->setHasTray(tray);
        Window window(model);
        auto* preferences =
            window.window->findChild<QQuickWindow*>(QStringLiteral("preferencesWindow"));
        if (!preferences) {
            std::fprintf(stderr, "no Preferences window\n");
            return;
        }
        QMetaObject::invokeMethod(preferences, "present");
        (void)QTest::qWaitForWindowExposed(preferences);
        QTest::qWait(450); // layouts and the short animations settle
        const QString name =
            tray ? QStringLiteral("preferences") : QStringLiteral("preferences-notray");
        save(preferences, name);
        QQuickItem* page = views::find(preferences, QStringLiteral("preferencesPage"));
        QQuickItem* field = views::find(preferences, QStringLiteral("exclusionField"));
        if (!tray || !page || !field) {
            preferences->close();
            continue;
        }
        const auto toFoot = [&] {
            page->setProperty("contentY",
                              page->property("contentHeight").toDouble() - page->height());
            QTest::qWait(100);
        };
        toFoot();
        save(preferences, QStringLiteral("preferences-exclusions"));
        // An entry that the list refuses, and why.
        field->setProperty("text", QStringLiteral("node_modules"));
        if (click(preferences, "addExclusion")) {
            toFoot();
            save(preferences, QStringLiteral("preferences-refused"));
        }
        preferences->close();
    }
}

// A real scan of $HOME that holds still once it reaches the disk-usage phase.
struct Pause {
    std::mutex mutex;
    std::condition_variable wake;
    bool holding = false;
    bool released = false;
};

CleanerModelOptions realScan(ReportFixture& fixture, std::shared_ptr<Pause> pause) {
    CleanerModelOptions options = fixture.options({});
    options.home = QDir::homePath().toStdString();
    options.scanFunction = [pause](const ScanOptions& scanOptions, ToolRunning& runner,
                                   const Scanner::Progress& progress, std::stop_token stop) {
        const Scanner::Progress holding = [&](const ScanProgress& event) {
            progress(event);
            if (event.phase != ScanPhase::diskUsage || !event.count || *event.count < 3)
                return;
            std::unique_lock lock(pause->mutex);
            pause->holding = true;
            pause->wake.notify_all();
            pause->wake.wait(lock, [&] { return pause->released || stop.stop_requested(); });
        };
        return Scanner(scanOptions, runner).scan(holding, stop);
    };
    return options;
}

// A report described in full, for the screens a real scan of the fixture home does not
// show: notices, and a project with every activity signal.
QVariantMap described(bool notices) {
    QVariantList categories{
        QVariantMap{{"id", "project-artifacts"},
                    {"title", "Project build output and dependencies"},
                    {"explanation", "Dependencies and build output inside your projects. Each "
                                    "comes back when you install or build again."}},
        QVariantMap{{"id", "npm-cache"}, {"title", "npm cache"}, {"tracksActivity", false}},
        QVariantMap{{"id", "gradle-cache"}, {"title", "Gradle caches"}},
        QVariantMap{{"id", "docker"}, {"title", "Docker"}, {"tracksActivity", false}}};
    const QVariantMap context{{"source", "lastCommit"},
                              {"repositoryPath", "~/src/storefront"},
                              {"branch", "main"},
                              {"lastCommitDaysAgo", 130},
                              {"lastCommitSubject", "Release 2.4"},
                              {"gitActivityDaysAgo", 160},
                              {"manifestDaysAgo", 240},
                              {"manifestName", "package.json"},
                              {"folderDaysAgo", 300},
                              {"finderMetadataDaysAgo", 6}};
    QVariantList findings{
        QVariantMap{{"category", "project-artifacts"},
                    {"title", "storefront · node_modules"},
                    {"path", "~/src/storefront/node_modules"},
                    {"bytes", 1.84e9},
                    {"exclusiveBytes", 1.1e9},
                    {"daysAgo", 130},
                    {"kind", "projectArtifact"},
                    {"kindLabel", "node_modules"},
                    {"notes", QVariantList{"Comes back with npm install.",
                                           "Part of it is shared with other projects."}},
                    {"context", context},
                    {"inUse", QVariantList{QVariantMap{{"pid", 4242}, {"program", "node"}}}}},
        QVariantMap{{"category", "project-artifacts"},
                    {"title", "blog · target"},
                    {"path", "~/src/blog/target"},
                    {"bytes", 2.9e9},
                    {"daysAgo", 45},
                    {"kind", "projectArtifact"},
                    {"kindLabel", "target"}},
        QVariantMap{{"category", "project-artifacts"},
                    {"title", "site · dist"},
                    {"path", "~/src/site/dist"},
                    {"bytes", 120e6},
                    {"daysAgo", 400},
                    {"kind", "projectArtifact"},
                    {"kindLabel", "dist"},
                    {"inGit", true},
                    {"reportOnly", "committed to git"}},
        QVariantMap{{"category", "npm-cache"},
                    {"title", "npm cache"},
                    {"path", "~/.npm/_cacache"},
                    {"bytes", 3.2e9}},
        QVariantMap{{"category", "gradle-cache"},
                    {"title", "Gradle caches"},
                    {"path", "~/.gradle/caches"},
                    {"bytes", 5.6e9},
                    {"daysAgo", 200},
                    {"risk", "review"}},
        QVariantMap{{"category", "docker"},
                    {"title", "Docker"},
                    {"path", "~/.docker/desktop/vms"},
                    {"bytes", 14e9},
                    {"risk", "careful"}}};
    QVariantMap description{{"categories", categories},
                            {"findings", findings},
                            {"volumeTotal", 994.7e9},
                            {"volumeFree", 212.4e9},
                            {"unusedDays", 90}};
    if (notices) {
        description.insert("fullDiskAccess", false);
        description.insert("warnings",
                           QVariantList{"Docker did not answer in time; its size may be missing.",
                                        "Some folders in ~/Library could not be read."});
    }
    return description;
}

// Over described reports: the overview with both notices, without and with an age
// filter, and a project's details open, with its signals, timeline and location actions.
void shootDescribed(ReportFixture& fixture) {
    // The overview with both notices, without and with an age filter.
    {
        CleanerModel* model = fixture.model(described(true));
        model->preferences()->setSkippedFullDiskAccess(true);
        Window window(model);
        model->preferences()->setUnusedDays(std::nullopt);
        window.shoot(QStringLiteral("overview-notices-any-age"));
        model->preferences()->setUnusedDays(90);
        window.shoot(QStringLiteral("overview-notices-90-days"));
        // The sidebar at the narrowest and the widest the divider allows, and between, where
        // the overview's cards still share a line at the default size; every section open.
        model->preferences()->setExpandedSections(
            QStringLiteral("Android & JVM,Docker & tools,JavaScript,Projects"));
        for (const int width :
             {Preferences::minimumSidebarWidth, 280, Preferences::maximumSidebarWidth}) {
            model->preferences()->setSidebarWidth(width);
            window.shoot(QStringLiteral("sidebar-%1").arg(width));
        }
        model->preferences()->setSidebarWidth(Preferences::idealSidebarWidth);
    }
    // A project's details open, with its signals and timeline.
    {
        CleanerModel* model = fixture.model(described(false));
        Window window(model);
        ContentState* state = window.state();
        state->setSidebarSelection(QStringLiteral("project-artifacts"));
        QTest::qWait(150);
        QObject* list = window.window->findChild<QObject*>(QStringLiteral("findingList"));
        QQuickItem* first = nullptr;
        if (list)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first),
                                      Q_ARG(int, 0));
        if (first)
            QMetaObject::invokeMethod(first, "toggleExpanded");
        window.shoot(QStringLiteral("details"));
        // The row's location actions, opened as a right-click opens them.
        if (first) {
            const QPointF at = first->mapToScene(QPointF(first->width() / 2, 14));
            QTest::mouseClick(window.window, Qt::RightButton, {}, at.toPoint());
            window.shoot(QStringLiteral("context-menu"));
            // "Never Show This", and the few seconds to take it back.
            if (click(window.window, "neverShowItem"))
                window.shoot(QStringLiteral("never-show-undo"));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvane-app-screenshots OUTDIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // Each set of pictures in light and then in dark, over fixtures of its own.
    const auto inBothSchemes = [](void (*shoot)(ReportFixture&)) {
        for (const bool dark : {false, true}) {
            ColorScheme::instance()->setOverride(dark);
            ReportFixture fixture;
            shoot(fixture);
        }
    };
    if (only.isEmpty() || only == "--only-panel")
        inBothSchemes(shootPanel);
    if (only.isEmpty() || only == "--only-update")
        inBothSchemes(shootUpdateDialog);
    if (only.isEmpty() || only == "--only-sheet") {
        inBothSchemes(shootCleanSheet);
        inBothSchemes(shootManySkipped);
    }
    if (only.isEmpty() || only == "--only-history")
        inBothSchemes(shootHistory);
    if (only.isEmpty() || only == "--only-preferences")
        inBothSchemes(shootPreferences);
    if (only.isEmpty() || only == "--only-notification")
        inBothSchemes([](ReportFixture& fixture) { shootNotification(fixture, save); });
    if (!only.isEmpty()) {
        if (only == "--only-details")
            inBothSchemes(shootDescribed);
        return 0;
    }

    for (const bool dark : {false, true}) {
        ColorScheme::instance()->setOverride(dark);
        ReportFixture fixture;
        {
            CleanerModel* model = fixture.model({{"fullDiskAccess", false}, {"scan", false}});
            Window window(model);
            window.shoot(QStringLiteral("permission"));
        }

        auto pause = std::make_shared<Pause>();
        CleanerModel* model =
            fixture.adopt(std::make_unique<CleanerModel>(realScan(fixture, pause)));
        model->preferences()->setUnusedDays(90);
        model->preferences()->setExpandedSections(QString());
        Window window(model); // starts the first scan
        {
            std::unique_lock lock(pause->mutex);
            while (!pause->holding) {
                lock.unlock();
                QTest::qWait(20);
                lock.lock();
            }
        }
        QTest::qWait(100); // the held event reaches the model
        window.shoot(QStringLiteral("scanning"));
        {
            std::lock_guard lock(pause->mutex);
            pause->released = true;
        }
        pause->wake.notify_all();
        if (!ReportFixture::waitForScan(*model, 0, 300'000)) {
            std::fprintf(stderr, "the scan did not end\n");
            return 1;
        }
        window.shoot(QStringLiteral("overview"));

        ContentState* state = window.state();
        if (state && model->groupModel()->rowCount() > 0) {
            const QString first =
                model->groupModel()
                    ->data(model->groupModel()->index(0), GroupListModel::CategoryIdRole)
                    .toString();
            state->toggleSection(QStringLiteral("JavaScript"));
            state->setSidebarSelection(first);
            QTest::qWait(100);
            window.shoot(QStringLiteral("category"));
        }
        // A category that keeps no dates, with the age filter on: the shared-cache note and
        // every item under "No activity data".
        if (state) {
            state->setSidebarSelection(QStringLiteral("npm-cache"));
            QTest::qWait(100);
            window.shoot(QStringLiteral("category-undated"));
        }

        // The File and Filter menus and the About box, over the browser.
        for (const char* name : {"fileMenu", "filterMenu", "aboutDialog"}) {
            QObject* popup = window.window->findChild<QObject*>(QLatin1String(name));
            if (!popup)
                continue;
            QMetaObject::invokeMethod(popup, "open");
            window.shoot(QLatin1String(name));
            QMetaObject::invokeMethod(popup, "close");
        }
    }
    inBothSchemes(shootDescribed);
    return 0;
}
