#pragma once

// The tray icon: a click opens or closes the panel beside it, its menu opens the main
// window or quits. Made only where the desktop has a tray.

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QQmlEngine;
class QWindow;

namespace sorvane {

class WindowReturn;

class Tray : public QObject {
    Q_OBJECT

public:
    // `model` and `updater` are handed to each panel; `main` brings back the main window.
    Tray(QQmlEngine& engine, WindowReturn& main, QObject& model, QObject& updater);
    ~Tray() override;

public Q_SLOTS:
    // Shows, raises and focuses the main window, also after it was closed.
    void showMainWindow();
    // The same, with the update check's dialog open over it.
    void showUpdateDialog();

private:
    void togglePanel();
    void openPanel();

    QQmlEngine& engine_;
    WindowReturn& main_;
    QObject& model_;
    QObject& updater_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QPointer<QWindow> panel_;
    // Since the panel last closed for want of focus: a click on the icon closes the panel
    // (it loses focus) before the click arrives, and that click must not open it again. A
    // panel closed by Escape or by the icon opens again at the next click.
    QElapsedTimer closed_;
};

} // namespace sorvane
