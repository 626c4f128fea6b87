#pragma once

// Where the tray icon's panel opens, and where the main window comes back.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace sorvane {

// The top-left corner of a panel of `size` on a screen whose free area is `screen`, where
// the window system lets a client place its windows (X; under Wayland the compositor
// does): hanging from the tray icon (`icon`), centred on it, below it when the icon is in
// the screen's upper half and above it otherwise; at `pointer` when the tray does not say
// where its icon is (an empty `icon`, as on most Linux trays); in every case moved back
// inside the screen as far as the panel fits.
QPoint trayPanelPosition(const QRect& icon, const QPoint& pointer, const QSize& size,
                         const QRect& screen);

// The frame of a window shown again after it was closed: where it was (`last`, its frame
// with the title bar), moved back inside `screen` as far as it fits, the top edge first, so
// that its title bar can always be reached.
QRect reopenedFrame(const QRect& last, const QRect& screen);

} // namespace sorvane
