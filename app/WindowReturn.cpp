#include "WindowReturn.h"

#include "TrayPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace sorvane {

WindowReturn::WindowReturn(QWindow& window)
    : QObject(&window)
    , window_(window) {
    window.installEventFilter(this);
}

void WindowReturn::bringBack(const QString& activationToken) {
    if (!window_.isVisible() && frame_) {
        const QScreen* screen = window_.screen();
        const QRect frame = screen ? reopenedFrame(*frame_, screen->availableGeometry()) : *frame_;
        // A position set by the program is one the window manager keeps.
        window_.setFramePosition(frame.topLeft());
    }
    // Qt's Wayland platform activates a window with the token in XDG_ACTIVATION_TOKEN,
    // and takes it out of the environment as it does.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window_.show();
    window_.raise();
    window_.requestActivate();
}

bool WindowReturn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Hide)
        frame_ = window_.frameGeometry();
    return QObject::eventFilter(watched, event);
}

} // namespace sorvane
