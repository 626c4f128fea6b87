#pragma once

// What the app asks of the desktop around it.

#include <QObject>
#include <QtQml/qqml.h>

namespace sorvane {

class Desktop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Opens the desktop's privacy settings (GNOME's or KDE's, whichever is installed);
    // false when neither is.
    Q_INVOKABLE static bool openPrivacySettings();
};

} // namespace sorvane
