#pragma once

// Whether the desktop asks for dark colours, followed live. The freedesktop settings
// portal's "color-scheme" answers where it runs (1 dark, 2 light, 0 no preference);
// otherwise, and for "no preference", the application palette decides (a window darker
// than its text is dark). SORVANE_COLOR_SCHEME=dark|light overrides both.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include "PortalSetting.h"

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

class ColorScheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    // "portal", "palette" or "override": where the current answer came from.
    Q_PROPERTY(QString source READ source NOTIFY darkChanged)

public:
    // Reads the portal on `bus` at `service`. Not default-constructible on purpose: QML
    // would otherwise make its own instance instead of asking create().
    ColorScheme(const QDBusConnection& bus, const QString& service, QObject* parent = nullptr);

    // The application's one instance (the desktop's portal on the session bus), made on
    // first use.
    static ColorScheme* instance();
    static ColorScheme* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return dark_; }
    QString source() const;
    // Fixes the answer (true dark, false light), or follows the desktop again (nullopt).
    void setOverride(std::optional<bool> dark);

Q_SIGNALS:
    void darkChanged();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::optional<uint> portalValue() const;
    void update();
    static bool paletteIsDark();

    std::optional<bool> override_;
    PortalSetting* portal_ = nullptr; // none while overridden
    bool dark_ = false;
};

} // namespace sorvane
