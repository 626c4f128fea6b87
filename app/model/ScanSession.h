#pragma once

#include "model/Findings.h"
#include "model/ScanReport.h"
#include "scan/Scanner.h"
#include "scan/SizeResult.h"
#include "tools/ToolRunning.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace sorvane {

class Preferences;

// Where scans look and how they run. Every field left empty takes the platform's default,
// so a default-made value is what the application uses; tests point each at a temporary
// place.
struct ScanSessionOptions {
    // Runs one scan on a background thread; the default runs the real Scanner.
    using ScanFunction = std::function<ScanReport(const ScanOptions&, ToolRunning&,
                                                  const Scanner::Progress&, std::stop_token)>;

    std::string home;               // default: the user's home folder
    std::filesystem::path scanFile; // default: ScanStore::defaultURL()
    // What scans and cleans leave alone; default: Exclusions::defaultFile(home).
    std::filesystem::path exclusionsFile;
    ToolRunning* runner = nullptr; // default: ToolRunner::shared()
    std::function<bool(const std::string& home)> fullDiskAccessProbe; // default: Probes
    ScanFunction scanFunction;
};

// The report and how it comes: scanning on a background thread, saving each new report,
// the scan's progress and warnings, and Full Disk Access. Lives on the main thread; the
// scan's callbacks come back to it as queued calls.
class ScanSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QDateTime scannedAt READ qmlScannedAt NOTIFY reportChanged)
    Q_PROPERTY(double volumeTotalBytes READ qmlVolumeTotalBytes NOTIFY reportChanged)
    Q_PROPERTY(double volumeFreeBytes READ qmlVolumeFreeBytes NOTIFY reportChanged)
    Q_PROPERTY(int findingCount READ findingCount NOTIFY reportChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    // How many scans have handed in their report since the session was made.
    Q_PROPERTY(int completedScans READ completedScans NOTIFY completedScansChanged)
    Q_PROPERTY(QVariant progress READ qmlProgress NOTIFY progressChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    // No access, not skipped for the session, and no report yet.
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY needsPermissionChanged)
    Q_PROPERTY(QString saveWarning READ saveWarning NOTIFY saveWarningChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY warningsChanged)
    // How many items the exclusions kept out of the report.
    Q_PROPERTY(int excludedCount READ excludedCount NOTIFY reportChanged)

public:
    static constexpr std::int64_t minimumBytes = 10'485'760; // findings below 10 MiB are left out

    // `preferences` tells whether the user skipped the permission screen; it must outlive
    // the session.
    explicit ScanSession(ScanSessionOptions options, const Preferences& preferences,
                         QObject* parent = nullptr);
    // Stops a running scan and waits for it: a stopped scan's partial report is never saved.
    ~ScanSession() override;

    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    const std::string& home() const { return options_.home; }
    const std::filesystem::path& scanFile() const { return options_.scanFile; }
    const std::filesystem::path& exclusionsFile() const { return options_.exclusionsFile; }
    int excludedCount() const { return report_ ? static_cast<int>(report_->excludedCount) : 0; }
    ToolRunning& runner() const { return *options_.runner; }

    const std::optional<ScanReport>& report() const { return report_; }
    bool hasReport() const { return report_.has_value(); }
    // How the report's findings nest, for totals that count nested findings once. Worked
    // out on the scan thread for a new report, so its arrival does not wait for it.
    const ExclusiveBytesIndex& reportIndex() const;
    int findingCount() const { return report_ ? static_cast<int>(report_->findings.size()) : 0; }
    bool isScanning() const { return isScanning_; }
    int completedScans() const { return completedScans_; }
    const std::optional<ScanProgress>& progress() const { return progress_; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    bool needsPermission() const;
    const QString& saveWarning() const { return saveWarning_; } // empty for none
    const QStringList& warnings() const { return warnings_; }

    // Starts a scan unless one runs; the report arrives later on this thread.
    Q_INVOKABLE void scan();
    // The same at the lowest processor and disk priority, for a scan nobody waits for;
    // false when one runs already.
    bool scanQuietly();
    // Asks the probe again; access newly granted starts a scan.
    Q_INVOKABLE void refreshFullDiskAccess();
    // Measures the report's Trash finding again, alone, on a thread of its own, and puts
    // what the Trash holds now in the report (leaving the finding out below minimumBytes,
    // as a scan does): a put back, or the Trash emptied elsewhere, shows at once rather
    // than with the next scan. Also done by itself when the Trash changes, but not while
    // a scan runs (its report will tell) or while the report is held.
    Q_INVOKABLE void measureTrash();
    // While the app's own clean runs the report stays as it is: a scan follows the clean.
    void holdReport(bool held);
    // The volume holding the home folder as it is now, not as the last scan saw it:
    // {total, free} in bytes, both 0 when it cannot be read.
    Q_INVOKABLE QVariantMap homeVolumeCapacity() const;

Q_SIGNALS:
    // A scan started (isScanning is already true).
    void scanStarted();
    // Around the replacement of the report by a different one, before reportChanged():
    // whatever points into the old report lets go of it at the first and follows the new
    // one at the second, so that whoever watches the properties (QML bindings hear first)
    // finds it up to date.
    void reportAboutToChange();
    void reportReplaced();
    void reportChanged();
    void isScanningChanged();
    void completedScansChanged();
    void progressChanged();
    void hasFullDiskAccessChanged();
    void needsPermissionChanged();
    void saveWarningChanged();
    void warningsChanged();

private:
    QDateTime qmlScannedAt() const;
    double qmlVolumeTotalBytes() const;
    double qmlVolumeFreeBytes() const;
    QVariant qmlProgress() const;

    bool startScan(bool quietly);
    void installReport(ScanReport report, std::optional<ExclusiveBytesIndex> index,
                       std::optional<std::string> saveFailure);
    void setIsScanning(bool scanning);
    void setProgress(const ScanProgress& progress);
    void setSaveWarning(const QString& warning);
    void updateWarnings();
    void updateNeedsPermission();
    void watchTrash();
    void takeTrash(const std::string& path, const SizeResult& measured, std::int64_t freeBytes);

    // Runs `work` on this object's thread later; dropped if the session is gone by then.
    template <class Work> void post(Work&& work);

    ScanSessionOptions options_;
    const Preferences& preferences_;
    std::optional<ScanReport> report_;
    mutable std::optional<ExclusiveBytesIndex> reportIndex_;
    bool isScanning_ = false;
    int completedScans_ = 0;
    std::optional<ScanProgress> progress_;
    bool hasFullDiskAccess_ = false;
    bool lastNeedsPermission_ = false;
    QString saveWarning_;
    QStringList warnings_;
    QFileSystemWatcher trashWatcher_;
    QTimer trashSettle_;
    bool reportHeld_ = false;
    bool measuringTrash_ = false;
    bool measureTrashAgain_ = false;

    // Last, so that they are joined before anything they use goes.
    std::jthread scanThread_;
    std::jthread trashThread_;
};

} // namespace sorvane
