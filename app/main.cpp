// sorvane-app: one model for the life of the process, one main window, one process per
// session.

#include "BackgroundWatch.h"
#include "CleanerModel.h"
#include "DesktopNotifications.h"
#include "QuitOnSignals.h"
#include "SettingsPlaces.h"
#include "SingleInstance.h"
#include "Tray.h"
#include "UiSetup.h"
#include "UpdaterService.h"
#include "WindowReturn.h"
#include "tools/ToolRunner.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

Q_IMPORT_QML_PLUGIN(Sorvane_AppPlugin)

namespace {

// Started from a launcher, the app has none of the user's search path, and the login shell
// that tells it may take seconds. What it said on the last run serves at once; it is asked
// again in the background, and its answer kept for the next run, through `app`, which the
// caller keeps alive until the probe is stopped.
void learnSearchPath(QApplication& app) {
    const QStringList remembered =
        sorvane::openSettings({})->value(QStringLiteral("searchPath")).toStringList();
    std::vector<std::string> directories;
    for (const QString& directory : remembered)
        directories.push_back(directory.toStdString());
    sorvane::ToolRunner::shared().prepare(
        std::move(directories), [&app](const std::vector<std::string>& learned) {
            QStringList kept;
            for (const std::string& directory : learned)
                kept.append(QString::fromStdString(directory));
            QMetaObject::invokeMethod(
                &app,
                [kept] { sorvane::openSettings({})->setValue(QStringLiteral("searchPath"), kept); },
                Qt::QueuedConnection);
        });
}

// Stops the search-path probe and waits for its thread before the application goes, on
// every way out of main(): the probe's answer is posted to the application.
struct SearchPathProbeStop {
    ~SearchPathProbeStop() { sorvane::ToolRunner::shared().stopPreparing(); }
};

// `--help` and `--version` are answered before QApplication exists: it needs a display, and
// these must work without one (over ssh, in scripts, while packaging). Every other argument
// is left to Qt, which takes its own (-platform and the like).
std::optional<int> answerInformationRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs("Usage: sorvane-app [OPTIONS]\n\n"
                       "The Sorvane desktop app: find the disk space developer tools take, and\n"
                       "reclaim it safely. It runs once per session: a second start brings the\n"
                       "open window forward and leaves.\n\n"
                       "  --background     Start without a window (in the tray, where there is\n"
                       "                   one) and scan quietly, as \"Start at login\" does.\n"
                       "  -h, --help       Show this help.\n"
                       "  -V, --version    Show the version.\n\n"
                       "Qt's standard options, such as -platform NAME, are taken too.\n"
                       "SORVANE_COLOR_SCHEME=light or dark fixes the colour scheme.\n"
                       "The command-line tool is sorvane: see sorvane --help.\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
            std::fputs("sorvane-app " SORVANE_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = answerInformationRequest(argc, argv))
        return *status;
    QApplication app(argc, argv);
    sorvane::chooseRenderer();
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    QApplication::setOrganizationName(QStringLiteral("Sorvane"));
    QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("dev.sorvane.Sorvane"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("dev.sorvane.Sorvane"),
                         QIcon(QStringLiteral(":/sorvane/dev.sorvane.Sorvane.svg"))));

    // Installed first, so that a signal during start-up waits in the pipe until the event
    // loop runs, and kept until after the model, so that a second Ctrl-C cannot cut a
    // removal short while the model waits for it.
    sorvane::QuitOnSignals quitOnSignals;
    QObject::connect(&quitOnSignals, &sorvane::QuitOnSignals::quitRequested, &app,
                     &QCoreApplication::quit);

    // Started at login: no window, and a quiet scan; the tray icon where there is a tray.
    const bool background = QApplication::arguments().contains(QStringLiteral("--background"));
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();

    // The token the launcher gave this start: handed to the running app for its window, or
    // left where Qt takes it for this one's.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    sorvane::SingleInstance instance(QDBusConnection::sessionBus());
    switch (instance.claim(5000, activationToken)) {
    case sorvane::SingleInstance::Claim::Activated:
        return 0;
    case sorvane::SingleInstance::Claim::Unanswered: {
        const std::optional<uint> owner = instance.ownerProcess();
        const std::string process = owner ? " (process " + std::to_string(*owner) + ")" : "";
        std::fprintf(stderr,
                     "sorvane-app: Sorvane is already running%s but did not answer; it may be "
                     "busy. Try again in a moment, or end it and start it again.\n",
                     process.c_str());
        return 1;
    }
    case sorvane::SingleInstance::Claim::Owner:
    case sorvane::SingleInstance::Claim::Alone:
        break;
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance,
                     &sorvane::SingleInstance::release);

    // The model outlives the engine (its views) and goes before the application; its
    // destructor waits for a running scan or clean.
    sorvane::CleanerModel model;
    // The preferences say what differs without a tray.
    model.watch()->setHasTray(hasTray);
    // Only the one instance asks the login shell. It stops asking before the model goes, so
    // that a scan waiting for the answer is not held, and before the application.
    const SearchPathProbeStop probeStop;
    learnSearchPath(app);
    // Configured from the information file compiled into the app.
    sorvane::UpdaterService updater;
    QQmlApplicationEngine engine;
    sorvane::setUpEngine(engine);
    QVariantMap initial{{QStringLiteral("model"), QVariant::fromValue(&model)},
                        {QStringLiteral("updater"), QVariant::fromValue(&updater)}};
    if (background)
        initial.insert(QStringLiteral("visible"), false);
    engine.setInitialProperties(initial);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    auto* window = qobject_cast<QWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    auto* windowReturn = new sorvane::WindowReturn(*window);
    QObject::connect(&instance, &sorvane::SingleInstance::activateRequested, windowReturn,
                     &sorvane::WindowReturn::bringBack);

    // With a tray icon the app lives on when its window is closed, and the icon's menu
    // opens the window again. Without one, started at login it lives on with no icon at all
    // (a notification or a second start brings the window), until Quit or the session's end;
    // opened by the user, closing the window quits.
    std::unique_ptr<sorvane::Tray> tray;
    if (hasTray)
        tray = std::make_unique<sorvane::Tray>(engine, *windowReturn, model, updater);
    QApplication::setQuitOnLastWindowClosed(!hasTray && !background);
    // The watch: quiet scans and a notification when cleaning is worth it, whose Review
    // opens the window on the overview.
    sorvane::DesktopNotifications notifications;
    sorvane::BackgroundWatch watch(model, notifications, QApplication::applicationFilePath());
    QObject::connect(&watch, &sorvane::BackgroundWatch::reviewRequested, windowReturn,
                     [&model, windowReturn] {
                         model.requestOverview();
                         windowReturn->bringBack();
                     });
    watch.start(background);
    return QApplication::exec();
}
