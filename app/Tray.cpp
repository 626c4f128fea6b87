#include "Tray.h"

#include "TrayPlacement.h"
#include "WindowReturn.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

namespace sorvane {

namespace {

// A click on the icon this soon after the panel closed is the click that closed it.
constexpr qint64 reopenDelayMs = 300;

} // namespace

Tray::Tray(QQmlEngine& engine, WindowReturn& main, QObject& model, QObject& updater)
    : engine_(engine)
    , main_(main)
    , model_(model)
    , updater_(updater) {
    connect(menu_.addAction(QStringLiteral("Open Sorvane")), &QAction::triggered, this,
            &Tray::showMainWindow);
    connect(menu_.addAction(QStringLiteral("Quit Sorvane")), &QAction::triggered, this,
            &QCoreApplication::quit, Qt::QueuedConnection);
    icon_.setIcon(QGuiApplication::windowIcon());
    icon_.setToolTip(QStringLiteral("Sorvane"));
    // The icon does not take ownership of the menu; menu_ is declared before icon_, so it is
    // destroyed after it.
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger)
                    togglePanel();
            });
    icon_.show();
}

Tray::~Tray() {
    delete panel_.data();
}

void Tray::showMainWindow() {
    main_.bringBack();
}

void Tray::showUpdateDialog() {
    showMainWindow();
    QMetaObject::invokeMethod(&main_.window(), "showUpdateDialog");
}

void Tray::togglePanel() {
    if (panel_) {
        panel_->close();
        return;
    }
    // With the limit at 300, a click 120 ms after the panel hid is dropped and one at 300 ms opens
    // a new panel. closed_ is invalid until a panel has hidden once, so the very first click
    // passes.
    if (closed_.isValid() && closed_.elapsed() < reopenDelayMs)
        return;
    openPanel();
}

void Tray::openPanel() {
    QQmlComponent component(&engine_,
                            QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/App/TrayPanel.qml")));
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(&model_)},
         {QStringLiteral("updater"), QVariant::fromValue(&updater_)}});
    auto* panel = qobject_cast<QWindow*>(made);
    if (!panel) {
        delete made;
        return;
    }
    panel_ = panel;
    connect(panel, &QWindow::visibleChanged, this, [this, panel](bool visible) {
        if (visible)
            return;
        if (panel->property("lostFocus").toBool())
            closed_.start();
        panel->deleteLater();
    });
    // Signals the panel declares in QML, hence by name.
    connect(panel, SIGNAL(openWindowRequested()), this, SLOT(showMainWindow()));
    connect(panel, SIGNAL(updateCheckRequested()), this, SLOT(showUpdateDialog()));

    // On X the panel hangs from the icon. A Wayland client cannot place a window of its own
    // on the screen, and the tray's icon lies on the tray host's surface, not ours, so there
    // is nothing to anchor a popup to (and a popup's grab needs an input event of ours, where
    // the host's call comes over D-Bus): the panel is a window of its own, of a fixed size,
    // and the compositor places it (sway floats it in the middle of the screen) and gives it
    // the focus, whose loss closes it as on X.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const QRect icon = icon_.geometry();
        const QPoint pointer = QCursor::pos();
        QScreen* screen = QGuiApplication::screenAt(icon.isEmpty() ? pointer : icon.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            panel->setScreen(screen);
            panel->setPosition(
                trayPanelPosition(icon, pointer, panel->size(), screen->availableGeometry()));
        }
    }
    panel->show();
    panel->raise();
    panel->requestActivate();
}

} // namespace sorvane
