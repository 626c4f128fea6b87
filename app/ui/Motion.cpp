#include "Motion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace sorvane {

Motion::Motion(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent)
    , portal_(bus, service, QStringLiteral("org.gnome.desktop.interface"),
              QStringLiteral("enable-animations")) {
    connect(&portal_, &PortalSetting::changed, this, &Motion::update);
}

Motion* Motion::instance() {
    // Owned by the application and gone with it: a later application (as in the tests)
    // gets a new one, and nothing is left pointing at the old.
    static QPointer<Motion> motion;
    if (!motion)
        motion = new Motion(QDBusConnection::sessionBus(),
                            QStringLiteral("org.freedesktop.portal.Desktop"), qApp);
    return motion;
}

Motion* Motion::create(QQmlEngine*, QJSEngine*) {
    Motion* motion = instance();
    // Without this the QML engine would own the shared object and delete it, while instance()
    // still returned it.
    QQmlEngine::setObjectOwnership(motion, QQmlEngine::CppOwnership);
    return motion;
}

void Motion::update() {
    // Only a boolean false turns animations off; anything else leaves them on.
    const auto& value = portal_.value();
    const bool reduced = value && value->typeId() == QMetaType::Bool && !value->toBool();
    if (reduced == reduced_)
        return;
    reduced_ = reduced;
    Q_EMIT reducedChanged();
}

} // namespace sorvane
