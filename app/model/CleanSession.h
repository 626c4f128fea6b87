#pragma once

#include "CleanPhase.h"
#include "CleanResult.h"
#include "FindingListModel.h"
#include "ItemStatus.h"
#include "OutcomeListModel.h"
#include "RiskGroupListModel.h"

#include "clean/CleanLock.h"
#include "model/Finding.h"
#include "model/Findings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sorvane {

class Preferences;
class ScanSession;
class Selection;

// The clean sheet's flow: the review of copies of the selected findings, the clean on a
// background thread under the clean lock, each item's status and the live figures while
// it runs, and the result with its outcome lists. Lives on the main thread; the clean's
// callbacks come back to it as queued calls.
class CleanSession : public QObject {
    Q_OBJECT
    // "confirm", "cleaning" or "done"; "" while no sheet is shown.
    Q_PROPERTY(QString phase READ qmlPhase NOTIFY phaseChanged)
    Q_PROPERTY(bool isCleaning READ isCleaning NOTIFY isCleaningChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(sorvane::FindingListModel* items READ itemModel CONSTANT)
    Q_PROPERTY(double plannedBytes READ qmlPlannedBytes NOTIFY itemsChanged)
    // What of plannedBytes goes to the Trash: freed only once the Trash is emptied.
    Q_PROPERTY(double plannedTrashedBytes READ qmlPlannedTrashedBytes NOTIFY itemsChanged)
    // The items by risk, careful first, empty groups left out.
    Q_PROPERTY(sorvane::RiskGroupListModel* riskGroups READ riskGroupModel CONSTANT)
    Q_PROPERTY(int finishedCount READ finishedCount NOTIFY itemStatusChanged)
    // The identity of the item being cleaned now, or "".
    Q_PROPERTY(QString runningId READ runningId NOTIFY itemStatusChanged)
    // What the cleaner says it does now.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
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
    // Why the history misses this clean, or some of its items; "" when it misses none.
    Q_PROPERTY(QString historyWarning READ historyWarning NOTIFY resultChanged)
    Q_PROPERTY(sorvane::OutcomeListModel* outcomes READ outcomeModel CONSTANT)
    Q_PROPERTY(sorvane::OutcomeListModel* skippedOutcomes READ skippedOutcomeModel CONSTANT)

public:
    // Cleans in the scan's home with its tools, under the lock beside its scan file, and
    // reviews what `selection` holds while `scan` does not run. All three must outlive it.
    CleanSession(const ScanSession& scan, const Selection& selection,
                 const Preferences& preferences, QObject* parent = nullptr);
    // Stops a running clean and waits for it: a removal under way finishes its item.
    ~CleanSession() override;

    CleanSession(const CleanSession&) = delete;
    CleanSession& operator=(const CleanSession&) = delete;

    // Copies the selected findings, in the order they will be cleaned, for review. Ignored
    // while nothing is selected, a scan runs or a clean runs.
    Q_INVOKABLE void beginReview();
    // Starts cleaning the items on a background thread; a second call while one runs is
    // ignored.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // What the sheet does when it closes: no phase, no items, no statuses. Ignored while
    // a clean runs.
    Q_INVOKABLE void close();

    std::optional<CleanPhase> phase() const { return phase_; }
    void setPhase(std::optional<CleanPhase> phase);
    bool isCleaning() const { return isCleaning_; }
    bool isStopping() const { return isStopping_; }
    // From start() until the clean's end has been taken in.
    bool hasTask() const { return taskActive_; }
    const std::vector<Finding>& items() const { return items_; }
    void setItems(std::vector<Finding> items);
    std::int64_t plannedBytes() const;
    std::int64_t plannedTrashedBytes() const;
    const std::unordered_map<std::string, ItemStatus>& itemStatus() const { return itemStatus_; }
    void setItemStatus(std::unordered_map<std::string, ItemStatus> statuses);
    void setItemStatus(const std::string& id, ItemStatus status);
    std::optional<ItemStatus> status(const std::string& id) const;
    QString runningId() const;
    int finishedCount() const;
    const QString& message() const { return message_; }
    std::int64_t liveFreedBytes() const { return liveFreedBytes_; }
    int liveFreedCleanedCount() const { return liveFreedCleanedCount_; }
    const std::optional<CleanResult>& result() const { return result_; }
    bool hasResult() const { return result_.has_value(); }
    bool wasStopped() const { return result_ && result_->wasStopped; }
    int cleanedCount() const;
    int partialCount() const;
    int trashedCount() const;
    QString historyWarning() const;

    FindingListModel* itemModel() const { return itemModel_; }
    RiskGroupListModel* riskGroupModel() const { return riskGroupModel_; }
    OutcomeListModel* outcomeModel() const { return outcomeModel_; }
    OutcomeListModel* skippedOutcomeModel() const { return skippedOutcomeModel_; }

Q_SIGNALS:
    void phaseChanged();
    void isCleaningChanged();
    void isStoppingChanged();
    void itemsChanged();
    void itemStatusChanged();
    void messageChanged();
    void liveFreedBytesChanged();
    void liveFreedCleanedCountChanged();
    void resultChanged();
    // A clean ran to its end or was stopped: the disk may have changed. Not sent when the
    // clean could not start.
    void cleaned();

private:
    QString qmlPhase() const;
    double qmlPlannedBytes() const { return double(plannedBytes()); }
    double qmlPlannedTrashedBytes() const { return double(plannedTrashedBytes()); }
    double qmlLiveFreedBytes() const { return double(liveFreedBytes_); }
    double qmlFreedBytes() const { return result_ ? double(result_->freedBytes) : 0.0; }
    double qmlFreeBefore() const { return result_ ? double(result_->freeBefore) : 0.0; }
    double qmlFreeAfter() const { return result_ ? double(result_->freeAfter) : 0.0; }
    double qmlTrashedBytes() const;
    double qmlDeletedBytes() const;

    // The sentence for every item when another clean holds the lock, or nothing once this
    // clean holds it.
    std::optional<std::string> takeLock();
    void finish(std::vector<CleanupOutcome> outcomes, std::int64_t freeBefore,
                std::int64_t freeAfter, bool ran = true,
                std::optional<std::string> historyWarning = std::nullopt);
    void setIsCleaning(bool cleaning);
    void setIsStopping(bool stopping);
    void setMessage(const QString& message);
    void setResult(std::optional<CleanResult> result);
    void setOutcomeStatus(const CleanupOutcome& outcome);
    void deriveLiveFigures();

    // Runs `work` on this object's thread later; dropped if the session is gone by then.
    template <class Work> void post(Work&& work);

    const ScanSession& scan_;
    const Selection& selection_;

    std::optional<CleanPhase> phase_;
    bool isCleaning_ = false;
    bool isStopping_ = false;
    bool taskActive_ = false;
    std::vector<Finding> items_;
    std::optional<ExclusiveBytesIndex> itemIndex_;
    std::unordered_map<std::string, ItemStatus> itemStatus_;
    QString message_;
    std::int64_t liveFreedBytes_ = 0;
    int liveFreedCleanedCount_ = 0;
    std::unordered_map<std::string, std::int64_t> partlyFreed_; // by id, for this clean
    std::int64_t liveFreedInPart_ = 0;
    std::optional<CleanResult> result_;

    FindingListModel* itemModel_ = nullptr;
    RiskGroupListModel* riskGroupModel_ = nullptr;
    OutcomeListModel* outcomeModel_ = nullptr;
    OutcomeListModel* skippedOutcomeModel_ = nullptr;

    // Last, so they are joined before anything they use goes.
    std::optional<CleanLock> lock_; // held from the start of a clean to its end
    std::jthread thread_;
};

} // namespace sorvane
