#include "BackgroundWatch.h"

#include "Autostart.h"

#include <algorithm>
#include <chrono>

namespace sorvane {

namespace {

// The timer is armed for an hour at most, so that a suspended machine or a changed clock
// is noticed within the hour.
constexpr std::chrono::milliseconds longestWait = std::chrono::hours(1);

} // namespace

BackgroundWatch::BackgroundWatch(CleanerModel& model, DesktopNotifications& notifications,
                                 QString program, QObject* parent)
    : QObject(parent)
    , model_(model)
    , notifications_(notifications)
    , program_(std::move(program))
    , clock_([] { return std::chrono::system_clock::now(); }) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BackgroundWatch::due);
    connect(&notifications_, &DesktopNotifications::reviewRequested, this,
            &BackgroundWatch::reviewRequested);
    connect(model_.scanSession(), &ScanSession::completedScansChanged, this,
            &BackgroundWatch::scanned);
    WatchSettings* settings = model_.watch();
    connect(settings, &WatchSettings::scheduleChanged, this, &BackgroundWatch::plan);
    // The entry is what the session reads: the setting starts as it finds it.
    settings->setStartAtLogin(Autostart::isEnabled());
    connect(settings, &WatchSettings::startAtLoginChanged, this,
            &BackgroundWatch::followStartAtLogin);
}

void BackgroundWatch::start(bool scanNow) {
    watching_ = true;
    // Started at login: a quiet scan at once however recent the last look, unless the user
    // turned the watch off; the schedule counts from it.
    if (scanNow && model_.watch()->scans()) {
        scanQuietly();
        return;
    }
    // Opened by the user, the window scans itself: the watch's first quiet scan comes a
    // schedule's length later, never beside that one.
    if (!model_.watch()->lastWatchScan())
        model_.watch()->setLastWatchScan(clock_());
    plan();
}

std::optional<Date> BackgroundWatch::nextScan() const {
    return model_.watch()->nextScan(model_.watch()->lastWatchScan(), clock_());
}

void BackgroundWatch::plan() {
    timer_.stop();
    if (!watching_)
        return;
    const std::optional<Date> next = nextScan();
    if (!next)
        return;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - clock_());
    timer_.start(std::clamp(wait, std::chrono::milliseconds(0), longestWait));
}

void BackgroundWatch::due() {
    const std::optional<Date> next = nextScan();
    if (next && *next <= clock_()) {
        scanQuietly();
        return;
    }
    plan();
}

void BackgroundWatch::scanQuietly() {
    const bool busy = model_.scanSession()->isScanning() || model_.cleanSession()->isCleaning();
    if (!busy && model_.scanSession()->scanQuietly()) {
        quietScanRunning_ = true;
        model_.watch()->setLastWatchScan(clock_());
        return; // planned again once it has finished
    }
    plan();
}

void BackgroundWatch::scanned() {
    const bool quiet = std::exchange(quietScanRunning_, false);
    // Any scan is a look at the disk: the next quiet one is a schedule's length after it.
    model_.watch()->setLastWatchScan(clock_());
    const ScanSession& scan = *model_.scanSession();
    if (scan.report()) {
        const FindingList& all = model_.allFindings();
        const std::optional<int> days = model_.preferences()->unusedDays();
        WatchSettings::Look found{days ? model_.matchingBytes(all) : model_.totalBytes(all), days,
                                  model_.totalBytes(all), scan.report()->volumeFreeBytes,
                                  scan.report()->volumeTotalBytes};
        // Every scan updates what the watch knows; only its own says so: whoever scanned in
        // the window has seen the figures there.
        const std::optional<WatchSettings::Notice> notice = model_.watch()->look(found);
        if (notice && quiet)
            notifications_.notify(notice->summary, notice->body);
        Q_EMIT looked(notice && quiet);
    }
    plan();
}

void BackgroundWatch::followStartAtLogin() {
    const std::optional<QString> error =
        model_.watch()->startAtLogin() ? Autostart::enable(program_) : Autostart::disable();
    startAtLoginError_ = error.value_or(QString());
}

} // namespace sorvane
