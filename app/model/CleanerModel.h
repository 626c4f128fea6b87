#pragma once

#include "CacheKey.h"
#include "CleanSession.h"
#include "ExclusionList.h"
#include "FindingListModel.h"
#include "FindingLists.h"
#include "GroupListModel.h"
#include "HistorySession.h"
#include "ListChange.h"
#include "Preferences.h"
#include "ScanSession.h"
#include "SectionListModel.h"
#include "Selection.h"
#include "WatchSettings.h"

#include "model/CategoryGroup.h"
#include "model/FindingGroups.h"
#include "model/Findings.h"
#include "model/ScanReport.h"
#include "model/SidebarSection.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvane {

// What the model works on: where scans look and run, and the settings file. Every field
// left empty takes the platform's default, so a default-made value is what the
// application uses; tests point each at a temporary place.
struct CleanerModelOptions : ScanSessionOptions {
    QString settingsFile; // default: the user's settings of "Sorvane"/"Sorvane"
};

// The application's one model. Its parts each keep one concern: the preferences, the scan
// session with the report, the selection, the clean session, the history of cleans and
// the exclusions. The model
// itself joins them: the lists derived from the report and the preferences (filtered, sorted,
// grouped, with their byte totals, cached until the report, the threshold or the sort order
// changes), the list models over them, and the wiring between the parts: a scan empties
// the selection, a new report rebases it, a finished clean scans again. Lives on the main
// thread.
class CleanerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvane::Preferences* preferences READ preferences CONSTANT)
    Q_PROPERTY(sorvane::ScanSession* scanSession READ scanSession CONSTANT)
    Q_PROPERTY(sorvane::Selection* selection READ selection CONSTANT)
    Q_PROPERTY(sorvane::CleanSession* cleanSession READ cleanSession CONSTANT)
    Q_PROPERTY(sorvane::HistorySession* history READ history CONSTANT)
    Q_PROPERTY(sorvane::ExclusionList* exclusions READ exclusions CONSTANT)
    Q_PROPERTY(sorvane::WatchSettings* watch READ watch CONSTANT)

    Q_PROPERTY(sorvane::GroupListModel* groups READ groupModel CONSTANT)
    Q_PROPERTY(sorvane::SectionListModel* sidebarSections READ sectionModel CONSTANT)
    Q_PROPERTY(int sharedCacheCount READ qmlSharedCacheCount NOTIFY listsChanged)
    Q_PROPERTY(double sharedCacheBytes READ qmlSharedCacheBytes NOTIFY listsChanged)

public:
    static constexpr std::int64_t minimumBytes = ScanSession::minimumBytes;

    // The pair of lists a category shows: what passes the age threshold, in the sort
    // order, and what carries no date (by size).
    using VisibleFindings = sorvane::VisibleFindings;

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
    // Stops a running clean and scan and waits for them: a removal under way finishes its
    // item, and a stopped scan's partial report is never saved.
    ~CleanerModel() override;

    CleanerModel(const CleanerModel&) = delete;
    CleanerModel& operator=(const CleanerModel&) = delete;

    Preferences* preferences() const { return preferences_; }
    ScanSession* scanSession() const { return scanSession_; }
    Selection* selection() const { return selection_; }
    CleanSession* cleanSession() const { return cleanSession_; }
    HistorySession* history() const { return history_; }
    ExclusionList* exclusions() const { return exclusions_; }
    WatchSettings* watch() const { return watch_; }

    // The report's findings in report order, and one category's (empty when absent).
    const FindingList& allFindings() const { return allFindings_; }
    const FindingList& categoryFindings(std::string_view categoryID) const;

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

    // The lists of one category for QML ("" for the whole report); owned by the model.
    Q_INVOKABLE sorvane::FindingLists* listsFor(const QString& categoryId);

    // What the rows of the model's finding lists read besides their findings.
    FindingRowContext rowContext() const;

    CacheStatistics cacheStatistics() const;

    GroupListModel* groupModel() const { return groupModel_; }
    SectionListModel* sectionModel() const { return sectionModel_; }

    // Asks the window to show the overview, from outside it (the watch's notification).
    void requestOverview() { Q_EMIT overviewRequested(); }

Q_SIGNALS:
    // Every filtered list, total and group order may differ (new report, threshold or
    // sort order).
    void listsChanged();
    void overviewRequested();

private:
    int qmlSharedCacheCount() const { return sharedCacheSummary().count; }
    double qmlSharedCacheBytes() const { return double(sharedCacheSummary().bytes); }

    const std::optional<ScanReport>& report() const { return scanSession_->report(); }
    void takeReport();

    // Caches.
    void validateCaches() const;
    Date cacheNow() const;
    std::string listKey(const FindingList& list) const;
    std::optional<std::vector<std::uint32_t>> positionsOf(const FindingList& list) const;
    std::optional<std::uint32_t> positionOf(const Finding& finding) const;
    const ExclusiveBytesIndex& reportIndex() const;
    // Every list model around a change of the derived lists. With `sameFindings` (the
    // report stays) rows that were shown move; otherwise the lists reset.
    void beginListChange(bool sameFindings);
    void endListChange(ListChange change);
    // A byte total of `list` kept until the caches go stale; `kind` tells the totals apart.
    std::int64_t cachedBytes(char kind, const FindingList& list,
                             const std::function<FindingList()>& members) const;
    void selectionChangedFor(const FindingList* changed);

    Preferences* preferences_ = nullptr;
    ScanSession* scanSession_ = nullptr;
    Selection* selection_ = nullptr;
    CleanSession* cleanSession_ = nullptr;
    HistorySession* history_ = nullptr;
    ExclusionList* exclusions_ = nullptr;
    WatchSettings* watch_ = nullptr;

    FindingList allFindings_;

    mutable std::optional<CacheKey> cacheKey_;
    mutable std::optional<Date> cacheNow_;
    mutable std::unordered_map<std::string, VisibleFindings> visibleCache_;
    mutable std::unordered_map<std::string, std::int64_t> bytesCache_;
    mutable std::optional<std::vector<CategoryGroup>> groupsCache_;
    mutable CacheStatistics statistics_;

    GroupListModel* groupModel_ = nullptr;
    SectionListModel* sectionModel_ = nullptr;
    std::map<QString, FindingLists*> lists_;
};

} // namespace sorvane
