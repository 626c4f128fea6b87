#include "DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace sorvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString desktopId = QStringLiteral("dev.sorvane.Sorvane");

} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , bus_(bus) {
    if (!bus_.isConnected())
        return;
    // By the service's name, not its owner now: a notification service is often started
    // by the first call, after this.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifications::notify(const QString& summary, const QString& body) {
    if (calling_) {
        next_ = Pending{summary, body};
        return;
    }
    send({summary, body});
}

void DesktopNotifications::send(const Pending& notification) {
    calling_ = true;
    // Without a bus there is no call whose answer would come, so its failure is reported
    // from the event loop all the same: notify() never answers from inside itself.
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(
            this, [this] { finish(QDBusMessage()); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // "default" is the click on the notification itself; its label is what services that
    // list every action (as a menu or a button) show. A second action of the same label
    // would show as a second Review there.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Review")};
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopId},
        // Urgency is a byte on the bus; 1 is normal.
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))},
    };
    call << QStringLiteral("Sorvane") << id_ << desktopId << notification.summary
         << notification.body << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                finish(finished->reply());
            });
}

void DesktopNotifications::finish(const QDBusMessage& reply) {
    const bool shown = reply.type() == QDBusMessage::ReplyMessage &&
                       reply.arguments().size() == 1 &&
                       reply.arguments().constFirst().userType() == QMetaType::UInt;
    if (shown)
        id_ = reply.arguments().constFirst().toUInt();
    calling_ = false;
    Q_EMIT notifyFinished(shown);
    if (next_)
        send(*std::exchange(next_, std::nullopt));
}

void DesktopNotifications::actionInvoked(uint id, const QString& key) {
    if (id != 0 && id == id_ && key == QStringLiteral("default"))
        Q_EMIT reviewRequested();
}

void DesktopNotifications::notificationClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    if (id == 0 || id != id_)
        return;
    id_ = 0;
    Q_EMIT closed();
}

} // namespace sorvane
