// The real sorvane-app on a private session bus, drawn offscreen: a second launch hands
// over to the first and leaves at once, and the first quits cleanly on SIGTERM. Its help
// and version need no display at all.

#include "PrivateBus.h"
#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

const QString name = QLatin1String(SingleInstance::serviceName);

class AppProcess : public ::testing::Test {
protected:
    test::PrivateBus bus;
    QDBusConnection observer = QDBusConnection(QString());

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_NE(std::getenv("SORVANE_APP"), nullptr) << "SORVANE_APP is not set";
        observer = bus.connect(QStringLiteral("observer"));
    }

    // Starts the app with `arguments`, its output shown with the test's unless `captured`,
    // in `home` when one is given, its data folder in it too.
    void start(QProcess& app, bool captured = false, const QString& home = {},
               const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        if (!home.isEmpty()) {
            environment.insert(QStringLiteral("HOME"), home);
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        }
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(captured ? QProcess::SeparateChannels
                                           : QProcess::ForwardedChannels);
        app.start(QString::fromLocal8Bit(std::getenv("SORVANE_APP")), arguments);
        ASSERT_TRUE(app.waitForStarted(10'000));
    }

    // Waits until the app has taken the bus name, which it does once its signal handlers
    // are in place.
    bool ownsTheName(const QProcess& app) {
        const QDeadlineTimer deadline(60'000);
        while (!observer.interface()->isServiceRegistered(name).value() && !deadline.hasExpired() &&
               app.state() == QProcess::Running)
            QTest::qWait(50);
        return observer.interface()->isServiceRegistered(name).value();
    }

    // Waits for the app to end while this thread keeps answering bus calls.
    static bool finishes(QProcess& app, int timeoutMs) {
        if (app.state() == QProcess::NotRunning)
            return true;
        QSignalSpy finished(&app, &QProcess::finished);
        return finished.wait(timeoutMs);
    }

    // Waits for `file` while the app runs.
    static bool appears(const fs::path& file, const QProcess& app) {
        const QDeadlineTimer deadline(60'000);
        while (!fs::exists(file) && !deadline.hasExpired() && app.state() == QProcess::Running)
            QTest::qWait(50);
        return fs::exists(file);
    }

    // Ends the app as a session does (SIGTERM) and checks that it quit by itself, cleanly.
    static void endsCleanlyOnSigterm(QProcess& app) {
        app.terminate();
        const bool quit = finishes(app, 60'000);
        stop(app);
        ASSERT_TRUE(quit) << "SIGTERM did not end the app";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "killed by the signal";
        EXPECT_EQ(app.exitCode(), 0);
    }

    static void stop(QProcess& app) {
        if (app.state() == QProcess::NotRunning)
            return;
        app.kill();
        app.waitForFinished(10'000);
    }
};

TEST_F(AppProcess, ALaunchWhileAnotherRunsActivatesItAndLeaves) {
    SingleInstance running(bus.connect(QStringLiteral("running")));
    ASSERT_EQ(running.claim(), SingleInstance::Claim::Owner);
    QSignalSpy activated(&running, &SingleInstance::activateRequested);

    QProcess app;
    start(app);
    const bool left = finishes(app, 30'000);
    stop(app);
    ASSERT_TRUE(left) << "the second launch kept running";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(AppProcess, TheFirstServesActivateAndQuitsCleanlyOnSigterm) {
    QProcess first;
    start(first);
    ASSERT_TRUE(ownsTheName(first)) << "the app did not take the bus name";

    QProcess second;
    start(second);
    const bool secondLeft = finishes(second, 30'000);
    stop(second);
    EXPECT_TRUE(secondLeft) << "the second launch kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate(); // SIGTERM
    const bool firstQuit = finishes(first, 30'000);
    stop(first);
    ASSERT_TRUE(firstQuit) << "SIGTERM did not end the app";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "killed by the signal";
    EXPECT_EQ(first.exitCode(), 0);
}

// A first instance that has hung (stopped here) holds a second launch only for its
// deadline; the second says so and leaves rather than run beside it.
TEST_F(AppProcess, ALaunchBesideAHungInstanceSaysSoAndLeaves) {
    QProcess first;
    start(first);
    ASSERT_TRUE(ownsTheName(first)) << "the app did not take the bus name";
    const qint64 firstPid = first.processId();
    ASSERT_EQ(::kill(static_cast<pid_t>(firstPid), SIGSTOP), 0);

    QProcess second;
    start(second, true);
    const bool secondLeft = finishes(second, 60'000);
    stop(second);
    ::kill(static_cast<pid_t>(firstPid), SIGCONT);
    first.terminate();
    const bool firstQuit = finishes(first, 60'000);
    stop(first);

    ASSERT_TRUE(secondLeft) << "the second launch hung or kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    // Qt may say something of its own first (a missing runtime folder).
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(said.endsWith(
        QStringLiteral("sorvane-app: Sorvane is already running (process %1) but did not "
                       "answer; it may be busy. Try again in a moment, or end it and start it "
                       "again.\n")
            .arg(firstPid)))
        << said.toStdString();
    EXPECT_TRUE(firstQuit);
}

// SIGTERM while the login shell that tells the search path is still reading a slow profile:
// the app ends the shell and quits cleanly, with nothing of the probe left to run after the
// application is gone.
TEST_F(AppProcess, SigtermWhileTheLoginShellIsStillRunningQuitsCleanly) {
    test::TempDir home;
    const std::string started = (home / "profile-started").string();
    for (const char* profile : {".profile", ".bash_profile", ".zprofile"})
        test::writeFile(home / profile, "echo $$ > '" + started + "'\nsleep 120\n");

    QProcess app;
    start(app, false, QString::fromStdString(home.path().string()));
    ASSERT_TRUE(ownsTheName(app)) << "the app did not take the bus name";
    ASSERT_TRUE(appears(started, app)) << "the login shell never read the profile";

    endsCleanlyOnSigterm(app);
    const pid_t shell = std::stoi(test::readFile(started));
    EXPECT_TRUE(::kill(shell, 0) != 0 && errno == ESRCH) << "the login shell outlived the app";
}

// Started at login where the desktop has no tray (the offscreen platform has none), the app
// stays, with no window, scans quietly at once and saves what it found; the session's end
// (SIGTERM) ends it cleanly.
TEST_F(AppProcess, AtLoginWithoutATrayItWatchesWithoutAWindow) {
    test::TempDir home;
    const fs::path saved = home / "data/varnel/last-scan.json";
    QProcess app;
    start(app, false, QString::fromStdString(home.path().string()),
          {QStringLiteral("--background")});
    ASSERT_TRUE(ownsTheName(app)) << "the app left or did not take the bus name";
    EXPECT_TRUE(appears(saved, app)) << "no quiet scan was saved";
    EXPECT_EQ(app.state(), QProcess::Running) << "it left after its scan";

    endsCleanlyOnSigterm(app);
}

// With no display to open, an app that got as far as QApplication would abort; these must
// answer and leave, and on the private bus nothing may take the app's name meanwhile.
TEST_F(AppProcess, HelpAndVersionAnswerWithoutADisplay) {
    struct Case {
        QString argument;
        QString expected; // the start of standard output
    };
    const QString version = QStringLiteral("sorvane-app " SORVANE_VERSION "\n");
    const Case cases[] = {
        {QStringLiteral("--help"), QStringLiteral("Usage: sorvane-app [OPTIONS]\n")},
        {QStringLiteral("-h"), QStringLiteral("Usage: sorvane-app [OPTIONS]\n")},
        {QStringLiteral("--version"), version},
        {QStringLiteral("-V"), version},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    for (const Case& c : cases) {
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QString::fromLocal8Bit(std::getenv("SORVANE_APP")), {c.argument});
        const bool ended = app.waitForFinished(30'000);
        stop(app);
        ASSERT_TRUE(ended) << c.argument.toStdString() << " started the app";
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.argument.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << c.argument.toStdString();
        EXPECT_TRUE(out.startsWith(c.expected)) << out.toStdString();
        EXPECT_EQ(app.readAllStandardError(), QByteArray()) << c.argument.toStdString();
        EXPECT_FALSE(observer.interface()->isServiceRegistered(name).value());
    }
}

} // namespace
