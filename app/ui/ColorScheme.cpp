#include "ColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace sorvane {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's Read wraps the value in one variant more than ReadOne does.
std::optional<uint> schemeValue(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional(scheme) : std::nullopt;
}

} // namespace

ColorScheme::ColorScheme(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent)
    , bus_(bus)
    , service_(service) {
    const QByteArray forced = qgetenv("SORVANE_COLOR_SCHEME");
    if (forced == "dark" || forced == "light")
        override_ = forced == "dark";
    if (qApp)
        qApp->installEventFilter(this);
    if (!override_ && bus_.isConnected()) {
        // The slot's argument type is looked up by name: it must be registered first.
        qRegisterMetaType<QDBusVariant>();
        bus_.connect(service_, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                     this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    }
    dark_ = override_ ? *override_ : paletteIsDark();
}

ColorScheme* ColorScheme::instance() {
    static ColorScheme* scheme = new ColorScheme(
        QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Desktop"), qApp);
    return scheme;
}

ColorScheme* ColorScheme::create(QQmlEngine*, QJSEngine*) {
    ColorScheme* scheme = instance();
    QQmlEngine::setObjectOwnership(scheme, QQmlEngine::CppOwnership);
    return scheme;
}

QString ColorScheme::source() const {
    if (override_)
        return QStringLiteral("override");
    if (portalValue_ && (*portalValue_ == 1 || *portalValue_ == 2))
        return QStringLiteral("portal");
    return QStringLiteral("palette");
}

void ColorScheme::setOverride(std::optional<bool> dark) {
    override_ = dark;
    update();
}

void ColorScheme::readPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearance << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    setPortalValue(schemeValue(reply.arguments().constFirst()));
            });
}

void ColorScheme::portalSettingChanged(const QString& group, const QString& key,
                                       const QDBusVariant& value) {
    if (group == appearance && key == colorSchemeKey)
        setPortalValue(schemeValue(value.variant()));
}

void ColorScheme::setPortalValue(std::optional<uint> value) {
    portalValue_ = value;
    update();
}

bool ColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void ColorScheme::update() {
    bool dark = paletteIsDark();
    if (override_)
        dark = *override_;
    else if (portalValue_ && *portalValue_ == 1)
        dark = true;
    else if (portalValue_ && *portalValue_ == 2)
        dark = false;
    if (dark == dark_)
        return;
    dark_ = dark;
    Q_EMIT darkChanged();
}

bool ColorScheme::paletteIsDark() {
    if (!qGuiApp)
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace sorvane
