/*
 * Runs scans and Trash measurements on worker threads and keeps the current report for the
 * interface. Workers never touch the report: they post their results to the session's own thread,
 * where installReport() and takeTrash() swap them in, so the members those use need no lock. Each
 * swap is framed by reportAboutToChange() before and reportReplaced(), then reportChanged() after.
 * isScanning_ and measuringTrash_ allow one worker of each kind at a time and are cleared only
 * when its result arrives. The report's index is built with a scan, or on demand once it has been
 * dropped.
 */
#include "ScanSession.h"

#include "Preferences.h"
#include "SettingsPlaces.h"

#include "model/ScanStore.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "scan/Catalog.h"
#include "scan/DiskUsage.h"
#include "scan/Probes.h"
#include "tools/ToolRunner.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <memory>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QDateTime dateTime(Date date) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // Made in UTC from the time since the epoch; anything finer than a millisecond is cut off.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

template <class Work> void ScanSession::post(Work&& work) {
    // Queued on this object: Qt drops the call if the session is destroyed first.
    QMetaObject::invokeMethod(this, std::forward<Work>(work), Qt::QueuedConnection);
}

ScanSession::ScanSession(ScanSessionOptions options, const Preferences& preferences,
                         QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , preferences_(preferences) {
    // Fills in whatever the caller left out. The home folder comes first, because the default
    // exclusions file is derived from it.
    if (options_.home.empty())
        options_.home = platform::homeFolder();
    if (options_.scanFile.empty())
        options_.scanFile = ScanStore::defaultURL();
    if (options_.exclusionsFile.empty())
        options_.exclusionsFile = Exclusions::defaultFile(options_.home);
    if (!options_.runner)
        options_.runner = &ToolRunner::shared();
    if (!options_.fullDiskAccessProbe)
        options_.fullDiskAccessProbe = [](const std::string& home) {
            return Probes::hasFullDiskAccess(home);
        };
    if (!options_.scanFunction)
        options_.scanFunction = [](const ScanOptions& scanOptions, ToolRunning& runner,
                                   const Scanner::Progress& progress, std::stop_token stop) {
            return Scanner(scanOptions, runner).scan(progress, std::move(stop));
        };
    // The probe comes before needsPermission(), which reads its result. The first answer is stored
    // without a signal, as the later ones are compared with it.
    hasFullDiskAccess_ = options_.fullDiskAccessProbe(options_.home);
    lastNeedsPermission_ = needsPermission();
    connect(&preferences_, &Preferences::skippedFullDiskAccessChanged, this,
            &ScanSession::updateNeedsPermission);
    // A burst of changes (a put back moves the item, then its info file) is one measure.
    trashSettle_.setSingleShot(true);
    trashSettle_.setInterval(200);
    connect(&trashSettle_, &QTimer::timeout, this, &ScanSession::measureTrash);
    // Places are watched again on each event, since files/ or info/ may have just appeared. Each
    // event also restarts the timer: changes at 0, 150 and 300 ms lead to one measure at about 500
    // ms.
    const auto trashChanged = [this] {
        watchTrash();
        trashSettle_.start();
    };
    connect(&trashWatcher_, &QFileSystemWatcher::directoryChanged, this, trashChanged);
    connect(&trashWatcher_, &QFileSystemWatcher::fileChanged, this, trashChanged);
    watchTrash();
}

// Both workers use this object, so they are stopped and joined here, while its members still
// exist. A thread that was never started is not joinable and is passed over.
ScanSession::~ScanSession() {
    scanThread_.request_stop();
    if (scanThread_.joinable())
        scanThread_.join();
    trashThread_.request_stop();
    if (trashThread_.joinable())
        trashThread_.join();
}

// While held, measureTrash() and takeTrash() leave the report alone. Letting go only clears the
// flag; it starts no measure.
void ScanSession::holdReport(bool held) {
    reportHeld_ = held;
}

// The Trash's files/ and info/, each watched once it is there.
void ScanSession::watchTrash() {
    if (const auto trash = UserFolders::trashOf(options_.home)) {
        const std::filesystem::path folder = *trash;
        watchPlaces(trashWatcher_, {folder, folder / "files", folder / "info"});
    }
}

void ScanSession::measureTrash() {
    // However many requests come during a measure, they leave one flag, and takeTrash() answers it
    // with one more measure.
    if (measuringTrash_) {
        measureTrashAgain_ = true;
        return;
    }
    if (!report_ || isScanning_ || reportHeld_)
        return;
    const auto found = std::find_if(report_->findings.begin(), report_->findings.end(),
                                    [](const Finding& f) { return f.categoryID == "trash"; });
    if (found == report_->findings.end())
        return; // nothing was listed: the next scan lists what comes
    measuringTrash_ = true;
    // The previous worker posts as its last act and takeTrash() has already run, so this join
    // hardly waits.
    if (trashThread_.joinable())
        trashThread_.join();
    // Path and home are copied in, since the report the path comes from may be replaced while the
    // worker runs.
    trashThread_ =
        std::jthread([this, path = found->path, home = options_.home](std::stop_token stop) {
            const SizeResult measured = DiskUsage::measure(path, false, stop);
            if (stop.stop_requested())
                return;
            const std::int64_t free = DiskUsage::volumeCapacity(home).second;
            post([this, path, measured, free] { takeTrash(path, measured, free); });
        });
}

// Puts a finished measure into the report, on the session's thread. measuringTrash_ is cleared
// first, or the repeat below would only set the flag again and return.
void ScanSession::takeTrash(const std::string& path, const SizeResult& measured,
                            std::int64_t freeBytes) {
    measuringTrash_ = false;
    if (std::exchange(measureTrashAgain_, false)) {
        measureTrash(); // it changed again meanwhile
        return;
    }
    // Checked again, as a scan may have started or the report been held while the worker measured.
    if (!report_ || isScanning_ || reportHeld_)
        return;
    // The changes go into a copy, so report_ stays untouched until reportAboutToChange() has been
    // sent, and an update that alters nothing can be dropped.
    ScanReport updated = *report_;
    const auto found =
        std::find_if(updated.findings.begin(), updated.findings.end(), [&path](const Finding& f) {
            // The path must match too: a report installed meanwhile may list another place under
            // this category.
            return f.categoryID == "trash" && f.path == path;
        });
    if (found == updated.findings.end())
        return;
    // The same limit startScan() gives the scanner, so a Trash emptied below it leaves the list.
    if (measured.allocatedBytes < minimumBytes) {
        updated.findings.erase(found);
    } else {
        found->allocatedBytes = measured.allocatedBytes;
        found->exclusiveBytes = measured.exclusiveBytes;
        found->lastActivity = Catalog::undatedCategories().contains(found->categoryID)
                                  ? std::nullopt
                                  : measured.newestModification;
        // Restores largest first after the size changed: with 50, 30 and a Trash going from 20 to
        // 40, the order becomes 50, 40, 30. Equal sizes keep their order.
        std::stable_sort(
            updated.findings.begin(), updated.findings.end(),
            [](const Finding& a, const Finding& b) { return a.allocatedBytes > b.allocatedBytes; });
    }
    updated.volumeFreeBytes = freeBytes;
    // The free space is part of the comparison, so a change in it alone still counts.
    if (updated == *report_)
        return;
    Q_EMIT reportAboutToChange();
    report_ = std::move(updated);
    // The index was made over the old findings. It is dropped before reportReplaced(), so a
    // listener that asks for reportIndex() gets one built over the new ones.
    reportIndex_.reset();
    Q_EMIT reportReplaced();
    Q_EMIT reportChanged();
}

void ScanSession::scan() {
    startScan(false);
}

// The same scan at a lowered thread priority; false means one was already running and nothing was
// started.
bool ScanSession::scanQuietly() {
    return startScan(true);
}

bool ScanSession::startScan(bool quietly) {
    if (isScanning_)
        return false;
    // Set before the thread starts and cleared by installReport(), so a second call in between
    // returns false.
    setIsScanning(true);
    Q_EMIT scanStarted();

    ScanOptions scanOptions(options_.home, ScanOptions::defaultProjectRoots(options_.home),
                            minimumBytes, true, true);
    if (scanThread_.joinable())
        scanThread_.join(); // the last scan has delivered its report already
    scanThread_ = std::jthread([this, scanOptions, quietly](std::stop_token stop) mutable {
        // Its workers and the tools it runs inherit the priority.
        if (quietly)
            platform::lowerThreadPriority();
        // The list as it is when the scan starts.
        scanOptions.exclusions = Exclusions::read(options_.exclusionsFile, options_.home);
        // Called during the scan on a worker thread, so each event is copied and posted rather
        // than set directly.
        const Scanner::Progress progress = [this](const ScanProgress& event) {
            post([this, event] { setProgress(event); });
        };
        ScanReport report = options_.scanFunction(scanOptions, *options_.runner, progress, stop);
        if (stop.stop_requested())
            return; // the application quits: a cut-short scan never replaces the saved one
        // A failed save does not lose the scan: the error travels along as text and becomes a
        // warning beside the installed report.
        std::optional<std::string> saveFailure;
        try {
            ScanStore::save(report, options_.scanFile);
        } catch (const std::exception& error) {
            saveFailure = describeError(error);
        }
        // Moving the report keeps its findings where they are, so the index made over
        // them here still describes them once the report is installed.
        auto finished = std::make_shared<ScanReport>(std::move(report));
        // Built on the worker, which spares the session's thread the work. The shared pointers let
        // the queued call carry report and index without copying the findings.
        auto index = std::make_shared<std::optional<ExclusiveBytesIndex>>(
            std::in_place, std::span<const Finding>(finished->findings));
        post([this, finished, index, saveFailure] {
            installReport(std::move(*finished), std::move(*index), saveFailure);
        });
    });
    return true;
}

void ScanSession::installReport(ScanReport report, std::optional<ExclusiveBytesIndex> index,
                                std::optional<std::string> saveFailure) {
    // An equal report replaces nothing and sends no report signals, so views are left undisturbed;
    // the warnings, the scanning state and the scan count are still brought up to date.
    if (!report_ || !(*report_ == report)) {
        Q_EMIT reportAboutToChange();
        report_ = std::move(report);
        reportIndex_ = std::move(index);
        // An index that does not describe the installed findings is dropped, and reportIndex()
        // builds a new one when asked.
        if (reportIndex_ && !reportIndex_->describes(report_->findings))
            reportIndex_.reset();
        Q_EMIT reportReplaced();
        Q_EMIT reportChanged();
    }
    // Set before updateWarnings(), which reads it. A scan that saved well clears the warning of an
    // earlier one.
    setSaveWarning(saveFailure
                       ? QStringLiteral("This scan could not be saved (") + text(*saveFailure) +
                             QStringLiteral("). The command-line `clean` would use an "
                                            "older scan.")
                       : QString());
    updateWarnings();
    updateNeedsPermission();
    // Cleared before the count goes up, so whoever hears completedScansChanged() can start another
    // scan.
    setIsScanning(false);
    ++completedScans_;
    Q_EMIT completedScansChanged();
}

const ExclusiveBytesIndex& ScanSession::reportIndex() const {
    // Built at the first request after a reset and kept. Without a report it covers no findings,
    // so callers get a valid reference either way.
    if (!reportIndex_)
        reportIndex_.emplace(report_ ? std::span<const Finding>(report_->findings)
                                     : std::span<const Finding>());
    return *reportIndex_;
}

void ScanSession::setIsScanning(bool scanning) {
    if (scanning == isScanning_)
        return;
    isScanning_ = scanning;
    Q_EMIT isScanningChanged();
}

void ScanSession::setProgress(const ScanProgress& progress) {
    if (progress_ == progress)
        return;
    progress_ = progress;
    Q_EMIT progressChanged();
}

void ScanSession::setSaveWarning(const QString& warning) {
    if (warning == saveWarning_)
        return;
    saveWarning_ = warning;
    Q_EMIT saveWarningChanged();
}

// Joins the report's warnings, in their order, with the save warning last. The full disk access
// warning is left out, and an unchanged list sends no signal.
void ScanSession::updateWarnings() {
    QStringList lines;
    if (report_)
        for (const std::string& warning : report_->warnings)
            if (warning != Scanner::fullDiskAccessWarning)
                lines.append(text(warning));
    if (!saveWarning_.isEmpty())
        lines.append(saveWarning_);
    if (lines == warnings_)
        return;
    warnings_ = lines;
    Q_EMIT warningsChanged();
}

bool ScanSession::needsPermission() const {
    // Any one of the three ends the need: access, the user's skip for this session, or a report to
    // show.
    return !hasFullDiskAccess_ && !preferences_.skippedFullDiskAccess() && !report_;
}

// The answer depends on several values, so this is called after each may have changed and signals
// only when the result differs from the last one.
void ScanSession::updateNeedsPermission() {
    const bool needs = needsPermission();
    if (needs == lastNeedsPermission_)
        return;
    lastNeedsPermission_ = needs;
    Q_EMIT needsPermissionChanged();
}

void ScanSession::refreshFullDiskAccess() {
    const bool access = options_.fullDiskAccessProbe(options_.home);
    if (access == hasFullDiskAccess_)
        return;
    hasFullDiskAccess_ = access;
    Q_EMIT hasFullDiskAccessChanged();
    updateNeedsPermission();
    // Posted rather than called, so the scan starts after this method and its signal handlers have
    // returned. If another scan begins first, startScan() turns this one away.
    if (access && !isScanning_)
        post([this] { scan(); });
}

// Asks the volume on each call, while the two volume properties below give the figures held in the
// report.
QVariantMap ScanSession::homeVolumeCapacity() const {
    const auto [total, free] = DiskUsage::volumeCapacity(options_.home);
    return {{QStringLiteral("total"), double(total)}, {QStringLiteral("free"), double(free)}};
}

QDateTime ScanSession::qmlScannedAt() const {
    // Without a report the date is an invalid QDateTime, not the epoch.
    return report_ ? dateTime(report_->scannedAt) : QDateTime();
}

double ScanSession::qmlVolumeTotalBytes() const {
    return report_ ? double(report_->volumeTotalBytes) : 0.0;
}

double ScanSession::qmlVolumeFreeBytes() const {
    return report_ ? double(report_->volumeFreeBytes) : 0.0;
}

// Undefined in QML until the first progress event. A count or total the scanner did not give stays
// an empty QVariant, which sets unknown apart from 0.
QVariant ScanSession::qmlProgress() const {
    if (!progress_)
        return {};
    QVariantMap map{{"phase", static_cast<int>(progress_->phase)},
                    {"phaseTitle", text(title(progress_->phase))},
                    {"message", text(progress_->message)},
                    {"count", progress_->count ? QVariant(double(*progress_->count)) : QVariant()},
                    {"total", progress_->total ? QVariant(double(*progress_->total)) : QVariant()}};
    return map;
}

} // namespace sorvane
