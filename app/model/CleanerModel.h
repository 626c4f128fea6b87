#pragma once

#include "CacheKey.h"
#include "CategoryGroup.h"
#include "CleanPhase.h"
#include "CleanResult.h"
#include "FindingListModel.h"
#include "FindingLists.h"
#include "GroupListModel.h"
#include "ItemStatus.h"
#include "OutcomeListModel.h"
#include "SectionListModel.h"
#include "SidebarSection.h"

#include "clean/CleanLock.h"
#include "model/Findings.h"
#include "model/ScanReport.h"
#include "scan/Scanner.h"
#include "tools/ToolRunning.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QSettings;

namespace sorvane {

// What the model works on. Every field left empty takes the platform's default, so a
// default-made value is what the application uses; tests point each at a temporary place.
struct CleanerModelOptions {
    // Runs one scan on a background thread; the default runs the real Scanner.
    using ScanFunction = std::function<ScanReport(const ScanOptions&, ToolRunning&,
                                                  const Scanner::Progress&, std::stop_token)>;

    std::string home;               // default: the user's home folder
    std::filesystem::path scanFile; // default: ScanStore::defaultURL()
    QString settingsFile;           // default: the user's settings of "Sorvane"/"Sorvane"
    ToolRunning* runner = nullptr;  // default: ToolRunner::shared()
    std::function<bool(const std::string& home)> fullDiskAccessProbe; // default: Probes
    ScanFunction scanFunction;
};

// The application's one model: scanning and saving, preferences, the filtered and
// grouped lists, the selection and the clean flow. Lives on the main thread; scans and
// cleans run on background threads whose callbacks come back here as queued calls.
class CleanerModel : public QObject {
    Q_OBJECT

