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

#include <cstdlib>

using namespace sorvane;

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

    // Starts the app; `finished` counts its exit.
    void start(QProcess& app) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QString::fromLocal8Bit(std::getenv("SORVANE_APP")), {});
        ASSERT_TRUE(app.waitForStarted(10'000));
    }

    // Waits for the app to end while this thread keeps answering bus calls.
    static bool finishes(QProcess& app, int timeoutMs) {
        if (app.state() == QProcess::NotRunning)
            return true;
        QSignalSpy finished(&app, &QProcess::finished);
        return finished.wait(timeoutMs);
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
    // It claims the name after its signal handlers are in place.
    const QDeadlineTimer deadline(30'000);
    while (!observer.interface()->isServiceRegistered(name).value() && !deadline.hasExpired() &&
           first.state() == QProcess::Running)
        QTest::qWait(50);
    ASSERT_TRUE(observer.interface()->isServiceRegistered(name).value())
        << "the app did not take the bus name";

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
