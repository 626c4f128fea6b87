#include "CleanerModel.h"

#include "clean/SafetyGuard.h"
#include "model/ScanStore.h"
#include "platform/Files.h"
#include "scan/DiskUsage.h"
#include "scan/Probes.h"
#include "tools/ToolRunner.h"

#include <QMetaObject>
#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QDateTime dateTime(Date date) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

const char* const unusedDaysKey = "unusedDays";
const char* const sortOrderKey = "sortOrder";
const char* const expandedSectionsKey = "expandedSections";

} // namespace

template <class Work> void CleanerModel::post(Work&& work) {
    // Queued on this object: Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(this, std::forward<Work>(work), Qt::QueuedConnection);
}

CleanerModel::CleanerModel(CleanerModelOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options)) {
    if (options_.home.empty())
        options_.home = platform::homeFolder();
    if (options_.scanFile.empty())
        options_.scanFile = ScanStore::defaultURL();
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
    settings_ =
        options_.settingsFile.isEmpty()
            ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                          QStringLiteral("Sorvane"), QStringLiteral("Sorvane"))
            : std::make_unique<QSettings>(options_.settingsFile, QSettings::IniFormat);

    groupModel_ = new GroupListModel(*this, this);
    sectionModel_ = new SectionListModel(*this, this);
    cleanItemModel_ = new FindingListModel(
        *this,
        [this] {
            FindingList list;
            for (const Finding& f : cleanItems_)
                list.push_back(&f);
            return list;
        },
        this);
    outcomeModel_ = new OutcomeListModel(false, this);
    skippedOutcomeModel_ = new OutcomeListModel(true, this);

    hasFullDiskAccess_ = options_.fullDiskAccessProbe(options_.home);

    // A stored value that is not a number reads as 0, which means any age.
    const QVariant days = settings_->value(unusedDaysKey);
    if (!days.isValid()) {
        unusedDays_ = 90;
    } else {
        const int stored = days.toInt();
        unusedDays_ = stored <= 0 ? std::nullopt : std::optional(stored);
    }
    sortOrder_ = settings_->value(sortOrderKey).toString() == QLatin1String("oldest")
                     ? FindingSort::oldest
                     : FindingSort::size;
    expandedSections_ = settings_->value(expandedSectionsKey).toString();
    lastNeedsPermission_ = needsPermission();
}

CleanerModel::~CleanerModel() {
    scanThread_.request_stop();
    cleanThread_.request_stop();
    if (scanThread_.joinable())
        scanThread_.join();
    if (cleanThread_.joinable())
        cleanThread_.join();
}

// --- Scan lifecycle ---

void CleanerModel::scan() {
    if (isScanning_)
        return;
    setIsScanning(true);
    clearSelection();

    const ScanOptions scanOptions(options_.home, ScanOptions::defaultProjectRoots(options_.home),
                                  minimumBytes, true, true);
    if (scanThread_.joinable())
        scanThread_.join(); // the last scan has delivered its report already
    scanThread_ = std::jthread([this, scanOptions](std::stop_token stop) {
        const Scanner::Progress progress = [this](const ScanProgress& event) {
            post([this, event] { setProgress(event); });
        };
        ScanReport report = options_.scanFunction(scanOptions, *options_.runner, progress, stop);
        if (stop.stop_requested())
            return; // the application quits: a cut-short scan never replaces the saved one
        std::optional<std::string> saveFailure;
        try {
            ScanStore::save(report, options_.scanFile);
        } catch (const std::exception& error) {
            saveFailure = describeError(error);
        }
        auto finished = std::make_shared<ScanReport>(std::move(report));
        post([this, finished, saveFailure] { installReport(std::move(*finished), saveFailure); });
    });
}

