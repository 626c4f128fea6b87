// The app window's start-up and memory, for bench/app-window.
//
//   sorvane-app-window-bench start    prints the CLOCK_MONOTONIC time (ns) at which the
//                                      scanning screen's first frame was drawn
//   sorvane-app-window-bench memory N prints the peak RSS (KiB) once the browser shows a
//                                      report of N findings, on the overview and then on
//                                      its largest category
//   sorvane-app-window-bench category N  prints the time (ms) from choosing a category of N
//                                      findings in the sidebar to the first frame of its
//                                      list, then the time of every frame of scrolling it
//                                      from top to bottom
//   sorvane-app-window-bench overview N  prints the time (ms) from each change of the age
//                                      threshold to the overview's next frame, on a report
//                                      of N findings
//   sorvane-app-window-bench install N   prints the time (ms) between consecutive frames,
//                                      drawn as fast as the window allows, from the
//                                      scanning screen through the end of a scan that
//                                      hands in a report of N findings to the overview
//
// Run on the offscreen platform with the software renderer.

#include "CleanerModel.h"
#include "ContentState.h"
#include "ReportFixture.h"
#include "UiSetup.h"
#include "UpdaterService.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantList>
#include <QtQml/QQmlExtensionPlugin>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(Sorvane_AppPlugin)

using namespace sorvane;

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// N findings over 31 categories, dated and sized like a large developer home.
QVariantMap largeReport(int count) {
    const char* ids[] = {
        "project-artifacts", "worktrees",    "npm-cache",          "pnpm-store",
        "pnpm-cache",        "yarn-cache",   "bun-cache",          "playwright-browsers",
        "cypress-binaries",  "nvm-node",     "xcode-derived-data", "xcode-device-support",
        "xcode-archives",    "xcode-caches", "simulators",         "cocoapods-cache",
        "gradle-cache",      "android-avd",  "android-sdk",        "language-caches",
        "go-modules",        "python-venvs", "toolchains",         "docker",
        "homebrew-cache",    "dot-cache",    "user-caches",        "logs",
        "ios-backups",       "trash",        "snapshots"};
    QVariantList categories;
    for (const char* id : ids)
        categories.append(QVariantMap{{"id", id}, {"title", QString::fromLatin1(id)}});
    QVariantList findings;
    for (int i = 0; i < count; ++i) {
        QVariantMap f{{"category", ids[i % 31 == 0 ? 0 : (i * 7) % 31]},
                      {"title", QStringLiteral("item-%1").arg(i)},
                      {"bytes", 11e6 + double((i * 7919) % 5000) * 1e6}};
        if (i % 5 != 0)
            f.insert("daysAgo", (i * 37) % 700);
        findings.append(f);
    }
    return {{"categories", categories}, {"findings", findings}, {"unusedDays", 90}};
}

// N findings in one category.
QVariantMap oneCategory(int count) {
    QVariantList findings;
    for (int i = 0; i < count; ++i) {
        QVariantMap f{{"category", "project-artifacts"},
                      {"title", QStringLiteral("project-%1 · node_modules").arg(i)},
                      {"path", QStringLiteral("~/src/project-%1/node_modules").arg(i)},
                      {"bytes", 11e6 + double((i * 7919) % 5000) * 1e6},
                      {"kind", "projectArtifact"},
                      {"kindLabel", "node_modules"}};
        if (i % 7 != 0)
            f.insert("daysAgo", (i * 37) % 700);
        findings.append(f);
    }
    return {{"categories",
             QVariantList{QVariantMap{{"id", "project-artifacts"}, {"title", "Project folders"}}}},
            {"findings", findings},
            {"unusedDays", QVariant()}};
}

