/*
 * Mirrors one desktop setting over D-Bus. The constructor subscribes to the change signal and then
 * sends one asynchronous Read; both paths unwrap the value and end in setValue(), which stores it
 * and emits changed(). An error or an empty reply leaves the value as it was.
 */
#include "PortalSetting.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace sorvane {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's Read wraps the value in one variant more than ReadOne does.
QVariant unwrapped(QVariant value) {
    // A Read reply holding a variant in a variant around false takes two passes and yields the
    // plain false.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalSetting::PortalSetting(const QDBusConnection& bus, const QString& service,
                             const QString& group, const QString& key, QObject* parent)
    : QObject(parent)
    , bus_(bus)
    , service_(service)
    , group_(group)
    , key_(key) {
    if (!bus_.isConnected())
        return;
    // The slot's argument type is looked up by name: it must be registered first.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before reading means a change made while the Read is under way is not missed.
    bus_.connect(service_, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    read();
}

void PortalSetting::read() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << group_ << key_;
    // The call gives up after 2000 ms. The watcher is a child of this object, so it cannot outlive
    // it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    setValue(unwrapped(reply.arguments().constFirst()));
            });
}

void PortalSetting::portalSettingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value) {
    // The signal reports changes of other settings too, so both names are compared.
    if (group == group_ && key == key_)
        setValue(unwrapped(value.variant()));
}

void PortalSetting::setValue(std::optional<QVariant> value) {
    value_ = std::move(value);
    Q_EMIT changed();
}

} // namespace sorvane
