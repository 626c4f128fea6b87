#include "CleanerModel.h"

#include "clean/CleanHistory.h"

namespace sorvane {

CleanerModel::CleanerModel(CleanerModelOptions options, QObject* parent)
    : QObject(parent) {
    preferences_ = new Preferences(options.settingsFile, this);
    watch_ = new WatchSettings(options.settingsFile, this);
    scanSession_ =
        new ScanSession(std::move(static_cast<ScanSessionOptions&>(options)), *preferences_, this);
    selection_ = new Selection(this);
    groupModel_ = new GroupListModel(*this, this);
    sectionModel_ = new SectionListModel(*this, this);
    // The derived lists follow each change of the parts through signals that come before
    // the parts' property signals, so that no binding reads them stale.
    connect(selection_, &Selection::changedFor, this, &CleanerModel::selectionChangedFor);
    cleanSession_ = new CleanSession(*scanSession_, *selection_, *preferences_, this);
    history_ = new HistorySession(CleanHistory::fileBeside(scanSession_->scanFile()),
                                  scanSession_->home(), this);
    exclusions_ = new ExclusionList(scanSession_->exclusionsFile(), scanSession_->home(), this);
    // What the list keeps from now on goes from the report with the next scan.
    // A clean under way scans again when it ends anyway.
    connect(
        exclusions_, &ExclusionList::edited, this,
        [this] {
            if (!cleanSession_->isCleaning())
                scanSession_->scan();
        },
        Qt::QueuedConnection);
    // The app's own clean holds the lock and empties the Trash: nothing is put back then.
    connect(cleanSession_, &CleanSession::isCleaningChanged, history_, [this] {
        history_->setBlocked(cleanSession_->isCleaning());
        scanSession_->holdReport(cleanSession_->isCleaning());
    });
    // What was put back has left the Trash: its finding and every total follow at once.
    connect(history_, &HistorySession::putBackFinished, scanSession_,
            [this] { scanSession_->measureTrash(); });

    connect(scanSession_, &ScanSession::scanStarted, selection_, &Selection::clear);
    connect(scanSession_, &ScanSession::reportAboutToChange, this,
            [this] { beginListChange(false); });
    connect(scanSession_, &ScanSession::reportReplaced, this, &CleanerModel::takeReport);
    connect(preferences_, &Preferences::listingAboutToChange, this,
            [this] { beginListChange(true); });
    connect(preferences_, &Preferences::listingChanged, this, &CleanerModel::endListChange);
    // Every clean that ran, a stopped one too, is followed by a fresh report.
    connect(cleanSession_, &CleanSession::cleaned, scanSession_, &ScanSession::scan,
            Qt::QueuedConnection);
}

CleanerModel::~CleanerModel() {
    // The clean first, then the scan: each waits for its thread.
    delete cleanSession_;
    cleanSession_ = nullptr;
    delete scanSession_;
    scanSession_ = nullptr;
}

void CleanerModel::takeReport() {
    allFindings_.clear();
    if (report())
        for (const Finding& f : report()->findings)
            allFindings_.push_back(&f);
    // The cache key tells scans apart by time and count; the cached lists point into the
    // old report, so they go even when those happen to match.
    cacheKey_.reset();
    selection_->setReport(report() ? &*report() : nullptr);
    endListChange(ListChange::report);
}

FindingRowContext CleanerModel::rowContext() const {
    return {preferences_, selection_, cleanSession_, scanSession_->home()};
}

CleanerModel::CacheStatistics CleanerModel::cacheStatistics() const {
    CacheStatistics statistics = statistics_;
    statistics.selectedBytesBuilds = selection_->bytesBuilds();
    return statistics;
}

} // namespace sorvane