void CleanerModel::installReport(ScanReport report, std::optional<std::string> saveFailure) {
    if (!report_ || !(*report_ == report)) {
        beginListChange();
        report_ = std::move(report);
        allFindings_.clear();
        for (const Finding& f : report_->findings)
            allFindings_.push_back(&f);
        positionById_.reset();
        reportIndex_.reset();
        selectedMask_.assign(report_->findings.size(), 0);
        if (!selection_.empty())
            for (std::size_t i = 0; i < report_->findings.size(); ++i)
                selectedMask_[i] = selection_.contains(report_->findings[i].id());
        // The cache key tells scans apart by time and count; the cached lists point into
        // the old report, so they go even when those happen to match.
        cacheKey_.reset();
        selectedBytesCache_.reset();
        endListChange(ListChange::report);
        Q_EMIT reportChanged();
        Q_EMIT selectedBytesChanged();
    }
    setSaveWarning(saveFailure
                       ? QStringLiteral("This scan could not be saved (") + text(*saveFailure) +
                             QStringLiteral("). The command-line `clean` would use an "
                                            "older scan.")
                       : QString());
    updateWarnings();
    updateNeedsPermission();
    setIsScanning(false);
    ++completedScans_;
    Q_EMIT completedScansChanged();
}

void CleanerModel::setIsScanning(bool scanning) {
    if (scanning == isScanning_)
        return;
    isScanning_ = scanning;
    Q_EMIT isScanningChanged();
}

void CleanerModel::setProgress(const ScanProgress& progress) {
    if (progress_ == progress)
        return;
    progress_ = progress;
    Q_EMIT progressChanged();
}

void CleanerModel::setSaveWarning(const QString& warning) {
    if (warning == saveWarning_)
        return;
    saveWarning_ = warning;
    Q_EMIT saveWarningChanged();
}

