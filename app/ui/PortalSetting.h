#pragma once

// One value of the freedesktop settings portal (org.freedesktop.portal.Settings): read
// once without waiting, then followed through the portal's SettingChanged signal. The
// colour scheme and the reduce-motion preference each keep one.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace sorvane {

class PortalSetting : public QObject {
    Q_OBJECT

public:
    // Reads `group`/`key` from the portal at `service` on `bus`; nothing happens when the
    // bus is not connected.
    PortalSetting(const QDBusConnection& bus, const QString& service, const QString& group,
                  const QString& key, QObject* parent = nullptr);

    // The portal's last answer, unwrapped; nothing before one, or when it did not answer.
    const std::optional<QVariant>& value() const { return value_; }

Q_SIGNALS:
    void changed();

public Q_SLOTS:
    // The portal's SettingChanged signal (a public slot: the bus only calls those).
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read();
    void setValue(std::optional<QVariant> value);

    QDBusConnection bus_;
    QString service_;
    QString group_;
    QString key_;
    std::optional<QVariant> value_;
};

} // namespace sorvane
