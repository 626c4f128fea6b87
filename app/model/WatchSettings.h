#pragma once

#include "platform/Date.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QSettings;

namespace sorvane {

// How the background watch keeps an eye on the disk, as the user set it, and what it
// remembers between runs: how often it scans (off, daily, weekly), when a notification
// is worth it (the space unused for the chosen age passing a size, the home volume's free
// space falling below a share), whether the app starts at login, when the watch last
// scanned and which lines it last said were crossed. Kept in the settings file.
class WatchSettings : public QObject {
    Q_OBJECT
    // "off", "daily" or "weekly".
    Q_PROPERTY(QString schedule READ schedule WRITE setSchedule NOTIFY scheduleChanged)
    // Whether the watch scans at all, and so whether its notification lines matter.
    Q_PROPERTY(bool scans READ scans NOTIFY scheduleChanged)
    Q_PROPERTY(double notifyUnusedBytes READ qmlNotifyUnusedBytes WRITE setQmlNotifyUnusedBytes
                   NOTIFY notifyUnusedBytesChanged)
    Q_PROPERTY(int notifyFreePercent READ notifyFreePercent WRITE setNotifyFreePercent NOTIFY
                   notifyFreePercentChanged)
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
    // Whether the desktop has a tray for the watch's icon (without one the watch runs with no
    // icon at all); not kept.
    Q_PROPERTY(bool hasTray READ hasTray NOTIFY hasTrayChanged)

public:
    static constexpr std::int64_t defaultUnusedBytes = 5'000'000'000;
    static constexpr std::int64_t smallestUnusedBytes = 1'000'000'000;
    static constexpr int defaultFreePercent = 10;
    static constexpr int largestFreePercent = 50;

    // `settingsFile` as for Preferences: empty for the user's settings.
    explicit WatchSettings(const QString& settingsFile = {}, QObject* parent = nullptr);
    ~WatchSettings() override;

    WatchSettings(const WatchSettings&) = delete;
    WatchSettings& operator=(const WatchSettings&) = delete;

    const QString& schedule() const { return schedule_; }
    bool scans() const { return schedule_ != QLatin1String("off"); }
    // An unknown value is "daily".
    void setSchedule(const QString& schedule);
    std::int64_t notifyUnusedBytes() const { return notifyUnusedBytes_; }
    // Kept at 1 GB or more.
    void setNotifyUnusedBytes(std::int64_t bytes);
    int notifyFreePercent() const { return notifyFreePercent_; }
    // Kept within 1…50.
    void setNotifyFreePercent(int percent);
    bool startAtLogin() const { return startAtLogin_; }
    void setStartAtLogin(bool start);
    bool hasTray() const { return hasTray_; }
    void setHasTray(bool hasTray);

    // When the watch should scan next after one at `last` (none yet: now; a time gone by
    // means at once); nothing while it is off.
    std::optional<Date> nextScan(std::optional<Date> last, Date now) const;

    // What one look at the disk found: what is unused for `unusedDays` (any age: what can be
    // cleaned at all), what can be cleaned, and the home volume.
    struct Look {
        std::int64_t unusedBytes = 0;
        std::optional<int> unusedDays;
        std::int64_t cleanableBytes = 0;
        std::int64_t freeBytes = 0;
        std::int64_t totalBytes = 0;
    };
    struct Notice {
        QString summary;
        QString body;
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    // The notification a look calls for: one when the unused space has come above its
    // line or the free space below its line since the last look, nothing otherwise (one
    // notification a crossing, not one a scan). Remembers what it found.
    std::optional<Notice> look(const Look& found);

    // The watch's memory.
    std::optional<Date> lastWatchScan() const;
    void setLastWatchScan(Date when);
    // Whether the last look found the unused space above its line, and the free space
    // below its line: a notification comes only when one of them turns true.
    bool unusedAbove() const;
    bool spaceLow() const;
    void setCrossings(bool unusedAbove, bool spaceLow);

Q_SIGNALS:
    void scheduleChanged();
    void notifyUnusedBytesChanged();
    void notifyFreePercentChanged();
    void startAtLoginChanged();
    void hasTrayChanged();

private:
    double qmlNotifyUnusedBytes() const { return double(notifyUnusedBytes_); }
    void setQmlNotifyUnusedBytes(double bytes) {
        setNotifyUnusedBytes(static_cast<std::int64_t>(bytes));
    }

    std::unique_ptr<QSettings> settings_;
    QString schedule_ = QStringLiteral("daily");
    std::int64_t notifyUnusedBytes_ = defaultUnusedBytes;
    int notifyFreePercent_ = defaultFreePercent;
    bool startAtLogin_ = false;
    bool hasTray_ = false;
};

} // namespace sorvane