    // The report and the scan.
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QDateTime scannedAt READ qmlScannedAt NOTIFY reportChanged)
    Q_PROPERTY(double volumeTotalBytes READ qmlVolumeTotalBytes NOTIFY reportChanged)
    Q_PROPERTY(double volumeFreeBytes READ qmlVolumeFreeBytes NOTIFY reportChanged)
    Q_PROPERTY(int findingCount READ findingCount NOTIFY reportChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    // How many scans have handed in their report since the model was made.
    Q_PROPERTY(int completedScans READ completedScans NOTIFY completedScansChanged)
    Q_PROPERTY(QVariant progress READ qmlProgress NOTIFY progressChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    Q_PROPERTY(bool skippedFullDiskAccess READ skippedFullDiskAccess WRITE setSkippedFullDiskAccess
                   NOTIFY skippedFullDiskAccessChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY needsPermissionChanged)
    Q_PROPERTY(QString saveWarning READ saveWarning NOTIFY saveWarningChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY warningsChanged)

    // Preferences. `unusedDays` is null for any age.
    Q_PROPERTY(
        QVariant unusedDays READ qmlUnusedDays WRITE setQmlUnusedDays NOTIFY unusedDaysChanged)
    Q_PROPERTY(QString sortOrder READ qmlSortOrder WRITE setQmlSortOrder NOTIFY sortOrderChanged)
    // The sidebar's expanded sections: their titles, sorted and joined with ",".
    Q_PROPERTY(QString expandedSections READ expandedSections WRITE setExpandedSections NOTIFY
                   expandedSectionsChanged)

    // Lists and totals.
    Q_PROPERTY(sorvane::GroupListModel* groups READ groupModel CONSTANT)
    Q_PROPERTY(sorvane::SectionListModel* sidebarSections READ sectionModel CONSTANT)
    Q_PROPERTY(int sharedCacheCount READ qmlSharedCacheCount NOTIFY listsChanged)
    Q_PROPERTY(double sharedCacheBytes READ qmlSharedCacheBytes NOTIFY listsChanged)

    // The selection.
    Q_PROPERTY(QStringList selection READ qmlSelection NOTIFY selectionChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(double selectedBytes READ qmlSelectedBytes NOTIFY selectedBytesChanged)

    // The clean flow. `cleanPhase` is "" while no sheet is shown.
    Q_PROPERTY(QString cleanPhase READ qmlCleanPhase NOTIFY cleanPhaseChanged)
    Q_PROPERTY(bool isCleaning READ isCleaning NOTIFY isCleaningChanged)
    Q_PROPERTY(bool isStoppingClean READ isStoppingClean NOTIFY isStoppingCleanChanged)
    Q_PROPERTY(sorvane::FindingListModel* cleanItems READ cleanItemModel CONSTANT)
    Q_PROPERTY(double plannedBytes READ qmlPlannedBytes NOTIFY cleanItemsChanged)
    // The clean items by risk, careful first: [{risk, count, bytes}], empty groups left out.
    Q_PROPERTY(QVariantList cleanRiskGroups READ cleanRiskGroups NOTIFY cleanItemsChanged)
    Q_PROPERTY(int finishedCount READ finishedCount NOTIFY itemStatusChanged)
    Q_PROPERTY(QString cleaningMessage READ cleaningMessage NOTIFY cleaningMessageChanged)
    Q_PROPERTY(double liveFreedBytes READ qmlLiveFreedBytes NOTIFY liveFreedBytesChanged)
    Q_PROPERTY(
        int liveFreedCleanedCount READ liveFreedCleanedCount NOTIFY liveFreedCleanedCountChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(double freedBytes READ qmlFreedBytes NOTIFY resultChanged)
    Q_PROPERTY(double freeBefore READ qmlFreeBefore NOTIFY resultChanged)
    Q_PROPERTY(double freeAfter READ qmlFreeAfter NOTIFY resultChanged)
    Q_PROPERTY(bool wasStopped READ wasStopped NOTIFY resultChanged)
    Q_PROPERTY(int cleanedCount READ cleanedCount NOTIFY resultChanged)
    // Items of which part went and part stayed.
    Q_PROPERTY(int partialCount READ partialCount NOTIFY resultChanged)
    Q_PROPERTY(int trashedCount READ trashedCount NOTIFY resultChanged)
    // What the cleaned items that went to the Trash, and those removed otherwise, were
    // estimated to free together.
    Q_PROPERTY(double trashedBytes READ qmlTrashedBytes NOTIFY resultChanged)
    Q_PROPERTY(double deletedBytes READ qmlDeletedBytes NOTIFY resultChanged)
    Q_PROPERTY(sorvane::OutcomeListModel* outcomes READ outcomeModel CONSTANT)
    Q_PROPERTY(sorvane::OutcomeListModel* skippedOutcomes READ skippedOutcomeModel CONSTANT)

public:
    static constexpr std::int64_t minimumBytes = 10'485'760; // findings below 10 MiB are left out

    // The pair of lists a category shows: what passes the age threshold, in the sort
    // order, and what carries no date (by size).
    struct VisibleFindings {
        FindingList matching;
        FindingList undated;
    };

    struct ThresholdPreview {
        int count = 0;
        std::int64_t bytes = 0;
        friend bool operator==(const ThresholdPreview&, const ThresholdPreview&) = default;
    };

    struct SharedCacheSummary {
        int count = 0;
        std::int64_t bytes = 0;
        friend bool operator==(const SharedCacheSummary&, const SharedCacheSummary&) = default;
    };

    // How often each derived value was computed rather than read from its cache.
    struct CacheStatistics {
        int generations = 0; // times the keyed caches were emptied
        int visibleBuilds = 0;
        int byteTotals = 0;
        int groupBuilds = 0;
        int selectedBytesBuilds = 0;
        friend bool operator==(const CacheStatistics&, const CacheStatistics&) = default;
    };

    explicit CleanerModel(CleanerModelOptions options = {}, QObject* parent = nullptr);
    // Stops a running scan or clean and waits for it: a removal under way finishes its
    // item, and a stopped scan's partial report is never saved.
    ~CleanerModel() override;

    CleanerModel(const CleanerModel&) = delete;
    CleanerModel& operator=(const CleanerModel&) = delete;

    const std::string& home() const { return options_.home; }
    const std::filesystem::path& scanFile() const { return options_.scanFile; }

    // --- Scan lifecycle and persistence ---
    const std::optional<ScanReport>& report() const { return report_; }
    bool hasReport() const { return report_.has_value(); }
    int findingCount() const { return report_ ? static_cast<int>(report_->findings.size()) : 0; }
    bool isScanning() const { return isScanning_; }
    int completedScans() const { return completedScans_; }
    const std::optional<ScanProgress>& progress() const { return progress_; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    bool skippedFullDiskAccess() const { return skippedFullDiskAccess_; }
    void setSkippedFullDiskAccess(bool skipped);
    bool needsPermission() const;
    const QString& saveWarning() const { return saveWarning_; } // empty for none
    const QStringList& warnings() const { return warnings_; }

    // Starts a scan unless one runs; the report arrives later on this thread.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void refreshFullDiskAccess();
    // The volume holding the home folder as it is now, not as the last scan saw it:
    // {total, free} in bytes, both 0 when it cannot be read.
    Q_INVOKABLE QVariantMap homeVolumeCapacity() const;

    std::optional<int> unusedDays() const { return unusedDays_; }
    void setUnusedDays(std::optional<int> days);
    FindingSort sortOrder() const { return sortOrder_; }
    void setSortOrder(FindingSort order);
    const QString& expandedSections() const { return expandedSections_; }
    void setExpandedSections(const QString& raw);

    // --- Filtering, sorting, grouping ---
    // Every list handed in must hold findings of the current report. The lists and groups
    // returned by reference last until the report, the threshold or the sort order
    // changes; the findings they point to last until the report changes.
    const VisibleFindings& visibleFindings(const FindingList& list) const;
    FindingList selectableMatches(const FindingList& list) const;
    FindingList carefulMatches(const FindingList& list) const;
    std::int64_t matchingBytes(const FindingList& list) const;
    std::int64_t totalBytes(const FindingList& list) const;
    // What selecting the list's selectable matches would free.
    std::int64_t selectableMatchBytes(const FindingList& list) const;
    // What the list's safe, actionable findings would free, whatever the threshold.
    std::int64_t safeBytes(const FindingList& list) const;
    ThresholdPreview thresholdPreview(int days, const FindingList& list) const;
    // The bytes that order a group: its matching bytes while a threshold is set and the
    // category tracks activity, else its total.
    std::int64_t groupBytes(const CategoryGroup& group) const;
    // totalExclusiveBytes() of every finding of the list, selectable or not.
    std::int64_t exclusiveBytes(const FindingList& list) const;

    const std::vector<CategoryGroup>& groups() const;
    std::vector<SidebarSection> sidebarSections() const;
    SharedCacheSummary sharedCacheSummary() const;

    // The report's findings in report order, and one category's (empty when absent).
    const FindingList& allFindings() const { return allFindings_; }
    const FindingList& categoryFindings(std::string_view categoryID) const;

    // The lists of one category for QML ("" for the whole report); owned by the model.
    Q_INVOKABLE sorvane::FindingLists* listsFor(const QString& categoryId);

    // --- Selection ---
    const std::unordered_set<std::string>& selection() const { return selection_; }
    int selectionCount() const { return static_cast<int>(selection_.size()); }
    bool isSelected(const Finding& finding) const;
    void toggle(const Finding& finding);
    void select(const FindingList& list);
    void deselect(const FindingList& list);
    int selectedCount(const FindingList& list) const;
    FindingList selectedFindings() const;
    std::int64_t selectedBytes() const;
    // The same by identity, for QML; an unknown identity is ignored.
    Q_INVOKABLE void toggle(const QString& id);

    // --- Clean flow ---
    Q_INVOKABLE void beginReview();
    // Starts cleaning `cleanItems` on a background thread; a second call while one runs
    // is ignored.
    Q_INVOKABLE void performClean();
    Q_INVOKABLE void stopClean();
    // What the sheet does when it closes: no phase, no items, no statuses. Ignored while
    // a clean runs.
    Q_INVOKABLE void closeCleanFlow();

    std::optional<CleanPhase> cleanPhase() const { return cleanPhase_; }
    void setCleanPhase(std::optional<CleanPhase> phase);
    bool isCleaning() const { return isCleaning_; }
    bool isStoppingClean() const { return isStoppingClean_; }
    bool hasCleanTask() const { return cleanTaskActive_; }
    const std::vector<Finding>& cleanItems() const { return cleanItems_; }
    void setCleanItems(std::vector<Finding> items);
    std::int64_t plannedBytes() const;
    QVariantList cleanRiskGroups() const;
    const std::unordered_map<std::string, ItemStatus>& itemStatus() const { return itemStatus_; }
    void setItemStatus(std::unordered_map<std::string, ItemStatus> statuses);
    void setItemStatus(const std::string& id, ItemStatus status);
    std::optional<ItemStatus> status(const std::string& id) const;
    int finishedCount() const;
    const QString& cleaningMessage() const { return cleaningMessage_; }
    std::int64_t liveFreedBytes() const { return liveFreedBytes_; }
    int liveFreedCleanedCount() const { return liveFreedCleanedCount_; }
    const std::optional<CleanResult>& result() const { return result_; }
    bool hasResult() const { return result_.has_value(); }
    bool wasStopped() const { return result_ && result_->wasStopped; }
    int cleanedCount() const;
    int partialCount() const;
    int trashedCount() const;

    const CacheStatistics& cacheStatistics() const { return statistics_; }

    GroupListModel* groupModel() { return groupModel_; }
    SectionListModel* sectionModel() { return sectionModel_; }
    FindingListModel* cleanItemModel() { return cleanItemModel_; }
    OutcomeListModel* outcomeModel() { return outcomeModel_; }
    OutcomeListModel* skippedOutcomeModel() { return skippedOutcomeModel_; }

Q_SIGNALS:
    void reportChanged();
    void isScanningChanged();
    void completedScansChanged();
    void progressChanged();
    void hasFullDiskAccessChanged();
    void skippedFullDiskAccessChanged();
    void needsPermissionChanged();
    void saveWarningChanged();
    void warningsChanged();
    void unusedDaysChanged();
    void sortOrderChanged();
    void expandedSectionsChanged();
    // Every filtered list, total and group order may differ (new report, threshold or
    // sort order).
    void listsChanged();
    void selectionChanged();
    void selectedBytesChanged();
    void cleanPhaseChanged();
    void isCleaningChanged();
    void isStoppingCleanChanged();
    void cleanItemsChanged();
    void itemStatusChanged();
    void cleaningMessageChanged();
    void liveFreedBytesChanged();
    void liveFreedCleanedCountChanged();
    void resultChanged();

private:
    // Property readers in the types QML understands (64-bit counts become doubles).
    QDateTime qmlScannedAt() const;
    double qmlVolumeTotalBytes() const;
    double qmlVolumeFreeBytes() const;
    QVariant qmlProgress() const;
    QVariant qmlUnusedDays() const;
    void setQmlUnusedDays(const QVariant& days);
    QString qmlSortOrder() const;
    void setQmlSortOrder(const QString& order);
    int qmlSharedCacheCount() const { return sharedCacheSummary().count; }
    double qmlSharedCacheBytes() const { return double(sharedCacheSummary().bytes); }
    QStringList qmlSelection() const;
    double qmlSelectedBytes() const { return double(selectedBytes()); }
    QString qmlCleanPhase() const;
    double qmlPlannedBytes() const { return double(plannedBytes()); }
    double qmlLiveFreedBytes() const { return double(liveFreedBytes_); }
    double qmlFreedBytes() const { return result_ ? double(result_->freedBytes) : 0.0; }
    double qmlFreeBefore() const { return result_ ? double(result_->freeBefore) : 0.0; }
    double qmlFreeAfter() const { return result_ ? double(result_->freeAfter) : 0.0; }
    double qmlTrashedBytes() const;
    double qmlDeletedBytes() const;

    // Scanning.
    void installReport(ScanReport report, std::optional<std::string> saveFailure);
    void setIsScanning(bool scanning);
    void setProgress(const ScanProgress& progress);
    void setSaveWarning(const QString& warning);
    void updateWarnings();
    void updateNeedsPermission();

    // Caches.
    void validateCaches() const;
    Date cacheNow() const;
    std::string listKey(const FindingList& list) const;
    std::optional<std::vector<std::uint32_t>> positionsOf(const FindingList& list) const;
    std::optional<std::uint32_t> positionOf(const Finding& finding) const;
    // The report's finding with the same identity, or null.
    const Finding* inReport(const Finding& finding) const;
    const ExclusiveBytesIndex& reportIndex() const;
    // Every list model around a change of the derived lists: resets them.
    void beginListChange();
    // A byte total of `list` kept until the caches go stale; `kind` tells the totals apart.
    std::int64_t cachedBytes(char kind, const FindingList& list,
                             const std::function<FindingList()>& members) const;
    void endListChange(ListChange change);

    // Selection.
    void changeSelection(const FindingList& added, const FindingList& removed);
    void clearSelection();
    void notifySelection(const std::vector<const Finding*>* changed);

    // Cleaning.
    // The sentence for every item when another clean holds the lock, or nothing once this
    // clean holds it.
    std::optional<std::string> takeCleanLock();
    void finishClean(std::vector<CleanupOutcome> outcomes, std::int64_t freeBefore,
                     std::int64_t freeAfter, bool rescan = true);
    void setIsCleaning(bool cleaning);
    void setIsStoppingClean(bool stopping);
    void setCleaningMessage(const QString& message);
    void setResult(std::optional<CleanResult> result);
    void setOutcomeStatus(const CleanupOutcome& outcome);
    void deriveLiveFigures();

    // Runs `work` on this object's thread later; dropped if the model is gone by then.
    template <class Work> void post(Work&& work);

    CleanerModelOptions options_;
    std::unique_ptr<QSettings> settings_;

    std::optional<ScanReport> report_;
    FindingList allFindings_;
    mutable std::optional<std::unordered_map<std::string, std::uint32_t>> positionById_;
    mutable std::optional<ExclusiveBytesIndex> reportIndex_;

    std::unordered_set<std::string> selection_;
    std::vector<char> selectedMask_; // by position in the report, mirrors `selection_`
    std::uint64_t selectionVersion_ = 0;

    bool isScanning_ = false;
    int completedScans_ = 0;
    std::optional<ScanProgress> progress_;
    bool hasFullDiskAccess_ = false;
    bool skippedFullDiskAccess_ = false;
    bool lastNeedsPermission_ = false;
    QString saveWarning_;
    QStringList warnings_;
    std::optional<int> unusedDays_;
    FindingSort sortOrder_ = FindingSort::size;
    QString expandedSections_;

    mutable std::optional<CacheKey> cacheKey_;
    mutable std::optional<Date> cacheNow_;
    mutable std::unordered_map<std::string, VisibleFindings> visibleCache_;
    mutable std::unordered_map<std::string, std::int64_t> bytesCache_;
    mutable std::optional<std::vector<CategoryGroup>> groupsCache_;
    struct SelectedBytesCache {
        std::uint64_t selectionVersion = 0; // stands for the selection: it changes with it
        std::optional<Date> scannedAt;
        std::int64_t bytes = 0;
    };
    mutable std::optional<SelectedBytesCache> selectedBytesCache_;
    mutable CacheStatistics statistics_;

    std::optional<CleanPhase> cleanPhase_;
    bool isCleaning_ = false;
    bool isStoppingClean_ = false;
    bool cleanTaskActive_ = false;
    std::vector<Finding> cleanItems_;
    std::optional<ExclusiveBytesIndex> cleanItemIndex_;
    std::unordered_map<std::string, ItemStatus> itemStatus_;
    QString cleaningMessage_;
    std::int64_t liveFreedBytes_ = 0;
    int liveFreedCleanedCount_ = 0;
    std::unordered_map<std::string, std::int64_t> partlyFreed_; // by id, for this clean
    std::int64_t liveFreedInPart_ = 0;
    std::optional<CleanResult> result_;

    GroupListModel* groupModel_ = nullptr;
    SectionListModel* sectionModel_ = nullptr;
    FindingListModel* cleanItemModel_ = nullptr;
    OutcomeListModel* outcomeModel_ = nullptr;
    OutcomeListModel* skippedOutcomeModel_ = nullptr;
    std::map<QString, FindingLists*> lists_;

    // Last, so they are joined before anything they use goes.
    std::jthread scanThread_;
    std::optional<CleanLock> cleanLock_; // held from the start of a clean to its end
    std::jthread cleanThread_;
};

} // namespace sorvane
