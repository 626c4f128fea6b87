#pragma once

// Whether the desktop asks for less motion: GNOME's "enable-animations" read through the
// settings portal, false meaning reduce motion. Without an answer animations stay on.

#include "PortalSetting.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

public:
    // Reads the portal on `bus` at `service`. Not default-constructible on purpose: QML
    // would otherwise make its own instance instead of asking create().
    Motion(const QDBusConnection& bus, const QString& service, QObject* parent = nullptr);

    // The application's one instance (the desktop's portal on the session bus).
    static Motion* instance();
    static Motion* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return reduced_; }

Q_SIGNALS:
    void reducedChanged();

private:
    void update();

    PortalSetting portal_;
    bool reduced_ = false;
};

} // namespace sorvane
