#pragma once

// Keeps an eye on the disk from the tray: a quiet scan (lowest processor and disk priority)
// after login and then as often as the user chose, and a desktop notification when the
// space unused for the chosen age has come above the user's size, or the home volume's
// free space below the user's share, since the last look; nothing otherwise. Its Review
// action asks for the window. Also keeps the autostart entry as "Start at login" says.

#include "CleanerModel.h"
#include "DesktopNotifications.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace sorvane {

class BackgroundWatch : public QObject {
    Q_OBJECT

public:
    // `program` is what the autostart entry starts. Both objects must outlive the watch.
    BackgroundWatch(CleanerModel& model, DesktopNotifications& notifications, QString program,
                    QObject* parent = nullptr);

    // Starts watching; with `scanNow` (started at login) it scans at once whenever the last
    // scan was, unless the watch is off, else when the schedule says.
    void start(bool scanNow);

    // Scans quietly when one is due and nothing else runs; the timer calls it, and so may
    // whoever knows the clock has moved on.
    void due();

    // For tests: the clock the schedule reads.
    void setClock(std::function<Date()> clock) { clock_ = std::move(clock); }
    // When the next quiet scan is due; nothing while the watch is off.
    std::optional<Date> nextScan() const;
    // Why the autostart entry could not follow "Start at login", or "".
    const QString& startAtLoginError() const { return startAtLoginError_; }

Q_SIGNALS:
    // The user chose Review on a notification: the window should show the overview.
    void reviewRequested();
    // A look at a finished scan is done: `notified` when it called for a notification.
    void looked(bool notified);

private:
    void plan();
    // A quiet scan now, unless a scan or a clean runs; planned again when it cannot start.
    void scanQuietly();
    void scanned();
    void followStartAtLogin();

    CleanerModel& model_;
    DesktopNotifications& notifications_;
    QString program_;
    std::function<Date()> clock_;
    QTimer timer_;
    bool watching_ = false;
    bool quietScanRunning_ = false;
    QString startAtLoginError_;
};

} // namespace sorvane
