/*
 * Answers Notify calls from a bus client by storing them in a list and handing back an id, with
 * nothing drawn. That id ties the two directions together: the caller passes it to invokeAction()
 * or close(), which send the matching signal over the same bus connection. No id is checked
 * against the recorded calls, so a signal can also be sent for a notification that was never asked
 * for.
 */
#include "FakeNotificationServer.h"

#include <QDBusMessage>

namespace sorvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// NotificationClosed's reasons.
constexpr uint dismissedByUser = 2;
constexpr uint closedByCall = 3;

} // namespace

FakeNotificationServer::FakeNotificationServer(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , bus_(bus) {
    // The object goes up before the name, so a client that sees the name finds the object there; a
    // name already owned elsewhere leaves this false.
    registered_ = bus_.isConnected() &&
                  bus_.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
                  bus_.registerService(service);
}

FakeNotificationServer::~FakeNotificationServer() {
    if (!bus_.isConnected())
        return;
    bus_.unregisterService(service);
    bus_.unregisterObject(path);
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints,
                                    int expireTimeout) {
    // Ids start at 1, since 0 means "replaces nothing": calls replacing 0, 1 and 0 get 1, 1 and 2.
    const uint id = replacesId != 0 ? replacesId : ++lastId_;
    // Recorded before notified(), so a directly connected slot already finds this call last in
    // calls().
    calls_.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    Q_EMIT notified();
    return id;
}

QStringList FakeNotificationServer::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

// QtDBus sends the return value as the first output, then the reference parameters in order.
QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& specVersion) {
    vendor = QStringLiteral("Sorvane");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("Sorvane test notifications");
}

void FakeNotificationServer::CloseNotification(uint id) {
    closed(id, closedByCall);
}

void FakeNotificationServer::invokeAction(uint id, const QString& key) {
    QDBusMessage signal =
        QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
    signal << id << key;
    bus_.send(signal);
}

void FakeNotificationServer::close(uint id) {
    closed(id, dismissedByUser);
}

void FakeNotificationServer::closed(uint id, uint reason) {
    QDBusMessage signal =
        QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    bus_.send(signal);
}

} // namespace sorvane
