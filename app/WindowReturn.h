#pragma once

// Brings the main window back after it was closed to the tray: where it was, on the screen.
// Left alone, a window manager places a window mapped again as if it were new, often with
// its foot off the screen.

#include <QObject>
#include <QRect>

#include <optional>

class QWindow;

namespace sorvane {

class WindowReturn : public QObject {
    Q_OBJECT

public:
    // Watches `window`, whose child it becomes.
    explicit WindowReturn(QWindow& window);

    QWindow& window() const { return window_; }
    // Shows, raises and focuses the window; one closed before comes back where it was, moved
    // onto its screen's free area as far as it fits. Under Wayland the compositor lets it
    // take the focus with `activationToken`, one a launch was given (xdg-activation).
    void bringBack(const QString& activationToken = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& window_;
    std::optional<QRect> frame_; // the frame when it was last hidden
};

} // namespace sorvane
