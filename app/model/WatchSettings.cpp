/*
 * Keeps the watch's choices and its memory in a settings file and decides from them when to scan
 * and when to notify. The choices are read once, brought into range and held in members; their
 * setters write the file first and signal only a real change. The last scan and the two crossings
 * have no member and are read from the file at each call, so they outlast a restart. look()
 * compares new figures with the choices and the stored crossings, then stores the new crossings.
 */
#include "WatchSettings.h"

#include "model/TextFormat.h"

#include "SettingsPlaces.h"

#include <QSettings>

#include <algorithm>
#include <chrono>

namespace sorvane {

namespace {

const char* const scheduleKey = "watch/schedule";
const char* const unusedBytesKey = "watch/notifyUnusedBytes";
const char* const freePercentKey = "watch/notifyFreePercent";
const char* const startAtLoginKey = "watch/startAtLogin";
const char* const lastScanKey = "watch/lastScan";
const char* const unusedAboveKey = "watch/unusedAbove";
const char* const spaceLowKey = "watch/spaceLow";

// The match is exact, so a missing key, which reads as an empty string, gives "daily" too.
QString knownSchedule(const QString& schedule) {
    return schedule == QLatin1String("off") || schedule == QLatin1String("weekly")
               ? schedule
               : QStringLiteral("daily");
}

} // namespace

WatchSettings::WatchSettings(const QString& settingsFile, QObject* parent)
    : QObject(parent)
    , settings_(openSettings(settingsFile)) {
    schedule_ = knownSchedule(settings_->value(scheduleKey).toString());
    bool isNumber = false;
    // A missing or unreadable value leaves isNumber false and the member's default in place. A
    // number out of range is pulled in: a stored percent of 80 becomes 50.
    const qlonglong bytes = settings_->value(unusedBytesKey).toLongLong(&isNumber);
    if (isNumber)
        notifyUnusedBytes_ = std::max<std::int64_t>(bytes, smallestUnusedBytes);
    const int percent = settings_->value(freePercentKey).toInt(&isNumber);
    if (isNumber)
        notifyFreePercent_ = std::clamp(percent, 1, largestFreePercent);
    startAtLogin_ = settings_->value(startAtLoginKey, false).toBool();
}

// Defined here because the header only declares QSettings, and unique_ptr needs the full type to
// delete it.
WatchSettings::~WatchSettings() = default;

void WatchSettings::setSchedule(const QString& schedule) {
    const QString known = knownSchedule(schedule);
    // Written even when the member stays the same: a file holding an unknown word was read as
    // "daily", and choosing "daily" must still replace that word.
    settings_->setValue(scheduleKey, known);
    if (known == schedule_)
        return;
    schedule_ = known;
    Q_EMIT scheduleChanged();
}

void WatchSettings::setNotifyUnusedBytes(std::int64_t bytes) {
    bytes = std::max<std::int64_t>(bytes, smallestUnusedBytes);
    settings_->setValue(unusedBytesKey, static_cast<qlonglong>(bytes));
    if (bytes == notifyUnusedBytes_)
        return;
    notifyUnusedBytes_ = bytes;
    Q_EMIT notifyUnusedBytesChanged();
}

void WatchSettings::setNotifyFreePercent(int percent) {
    percent = std::clamp(percent, 1, largestFreePercent);
    settings_->setValue(freePercentKey, percent);
    if (percent == notifyFreePercent_)
        return;
    notifyFreePercent_ = percent;
    Q_EMIT notifyFreePercentChanged();
}

void WatchSettings::setStartAtLogin(bool start) {
    settings_->setValue(startAtLoginKey, start);
    if (start == startAtLogin_)
        return;
    startAtLogin_ = start;
    Q_EMIT startAtLoginChanged();
}

void WatchSettings::setHasTray(bool hasTray) {
    if (hasTray == hasTray_)
        return;
    hasTray_ = hasTray;
    Q_EMIT hasTrayChanged();
}

std::optional<Date> WatchSettings::nextScan(std::optional<Date> last, Date now) const {
    if (!scans())
        return std::nullopt;
    if (!last)
        return now;
    // The result may lie before now when the last scan is long past; it is not moved up to now.
    const auto every = std::chrono::hours(schedule_ == QLatin1String("weekly") ? 24 * 7 : 24);
    return *last + every;
}

std::optional<Date> WatchSettings::lastWatchScan() const {
    const QDateTime when = settings_->value(lastScanKey).toDateTime();
    if (!when.isValid())
        return std::nullopt;
    return Date(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

void WatchSettings::setLastWatchScan(Date when) {
    // Stored in UTC to the millisecond, so a change of time zone does not shift it; finer parts of
    // the time are dropped.
    settings_->setValue(
        lastScanKey,
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count(),
            Qt::UTC));
}

bool WatchSettings::unusedAbove() const {
    return settings_->value(unusedAboveKey, false).toBool();
}

bool WatchSettings::spaceLow() const {
    return settings_->value(spaceLowKey, false).toBool();
}

std::optional<WatchSettings::Notice> WatchSettings::look(const Look& found) {
    const bool above = found.unusedBytes >= notifyUnusedBytes_;
    // A volume that gave no figures is no low one.
    const bool low =
        found.totalBytes > 0 &&
        found.freeBytes * 100 < static_cast<std::int64_t>(notifyFreePercent_) * found.totalBytes;
    // Both compare with the previous look, so they must be worked out before setCrossings()
    // overwrites it. Storing comes before the early return because a line no longer crossed has to
    // be recorded as well, or its next crossing would go unsaid.
    const bool newlyAbove = above && !unusedAbove();
    const bool newlyLow = low && !spaceLow();
    setCrossings(above, low);
    if (!newlyAbove && !newlyLow)
        return std::nullopt;
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    const QString unused = text(formatBytes(found.unusedBytes));
    const QString age = found.unusedDays
                            ? text(thresholdLabel(static_cast<std::int64_t>(*found.unusedDays)))
                            : QString();
    const QString tail = QStringLiteral(" Review it in Sorvane; nothing is removed until you "
                                        "choose.");
    // When both lines are crossed at once only the low space is told; the other crossing is
    // already stored and gets no notice of its own until it has fallen back and risen again.
    if (newlyLow) {
        // newlyLow implies a total above 0, so the division is defined. It rounds down: 99 free of
        // 1000 shows as 9%.
        const auto percent = static_cast<int>(found.freeBytes * 100 / found.totalBytes);
        return Notice{QStringLiteral("Only %1% of your disk is free").arg(percent),
                      QStringLiteral("Developer tools take ") +
                          text(formatBytes(found.cleanableBytes)) +
                          QStringLiteral(" that can be cleaned.") + tail};
    }
    if (!found.unusedDays)
        return Notice{unused + QStringLiteral(" can be cleaned"),
                      QStringLiteral("Developer tools take ") + unused +
                          QStringLiteral(" that can be cleaned.") + tail};
    return Notice{unused + QStringLiteral(" unused for ") + age + QStringLiteral("+"),
                  QStringLiteral("Developer tools keep ") + unused +
                      QStringLiteral(" you haven\u2019t touched in ") + age + QStringLiteral(".") +
                      tail};
}

void WatchSettings::setCrossings(bool unusedAbove, bool spaceLow) {
    settings_->setValue(unusedAboveKey, unusedAbove);
    settings_->setValue(spaceLowKey, spaceLow);
}

} // namespace sorvane
