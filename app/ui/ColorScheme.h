#pragma once

// Whether the desktop asks for dark colours, followed live. The freedesktop settings
// portal's "color-scheme" answers where it runs (1 dark, 2 light, 0 no preference);
// otherwise, and for "no preference", the application palette decides (a window darker
// than its text is dark). SORVANE_COLOR_SCHEME=dark|light overrides both.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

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

public Q_SLOTS:
    // The portal's SettingChanged signal (a public slot: the bus only calls those).
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void readPortal();
    void setPortalValue(std::optional<uint> value);
    void update();
    static bool paletteIsDark();

    QDBusConnection bus_;
    QString service_;
    std::optional<bool> override_;
    std::optional<uint> portalValue_; // the portal's last answer
    bool dark_ = false;
};

} // namespace sorvane
