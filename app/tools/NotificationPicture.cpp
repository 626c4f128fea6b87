/*
 * Runs the background watch against a fake notification service on a private session bus and draws
 * what that service received. The model has already handed back a small scan; the watch's own scan
 * gets a larger one, and the notification this brings is recorded as a call whose texts and button
 * labels fill a QML preview for `save`. Each stage needs the one before it: no bus, no
 * notification or no preview window ends the run with a line on stderr and no picture.
 */
#include "NotificationPicture.h"

#include "BackgroundWatch.h"
#include "DesktopNotifications.h"
#include "FakeNotificationServer.h"
#include "UiSetup.h"

#include <QDBusConnection>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <cstdio>
#include <memory>

namespace sorvane {

namespace {

QVariantMap unusedCache(double gigabytes) {
    return {{"categories",
             QVariantList{QVariantMap{{"id", "gradle-cache"}, {"title", "Gradle caches"}}}},
            {"findings", QVariantList{QVariantMap{{"category", "gradle-cache"},
                                                  {"title", "Gradle caches"},
                                                  {"path", "~/.gradle/caches"},
                                                  {"bytes", gigabytes * 1e9},
                                                  {"daysAgo", 140}}}},
            {"volumeTotal", 994.7e9},
            {"volumeFree", 212.4e9},
            {"unusedDays", 90}};
}

// A session bus for the picture alone: nothing on the machine answers on it.
class OwnBus {
public:
    OwnBus() {
        // With --nofork the daemon stays this child process, so the destructor can end it;
        // --print-address=1 sends the address to its standard output.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:tmpdir=/tmp")});
        // One read may bring only part of the line, so this waits until a whole one is there or a
        // wait fails. A daemon that did not start leaves the address empty, which is what up()
        // tests.
        if (daemon_.waitForStarted(10'000))
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10'000)) {
            }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~OwnBus() {
        // Qt keeps named connections for the whole process and returns the existing one for a
        // known name, so without this a second picture would get connections to the dead bus.
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        if (!daemon_.waitForFinished(10'000))
            daemon_.kill();
    }
    OwnBus(const OwnBus&) = delete;
    OwnBus& operator=(const OwnBus&) = delete;

    bool up() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name) {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace

void shootNotification(ReportFixture& fixture,
                       const std::function<void(QQuickWindow*, const QString&)>& save) {
    // Declared first, so it is destroyed last, after the objects that use its connections.
    OwnBus bus;
    if (!bus.up()) {
        std::fprintf(stderr, "no session bus for the notification\n");
        return;
    }
    FakeNotificationServer server(bus.connect(QStringLiteral("picture-service")));
    DesktopNotifications notifications(bus.connect(QStringLiteral("picture-app")));
    CleanerModel* model = fixture.modelOfScans({unusedCache(3), unusedCache(9.1)});
    BackgroundWatch watch(*model, notifications, QStringLiteral("sorvane-app"));
    // The first scan is the one at login; the model's own scan before it was below the line.
    model->watch()->setCrossings(false, false);
    watch.start(true);
    if (!QTest::qWaitFor([&] { return !server.calls().isEmpty(); }, 30'000)) {
        std::fprintf(stderr, "the watch did not notify\n");
        return;
    }
    const FakeNotificationServer::Call call = server.calls().back();
    QStringList labels;
    // Actions alternate key and label: default, Open, review, Review gives just the label Review,
    // since the default action is a click on the notification itself. A key without a label at the
    // end is passed over.
    for (qsizetype i = 0; i + 1 < call.actions.size(); i += 2)
        if (call.actions[i] != QLatin1String("default"))
            labels.append(call.actions[i + 1]);

    QQmlEngine engine;
    setUpEngine(engine);
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/sorvane/tools/NotificationPreview.qml")));
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("appName"), call.appName},
                                               {QStringLiteral("summary"), call.summary},
                                               {QStringLiteral("body"), call.body},
                                               {QStringLiteral("actionLabels"), labels}}));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    // Null both when creation failed and when the root object is not a window.
    if (!window) {
        std::fprintf(stderr, "the notification did not load: %s\n",
                     qPrintable(component.errorString()));
        return;
    }
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    QTest::qWait(200);
    save(window, QStringLiteral("notification"));
}

} // namespace sorvane
