#include "TrayPlacement.h"

#include <algorithm>

namespace sorvane {

namespace {

// The space between the icon (or the pointer) and the panel.
constexpr int gap = 4;

// `at` moved so that [at, at + length) lies in [low, high), or at `low` when it cannot.
int clampInto(int at, int length, int low, int high) {
    return std::max(low, std::min(at, high - length));
}

} // namespace

QPoint trayPanelPosition(const QRect& icon, const QPoint& pointer, const QSize& size,
                         const QRect& screen) {
    // A point is an anchor of no size: x/y are where it is, the far edges too.
    const QRect anchor = icon.isEmpty() ? QRect(pointer, QSize(0, 0)) : icon;
    const int centreX = anchor.x() + anchor.width() / 2;
    const bool upperHalf = 2 * (anchor.y() - screen.y()) + anchor.height() < screen.height();
    const QPoint at(centreX - size.width() / 2, upperHalf ? anchor.y() + anchor.height() + gap
                                                          : anchor.y() - gap - size.height());
    return QPoint(clampInto(at.x(), size.width(), screen.x(), screen.x() + screen.width()),
                  clampInto(at.y(), size.height(), screen.y(), screen.y() + screen.height()));
}

QRect reopenedFrame(const QRect& last, const QRect& screen) {
    return QRect(
        QPoint(clampInto(last.x(), last.width(), screen.x(), screen.x() + screen.width()),
               clampInto(last.y(), last.height(), screen.y(), screen.y() + screen.height())),
        last.size());
}

} // namespace sorvane