// Waits for the window's next frame and returns when it was drawn.
long long nextFrame(QQuickWindow* window) {
    long long drawn = 0;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window,
                                             [&] { drawn = monotonicNs(); });
    window->requestUpdate();
    while (!drawn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return drawn;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    chooseRenderer(); // as the app does
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray("memory");
    const bool start = mode == "start";
    const int count = argc >= 3 ? std::atoi(argv[2]) : (mode == "category" ? 10'000 : 20'000);

    ReportFixture fixture;
    // The start-up case shows the scanning screen: the scan waits for progress.
    const bool install = mode == "install";
    CleanerModel* model = start                ? fixture.pausedModel({})
                          : install            ? fixture.pausedModel(largeReport(count))
                          : mode == "category" ? fixture.model(oneCategory(count))
                                               : fixture.model(largeReport(count));

    UpdaterService updater; // as built: no update check unless configured
    QQmlApplicationEngine engine;
    setUpEngine(engine);
    engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)},
                                 {QStringLiteral("updater"), QVariant::fromValue(&updater)}});
    long long firstFrame = 0;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                     [&](QObject* object, const QUrl&) {
                         if (auto* window = qobject_cast<QQuickWindow*>(object))
                             QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
                                 if (!firstFrame)
                                     firstFrame = monotonicNs();
                             });
                     });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!QTest::qWaitFor([&] { return firstFrame != 0; }, 10'000))
        return 1;

    if (start) {
        std::printf("%lld\n", firstFrame);
        fixture.finishScan();
        return 0;
    }
    if (install) {
        // Every frame asks for the next one, as a running animation does.
        std::vector<long long> frames;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            frames.push_back(monotonicNs());
            QMetaObject::invokeMethod(window, &QQuickWindow::update, Qt::QueuedConnection);
        });
        window->update();
        // A real scan takes seconds: long enough for the window to settle first.
        if (!QTest::qWaitFor([&] { return frames.size() >= 60; }, 10'000))
            return 1;
        const int before = model->scanSession()->completedScans();
        const std::size_t from = frames.size();
        fixture.finishScan();
        if (!ReportFixture::waitForScan(*model, before))
            return 1;
        // The overview's own work follows the report: keep drawing until it has settled.
        const std::size_t installed = frames.size();
        if (!QTest::qWaitFor([&] { return frames.size() >= installed + 60; }, 30'000))
            return 1;
        for (std::size_t i = from; i < frames.size(); ++i)
            std::printf("gap %.2f\n", (frames[i] - frames[i - 1]) / 1e6);
        return 0;
    }
    QTest::qWait(300);
    ContentState* content = window->findChild<ContentState*>();
    if (mode == "category" && content) {
        const long long chosen = monotonicNs();
        content->setSidebarSelection(QStringLiteral("project-artifacts"));
        QQuickItem* list = nullptr;
        long long shown = 0;
        while (!list || !list->isVisible()) {
            shown = nextFrame(window);
            list = window->findChild<QQuickItem*>(QStringLiteral("findingList"));
        }
        std::printf("open %.1f\n", (shown - chosen) / 1e6);
        // Scroll at a steady 96 points a frame (a brisk flick), top to bottom.
        const double end = list->property("contentHeight").toDouble();
        for (double y = 0; y < end - list->height(); y += 96) {
            const long long asked = monotonicNs();
            list->setProperty("contentY", y + list->property("originY").toDouble());
            std::printf("frame %.2f\n", (nextFrame(window) - asked) / 1e6);
        }
        return 0;
    }
    if (mode == "overview") {
        const QVariant thresholds[] = {30, 14, 90, 180, QVariant(), 90, 30, 180, 14, QVariant()};
        for (int round = 0; round < 3; ++round)
            for (const QVariant& days : thresholds) {
                const long long asked = monotonicNs();
                model->preferences()->setProperty("unusedDays", days);
                std::printf("redraw %.2f\n", (nextFrame(window) - asked) / 1e6);
            }
        return 0;
    }

    // The overview, then the largest category.
    if (ContentState* state = window->findChild<ContentState*>()) {
        state->setSidebarSelection(
            model->groupModel()
                ->data(model->groupModel()->index(0), GroupListModel::CategoryIdRole)
                .toString());
        QTest::qWait(300);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
