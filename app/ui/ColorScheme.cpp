/*
 * Settles on dark or light by asking three sources in turn: the override, the portal, then the
 * application palette. Portal changes, palette events and setOverride all end in update(), which
 * works the answer out afresh and signals only when it differs from the one held in dark_.
 */
#include "ColorScheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>

namespace sorvane {

ColorScheme::ColorScheme(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent) {
    const QByteArray forced = qgetenv("SORVANE_COLOR_SCHEME");
    if (forced == "dark" || forced == "light")
        override_ = forced == "dark";
    if (qApp)
        qApp->installEventFilter(this);
    if (!override_) {
        portal_ = new PortalSetting(bus, service, QStringLiteral("org.freedesktop.appearance"),
                                    QStringLiteral("color-scheme"), this);
        connect(portal_, &PortalSetting::changed, this, &ColorScheme::update);
    }
    // Without an override the palette gives the first answer; the portal's comes in later through
    // changed and update().
    dark_ = override_ ? *override_ : paletteIsDark();
}

ColorScheme* ColorScheme::instance() {
    // Owned by the application and gone with it: a later application (as in the tests)
    // gets a new one, and nothing is left pointing at the old.
    static QPointer<ColorScheme> scheme;
    if (!scheme)
        scheme = new ColorScheme(QDBusConnection::sessionBus(),
                                 QStringLiteral("org.freedesktop.portal.Desktop"), qApp);
    return scheme;
}

ColorScheme* ColorScheme::create(QQmlEngine*, QJSEngine*) {
    ColorScheme* scheme = instance();
    // The QML engine would otherwise take ownership of what create() returns and delete an object
    // that C++ code also uses.
    QQmlEngine::setObjectOwnership(scheme, QQmlEngine::CppOwnership);
    return scheme;
}

QString ColorScheme::source() const {
    if (override_)
        return QStringLiteral("override");
    // A portal value of 0 counts as no answer, so the palette is named as the source, just as
    // update() falls back to it.
    if (const auto value = portalValue(); value && (*value == 1 || *value == 2))
        return QStringLiteral("portal");
    return QStringLiteral("palette");
}

void ColorScheme::setOverride(std::optional<bool> dark) {
    override_ = dark;
    update();
}

// 1 dark, 2 light, 0 no preference; nothing before the portal answers.
std::optional<uint> ColorScheme::portalValue() const {
    if (!portal_ || !portal_->value())
        return std::nullopt;
    bool ok = false;
    const uint scheme = portal_->value()->toUInt(&ok);
    return ok ? std::optional(scheme) : std::nullopt;
}

// Installed on the application object, the filter sees events for other objects too, hence the
// check of watched. The event is passed on, not consumed.
bool ColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void ColorScheme::update() {
    bool dark = paletteIsDark();
    const auto portal = portalValue();
    if (override_)
        dark = *override_;
    else if (portal && *portal == 1)
        dark = true;
    else if (portal && *portal == 2)
        dark = false;
    if (dark == dark_)
        return;
    dark_ = dark;
    Q_EMIT darkChanged();
}

bool ColorScheme::paletteIsDark() {
    // Without a GUI application there is no palette to compare, and the answer is light.
    if (!qGuiApp)
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace sorvane
