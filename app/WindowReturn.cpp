/*
 * Records the window's frame each time it hides, and restores that frame, fitted to the screen's
 * free area, before showing the window again.
 */
#include "WindowReturn.h"

#include "TrayPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace sorvane {

WindowReturn::WindowReturn(QWindow& window)
    : QObject(&window)
    , window_(window) {
    window.installEventFilter(this);
}

void WindowReturn::bringBack() {
    // A visible window keeps its place, and one that was never hidden has no frame to return to.
    if (!window_.isVisible() && frame_) {
        const QScreen* screen = window_.screen();
        const QRect frame = screen ? reopenedFrame(*frame_, screen->availableGeometry()) : *frame_;
        // A position set by the program is one the window manager keeps.
        window_.setFramePosition(frame.topLeft());
    }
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