void CleanerModel::updateWarnings() {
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

bool CleanerModel::needsPermission() const {
    return !hasFullDiskAccess_ && !skippedFullDiskAccess_ && !report_;
}

void CleanerModel::updateNeedsPermission() {
    const bool needs = needsPermission();
    if (needs == lastNeedsPermission_)
        return;
    lastNeedsPermission_ = needs;
    Q_EMIT needsPermissionChanged();
}

void CleanerModel::setSkippedFullDiskAccess(bool skipped) {
    if (skipped == skippedFullDiskAccess_)
        return;
    skippedFullDiskAccess_ = skipped;
    Q_EMIT skippedFullDiskAccessChanged();
    updateNeedsPermission();
}

void CleanerModel::refreshFullDiskAccess() {
    const bool access = options_.fullDiskAccessProbe(options_.home);
    if (access == hasFullDiskAccess_)
        return;
    hasFullDiskAccess_ = access;
    Q_EMIT hasFullDiskAccessChanged();
    updateNeedsPermission();
    if (access && !isScanning_)
        post([this] { scan(); });
}

// --- Preferences ---

void CleanerModel::setUnusedDays(std::optional<int> days) {
    settings_->setValue(unusedDaysKey, days ? *days : -1);
    if (days == unusedDays_)
        return;
    beginListChange();
    unusedDays_ = days;
    endListChange(ListChange::threshold);
    Q_EMIT unusedDaysChanged();
}

void CleanerModel::setSortOrder(FindingSort order) {
    settings_->setValue(sortOrderKey, text(rawValue(order)));
    if (order == sortOrder_)
        return;
    beginListChange();
    sortOrder_ = order;
    endListChange(ListChange::sortOrder);
    Q_EMIT sortOrderChanged();
}

void CleanerModel::setExpandedSections(const QString& raw) {
    if (raw == expandedSections_)
        return;
    expandedSections_ = raw;
    settings_->setValue(expandedSectionsKey, raw);
    Q_EMIT expandedSectionsChanged();
}

// --- Clean flow ---

void CleanerModel::beginReview() {
    if (selection_.empty() || isScanning_ || isCleaning_)
        return;
    std::vector<Finding> items;
    for (const Finding* f : selectedFindings())
        items.push_back(*f);
    // Listed in the order they will be cleaned.
    items = Cleaner::cleaningOrder(std::move(items));
    std::unordered_map<std::string, ItemStatus> statuses;
    for (const Finding& f : items)
        statuses.emplace(f.id(), ItemStatus::pending);
    setCleanItems(std::move(items));
    setItemStatus(std::move(statuses));
    setResult(std::nullopt);
    setCleanPhase(CleanPhase::confirm);
}

void CleanerModel::performClean() {
    if (cleanTaskActive_)
        return; // one clean at a time
    if (cleanItems_.empty()) {
        setIsStoppingClean(false);
        return;
    }
    cleanTaskActive_ = true;
    setCleanPhase(CleanPhase::cleaning);
    setIsCleaning(true);
    if (const auto refused = takeCleanLock()) {
        // Nothing starts: every item is skipped with the reason, and the report stays.
        std::vector<CleanupOutcome> outcomes;
        for (const Finding& item : cleanItems_)
            outcomes.push_back({item, false, *refused, std::nullopt, false, 0, std::nullopt});
        const std::int64_t free = DiskUsage::volumeCapacity(options_.home).second;
        finishClean(std::move(outcomes), free, free, /*rescan=*/false);
        return;
    }

    if (cleanThread_.joinable())
        cleanThread_.join();
    cleanThread_ = std::jthread([this, items = cleanItems_](std::stop_token stop) {
        const std::string& home = options_.home;
        const std::int64_t freeBefore = DiskUsage::volumeCapacity(home).second;
        Cleaner cleaner(SafetyGuard(home), *options_.runner);
        std::vector<CleanupOutcome> outcomes = cleaner.clean(
            items,
            [this](const Finding& f) {
                post([this, id = f.id()] { setItemStatus(id, ItemStatus::running); });
            },
            [this](const CleanupOutcome& outcome) {
                post([this, outcome] { setOutcomeStatus(outcome); });
            },
            [this](const std::string& message) {
                post([this, message = text(message)] { setCleaningMessage(message); });
            },
            stop);
        const std::int64_t freeAfter = DiskUsage::volumeCapacity(home).second;
        auto finished = std::make_shared<std::vector<CleanupOutcome>>(std::move(outcomes));
        post([this, finished, freeBefore, freeAfter] {
            finishClean(std::move(*finished), freeBefore, freeAfter);
        });
    });
}

std::optional<std::string> CleanerModel::takeCleanLock() {
    try {
        auto lock = CleanLock::tryAcquire(options_.scanFile.parent_path(), "sorvane-app");
        if (const auto* held = std::get_if<CleanLock::Held>(&lock))
            return CleanLock::refusal(*held) +
                   " Wait for it to finish, then clean again. Nothing was changed.";
        cleanLock_.emplace(std::move(std::get<CleanLock>(lock)));
        return std::nullopt;
    } catch (const std::exception& error) {
        return "The clean could not start (" + std::string(error.what()) +
               "). Nothing was changed.";
    }
}

void CleanerModel::finishClean(std::vector<CleanupOutcome> outcomes, std::int64_t freeBefore,
                               std::int64_t freeAfter, bool rescan) {
    // Callbacks may still be queued behind this; the outcomes are final.
    for (const CleanupOutcome& outcome : outcomes)
        setOutcomeStatus(outcome);
    CleanResult result;
    result.freedBytes = std::max<std::int64_t>(0, freeAfter - freeBefore);
    result.freeBefore = freeBefore;
    result.freeAfter = freeAfter;
    result.outcomes = std::move(outcomes);
    result.wasStopped = isStoppingClean_;
    setResult(std::move(result));
    setIsCleaning(false);
    setCleanPhase(CleanPhase::done);
    // Every clean, a stopped one too, is followed by a fresh report.
    if (rescan)
        post([this] { scan(); });
    if (cleanThread_.joinable())
        cleanThread_.join(); // it has nothing left to do after handing over its outcomes
    cleanLock_.reset();
    cleanTaskActive_ = false;
    setIsStoppingClean(false);
}

void CleanerModel::stopClean() {
    if (!cleanTaskActive_ || isStoppingClean_)
        return;
    setIsStoppingClean(true);
    cleanThread_.request_stop();
}

void CleanerModel::closeCleanFlow() {
    if (isCleaning_)
        return;
    setCleanPhase(std::nullopt);
    setCleanItems({});
    setItemStatus({});
}

void CleanerModel::setCleanPhase(std::optional<CleanPhase> phase) {
    if (phase == cleanPhase_)
        return;
    cleanPhase_ = phase;
    Q_EMIT cleanPhaseChanged();
}

void CleanerModel::setIsCleaning(bool cleaning) {
    if (cleaning == isCleaning_)
        return;
    isCleaning_ = cleaning;
    Q_EMIT isCleaningChanged();
}

void CleanerModel::setIsStoppingClean(bool stopping) {
    if (stopping == isStoppingClean_)
        return;
    isStoppingClean_ = stopping;
    Q_EMIT isStoppingCleanChanged();
}

void CleanerModel::setCleaningMessage(const QString& message) {
    if (message == cleaningMessage_)
        return;
    cleaningMessage_ = message;
    Q_EMIT cleaningMessageChanged();
}

void CleanerModel::setCleanItems(std::vector<Finding> items) {
    if (items == cleanItems_)
        return;
    cleanItemModel_->beginRefresh();
    cleanItemIndex_.reset();
    cleanItems_ = std::move(items);
    cleanItemIndex_.emplace(cleanItems_);
    cleanItemModel_->endRefresh();
    Q_EMIT cleanItemsChanged();
}

std::int64_t CleanerModel::plannedBytes() const {
    return totalExclusiveBytes(cleanItems_);
}

QVariantList CleanerModel::cleanRiskGroups() const {
    QVariantList groups;
    if (!cleanItemIndex_)
        return groups;
    for (auto risk = allRisks.rbegin(); risk != allRisks.rend(); ++risk) {
        std::vector<std::uint32_t> positions;
        for (std::size_t i = 0; i < cleanItems_.size(); ++i)
            if (cleanItems_[i].risk == *risk)
                positions.push_back(static_cast<std::uint32_t>(i));
        if (positions.empty())
            continue;
        groups.append(QVariantMap{
            {QStringLiteral("risk"), QString::fromUtf8(label(*risk))},
            {QStringLiteral("count"), static_cast<int>(positions.size())},
            {QStringLiteral("bytes"), double(cleanItemIndex_->total(positions))},
        });
    }
    return groups;
}

void CleanerModel::setItemStatus(std::unordered_map<std::string, ItemStatus> statuses) {
    partlyFreed_.clear();
    if (statuses != itemStatus_) {
        itemStatus_ = std::move(statuses);
        cleanItemModel_->statusChanged({});
        Q_EMIT itemStatusChanged();
    }
    deriveLiveFigures();
}

void CleanerModel::setItemStatus(const std::string& id, ItemStatus status) {
    auto it = itemStatus_.find(id);
    if (it == itemStatus_.end() || it->second != status) {
        itemStatus_[id] = status;
        cleanItemModel_->statusChanged(id);
        Q_EMIT itemStatusChanged();
    }
    deriveLiveFigures();
}

std::optional<ItemStatus> CleanerModel::status(const std::string& id) const {
    auto it = itemStatus_.find(id);
    if (it == itemStatus_.end())
        return std::nullopt;
    return it->second;
}

int CleanerModel::finishedCount() const {
    return static_cast<int>(std::count_if(itemStatus_.begin(), itemStatus_.end(), [](auto& entry) {
        return entry.second == ItemStatus::cleaned || entry.second == ItemStatus::partial ||
               entry.second == ItemStatus::skipped;
    }));
}

void CleanerModel::setOutcomeStatus(const CleanupOutcome& outcome) {
    if (outcome.partial)
        partlyFreed_[outcome.id()] = outcome.freedBytes;
    setItemStatus(outcome.id(), outcome.succeeded ? ItemStatus::cleaned
                                : outcome.partial ? ItemStatus::partial
                                                  : ItemStatus::skipped);
}

void CleanerModel::deriveLiveFigures() {
    const int count =
        static_cast<int>(std::count_if(itemStatus_.begin(), itemStatus_.end(), [](auto& entry) {
            return entry.second == ItemStatus::cleaned;
        }));
    std::int64_t inPart = 0;
    for (const auto& [id, freed] : partlyFreed_)
        if (status(id) == ItemStatus::partial)
            inPart += freed;
    if (count == liveFreedCleanedCount_ && inPart == liveFreedInPart_)
        return;
    liveFreedInPart_ = inPart;
    std::vector<std::uint32_t> cleaned;
    for (std::uint32_t i = 0; i < cleanItems_.size(); ++i)
        if (status(cleanItems_[i].id()) == ItemStatus::cleaned)
            cleaned.push_back(i);
    // What went of items cleaned in part, as the cleaner measured it, adds to the rest.
    const std::int64_t bytes =
        (count == 0 || !cleanItemIndex_ ? 0 : cleanItemIndex_->total(cleaned)) + inPart;
    // Both figures are set before either is announced, so observers see them agree.
    const bool bytesChanged = bytes != liveFreedBytes_;
    liveFreedCleanedCount_ = count;
    liveFreedBytes_ = bytes;
    Q_EMIT liveFreedCleanedCountChanged();
    if (bytesChanged)
        Q_EMIT liveFreedBytesChanged();
}

void CleanerModel::setResult(std::optional<CleanResult> result) {
    if (result == result_)
        return;
    result_ = std::move(result);
    const std::vector<CleanupOutcome> none;
    outcomeModel_->setOutcomes(result_ ? result_->outcomes : none);
    skippedOutcomeModel_->setOutcomes(result_ ? result_->outcomes : none);
    Q_EMIT resultChanged();
}

int CleanerModel::cleanedCount() const {
    return result_ ? static_cast<int>(result_->cleanedOutcomes().size()) : 0;
}

int CleanerModel::partialCount() const {
    return result_ ? static_cast<int>(result_->partialOutcomes().size()) : 0;
}

int CleanerModel::trashedCount() const {
    return result_ ? static_cast<int>(result_->trashedFindings().size()) : 0;
}

// --- QML readers ---

double CleanerModel::qmlTrashedBytes() const {
    return result_ ? double(totalExclusiveBytes(result_->trashedFindings())) : 0.0;
}

double CleanerModel::qmlDeletedBytes() const {
    return result_ ? double(totalExclusiveBytes(result_->deletedFindings())) : 0.0;
}

QDateTime CleanerModel::qmlScannedAt() const {
    return report_ ? dateTime(report_->scannedAt) : QDateTime();
}

QVariantMap CleanerModel::homeVolumeCapacity() const {
    const auto [total, free] = DiskUsage::volumeCapacity(options_.home);
    return {{QStringLiteral("total"), double(total)}, {QStringLiteral("free"), double(free)}};
}

double CleanerModel::qmlVolumeTotalBytes() const {
    return report_ ? double(report_->volumeTotalBytes) : 0.0;
}

double CleanerModel::qmlVolumeFreeBytes() const {
    return report_ ? double(report_->volumeFreeBytes) : 0.0;
}

QVariant CleanerModel::qmlProgress() const {
    if (!progress_)
        return {};
    QVariantMap map{{"phase", static_cast<int>(progress_->phase)},
                    {"phaseTitle", text(title(progress_->phase))},
                    {"message", text(progress_->message)},
                    {"count", progress_->count ? QVariant(double(*progress_->count)) : QVariant()},
                    {"total", progress_->total ? QVariant(double(*progress_->total)) : QVariant()}};
    return map;
}

QVariant CleanerModel::qmlUnusedDays() const {
    return unusedDays_ ? QVariant(*unusedDays_) : QVariant();
}

void CleanerModel::setQmlUnusedDays(const QVariant& days) {
    bool isNumber = false;
    const int value = days.isValid() && !days.isNull() ? days.toInt(&isNumber) : 0;
    setUnusedDays(isNumber ? std::optional(value) : std::nullopt);
}

QString CleanerModel::qmlSortOrder() const {
    return text(rawValue(sortOrder_));
}

void CleanerModel::setQmlSortOrder(const QString& order) {
    if (const auto sort = findingSortFromRaw(order.toStdString()))
        setSortOrder(*sort);
}

QStringList CleanerModel::qmlSelection() const {
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(selection_.size()));
    for (const std::string& id : selection_)
        ids.append(text(id));
    ids.sort();
    return ids;
}

QString CleanerModel::qmlCleanPhase() const {
    return cleanPhase_ ? text(rawValue(*cleanPhase_)) : QString();
}

} // namespace sorvane
