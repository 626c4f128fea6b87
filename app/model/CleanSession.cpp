/*
 * Takes the selected findings from review through a clean to its result, with the removal itself
 * on a worker thread. beginReview() copies the selection, start() takes the lock and hands the
 * worker its own copies, and the worker sends statuses, messages and at last its outcomes back
 * through post(), so it never changes the session's fields itself. finish() ends both a clean that
 * ran and one that was refused the lock. taskActive_ is set from start() until near the end of
 * finish() and bars a second start meanwhile.
 */
#include "CleanSession.h"

#include "Preferences.h"
#include "ScanSession.h"
#include "Selection.h"

#include "clean/CleanHistory.h"
#include "clean/SafetyGuard.h"
#include "scan/DiskUsage.h"

#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <memory>

namespace sorvane {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

// The work runs after the caller has moved on, so a posted lambda must hold its data by value, not
// by reference to the worker's locals.
template <class Work> void CleanSession::post(Work&& work) {
    // Queued on this object: Qt drops the call if the session is destroyed first.
    QMetaObject::invokeMethod(this, std::forward<Work>(work), Qt::QueuedConnection);
}

CleanSession::CleanSession(const ScanSession& scan, const Selection& selection,
                           const Preferences& preferences, QObject* parent)
    : QObject(parent)
    , scan_(scan)
    , selection_(selection) {
    itemModel_ = new FindingListModel(
        FindingRowContext{&preferences, &selection, this, scan.home()},
        [this] {
            // These pointers last only until items_ is replaced, which is why setItems() makes the
            // swap between beginRefresh() and endRefresh().
            FindingList list;
            for (const Finding& f : items_)
                list.push_back(&f);
            return list;
        },
        this);
    riskGroupModel_ = new RiskGroupListModel(this);
    outcomeModel_ = new OutcomeListModel(false, this);
    skippedOutcomeModel_ = new OutcomeListModel(true, this);
    // The items are copies: their rows are matched by identity, not address.
    connect(&selection, &Selection::changedFor, this, [this] {
        if (!items_.empty())
            itemModel_->selectionChanged(nullptr);
    });
}

// Joining here, in the body, keeps every member alive while the worker winds down. The lock is
// released only afterwards, when the members go.
CleanSession::~CleanSession() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

// The isCleaning_ check keeps items_ and the statuses from being replaced under a clean whose
// callbacks still refer to them by id.
void CleanSession::beginReview() {
    if (selection_.ids().empty() || scan_.isScanning() || isCleaning_)
        return;
    std::vector<Finding> items;
    for (const Finding* f : selection_.findings())
        items.push_back(*f);
    // Listed in the order they will be cleaned.
    items = Cleaner::cleaningOrder(std::move(items));
    std::unordered_map<std::string, ItemStatus> statuses;
    for (const Finding& f : items)
        statuses.emplace(f.id(), ItemStatus::pending);
    // The items go in before the statuses, because setting the statuses derives the live figures
    // from items_. The phase comes last, so the sheet opens on complete data with the previous
    // result gone.
    setItems(std::move(items));
    setItemStatus(std::move(statuses));
    setResult(std::nullopt);
    setPhase(CleanPhase::confirm);
}

void CleanSession::start() {
    if (taskActive_)
        return; // one clean at a time
    if (items_.empty()) {
        setIsStopping(false);
        return;
    }
    // Set before anything is announced, so a slot that calls start() again in response returns at
    // once.
    taskActive_ = true;
    setPhase(CleanPhase::cleaning);
    setIsCleaning(true);
    if (const auto refused = takeLock()) {
        // Nothing starts: every item is skipped with the reason, and the report stays.
        std::vector<CleanupOutcome> outcomes;
        for (const Finding& item : items_)
            outcomes.push_back(
                {item, false, *refused, std::nullopt, false, 0, 0, std::nullopt, std::nullopt});
        // One reading serves as both before and after, so the freed figure comes out as 0.
        const std::int64_t free = DiskUsage::volumeCapacity(scan_.home()).second;
        finish(std::move(outcomes), free, free, /*ran=*/false);
        return;
    }

    if (thread_.joinable())
        thread_.join();
    // The worker gets copies of the items and paths. The runner is only pointed to and belongs to
    // the scan session, which therefore has to outlive the thread.
    thread_ = std::jthread([this, items = items_, home = scan_.home(),
                            historyFile = CleanHistory::fileBeside(scan_.scanFile()),
                            exclusionsFile = scan_.exclusionsFile(),
                            runner = &scan_.runner()](std::stop_token stop) {
        const std::int64_t freeBefore = DiskUsage::volumeCapacity(home).second;
        // The list as it is now: what it keeps is refused, whatever the report says.
        Cleaner cleaner(SafetyGuard(home), *runner, Exclusions::read(exclusionsFile, home));
        // Written here, off the interface thread, as each item ends.
        CleanHistory::Recorder history(historyFile, "app", std::chrono::system_clock::now());
        std::vector<CleanupOutcome> outcomes = cleaner.clean(
            items,
            [this](const Finding& f) {
                // The id is copied because the finding is only lent to this callback and the
                // queued call runs later.
                post([this, id = f.id()] { setItemStatus(id, ItemStatus::running); });
            },
            [this, &history](const CleanupOutcome& outcome) {
                // Recorded before it is posted, so the history does not depend on the session
                // still being there to receive the call.
                history.record(outcome);
                post([this, outcome] { setOutcomeStatus(outcome); });
            },
            [this](const std::string& message) {
                post([this, message = text(message)] { setMessage(message); });
            },
            stop);
        const std::int64_t freeAfter = DiskUsage::volumeCapacity(home).second;
        // Shared ownership lets finish() move the outcomes out: a vector captured by value would
        // be const inside this lambda and would have to be copied.
        auto finished = std::make_shared<std::vector<CleanupOutcome>>(std::move(outcomes));
        // The history's failure is read here, after the last item was recorded, and travels with
        // the outcomes because the recorder ends with the thread.
        post([this, finished, freeBefore, freeAfter, missed = history.failure()] {
            finish(std::move(*finished), freeBefore, freeAfter, true, missed);
        });
    });
}

// Returning nothing means lock_ now holds the lock. Any text returned becomes the reason given for
// every item, and an exception while acquiring is turned into such a text too, so start() has one
// refusal path.
std::optional<std::string> CleanSession::takeLock() {
    try {
        auto lock = CleanLock::tryAcquire(scan_.scanFile().parent_path(), "sorvane-app");
        if (const auto* held = std::get_if<CleanLock::Held>(&lock))
            return CleanLock::refusal(*held) +
                   " Wait for it to finish, then clean again. Nothing was changed.";
        lock_.emplace(std::move(std::get<CleanLock>(lock)));
        return std::nullopt;
    } catch (const std::exception& error) {
        return "The clean could not start (" + std::string(error.what()) +
               "). Nothing was changed.";
    }
}

void CleanSession::finish(std::vector<CleanupOutcome> outcomes, std::int64_t freeBefore,
                          std::int64_t freeAfter, bool ran,
                          std::optional<std::string> historyWarning) {
    // Callbacks may still be queued behind this; the outcomes are final.
    for (const CleanupOutcome& outcome : outcomes)
        setOutcomeStatus(outcome);
    CleanResult result;
    // Other programs may write during a clean: with 100 bytes free before and 90 after, the
    // difference of -10 is reported as 0.
    result.freedBytes = std::max<std::int64_t>(0, freeAfter - freeBefore);
    result.freeBefore = freeBefore;
    result.freeAfter = freeAfter;
    result.outcomes = std::move(outcomes);
    // Read before setIsStopping(false) below clears the flag; afterwards the result could not tell
    // a stopped clean from a full one.
    result.wasStopped = isStopping_;
    result.historyWarning = std::move(historyWarning);
    // The result is in place before the phase turns to done, so whatever reacts to the phase can
    // already read it.
    setResult(std::move(result));
    setIsCleaning(false);
    setPhase(CleanPhase::done);
    // Sent while the lock is held and taskActive_ is still set, so a directly connected slot
    // cannot start another clean from here.
    if (ran)
        Q_EMIT cleaned();
    if (thread_.joinable())
        thread_.join(); // it has nothing left to do after handing over its outcomes
    // Released only once the thread has been joined, so no other clean can take the lock while
    // this worker is alive.
    lock_.reset();
    taskActive_ = false;
    setIsStopping(false);
}

void CleanSession::stop() {
    if (!taskActive_ || isStopping_)
        return;
    // This only asks: the flag stays set until finish() has copied it into the result, and the
    // worker ends when the cleaner heeds the stop token.
    setIsStopping(true);
    thread_.request_stop();
}

// The result is kept, so its figures stay readable after the sheet closes; the next beginReview()
// clears it.
void CleanSession::close() {
    if (isCleaning_)
        return;
    setPhase(std::nullopt);
    setItems({});
    setItemStatus({});
}

void CleanSession::setPhase(std::optional<CleanPhase> phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

void CleanSession::setIsCleaning(bool cleaning) {
    if (cleaning == isCleaning_)
        return;
    isCleaning_ = cleaning;
    Q_EMIT isCleaningChanged();
}

void CleanSession::setIsStopping(bool stopping) {
    if (stopping == isStopping_)
        return;
    isStopping_ = stopping;
    Q_EMIT isStoppingChanged();
}

void CleanSession::setMessage(const QString& message) {
    if (message == message_)
        return;
    message_ = message;
    Q_EMIT messageChanged();
}

void CleanSession::setItems(std::vector<Finding> items) {
    if (items == items_)
        return;
    itemModel_->beginRefresh();
    // The index is built from items_, so it is dropped before the swap and rebuilt from the new
    // items after it. Its positions must match those in items_, as deriveLiveFigures() relies on
    // that.
    itemIndex_.reset();
    items_ = std::move(items);
    itemIndex_.emplace(items_);
    itemModel_->endRefresh();
    riskGroupModel_->setItems(items_);
    Q_EMIT itemsChanged();
}

std::int64_t CleanSession::plannedBytes() const {
    return totalExclusiveBytes(items_);
}

std::int64_t CleanSession::plannedTrashedBytes() const {
    return cleanFigures(items_).trashedBytes;
}

void CleanSession::setItemStatus(std::unordered_map<std::string, ItemStatus> statuses) {
    // Cleared even when the statuses are equal, so amounts from an earlier clean cannot count
    // towards the next one.
    partlyFreed_.clear();
    if (statuses != itemStatus_) {
        itemStatus_ = std::move(statuses);
        itemModel_->statusChanged({});
        Q_EMIT itemStatusChanged();
    }
    deriveLiveFigures();
}

void CleanSession::setItemStatus(const std::string& id, ItemStatus status) {
    auto it = itemStatus_.find(id);
    if (it == itemStatus_.end() || it->second != status) {
        itemStatus_[id] = status;
        itemModel_->statusChanged(id);
        Q_EMIT itemStatusChanged();
    }
    deriveLiveFigures();
}

std::optional<ItemStatus> CleanSession::status(const std::string& id) const {
    auto it = itemStatus_.find(id);
    if (it == itemStatus_.end())
        return std::nullopt;
    return it->second;
}

QString CleanSession::runningId() const {
    for (const auto& [id, status] : itemStatus_)
        if (status == ItemStatus::running)
            return QString::fromStdString(id);
    return {};
}

// Skipped items count as finished too: of five items with two cleaned, one partial, one skipped
// and one running, the count is 4.
int CleanSession::finishedCount() const {
    return static_cast<int>(std::count_if(itemStatus_.begin(), itemStatus_.end(), [](auto& entry) {
        return entry.second == ItemStatus::cleaned || entry.second == ItemStatus::partial ||
               entry.second == ItemStatus::skipped;
    }));
}

void CleanSession::setOutcomeStatus(const CleanupOutcome& outcome) {
    // Stored before the status is set, since that call derives the live figures from it. It is
    // assigned, not added, so finish() can apply the same outcome again without counting it twice.
    if (outcome.partial)
        partlyFreed_[outcome.id()] = outcome.freedBytes;
    setItemStatus(outcome.id(), outcome.succeeded ? ItemStatus::cleaned
                                : outcome.partial ? ItemStatus::partial
                                                  : ItemStatus::skipped);
}

// For example, with one item deleted for 1000 bytes, one moved to the Trash and one cleaned in
// part for 300, the count is 2 and the bytes are 1300.
void CleanSession::deriveLiveFigures() {
    const int count =
        static_cast<int>(std::count_if(itemStatus_.begin(), itemStatus_.end(), [](auto& entry) {
            return entry.second == ItemStatus::cleaned;
        }));
    std::int64_t inPart = 0;
    for (const auto& [id, freed] : partlyFreed_)
        if (status(id) == ItemStatus::partial)
            inPart += freed;
    // Most steps, such as pending to running, change neither input, and this spares them the walk
    // over the items and the index total.
    if (count == liveFreedCleanedCount_ && inPart == liveFreedInPart_)
        return;
    liveFreedInPart_ = inPart;
    std::vector<std::uint32_t> cleanedItems;
    for (std::uint32_t i = 0; i < items_.size(); ++i)
        // What went to the Trash is not freed until the Trash is emptied.
        if (status(items_[i].id()) == ItemStatus::cleaned &&
            items_[i].action.kind != CleanupAction::Case::moveToTrash)
            cleanedItems.push_back(i);
    // What went of items cleaned in part, as the cleaner measured it, adds to the rest.
    const std::int64_t bytes =
        (count == 0 || !itemIndex_ ? 0 : itemIndex_->total(cleanedItems)) + inPart;
    // Both figures are set before either is announced, so observers see them agree.
    const bool bytesChanged = bytes != liveFreedBytes_;
    liveFreedCleanedCount_ = count;
    liveFreedBytes_ = bytes;
    Q_EMIT liveFreedCleanedCountChanged();
    // An item that went to the Trash raises the count but not the bytes, so only the count is
    // announced for it.
    if (bytesChanged)
        Q_EMIT liveFreedBytesChanged();
}

void CleanSession::setResult(std::optional<CleanResult> result) {
    if (result == result_)
        return;
    result_ = std::move(result);
    const std::vector<CleanupOutcome> none;
    // Both lists get every outcome; the flag given at construction tells them apart. They are
    // filled before resultChanged, so a slot on that signal finds them up to date.
    outcomeModel_->setOutcomes(result_ ? result_->outcomes : none);
    skippedOutcomeModel_->setOutcomes(result_ ? result_->outcomes : none);
    Q_EMIT resultChanged();
}

int CleanSession::cleanedCount() const {
    return result_ ? static_cast<int>(result_->cleanedOutcomes().size()) : 0;
}

int CleanSession::partialCount() const {
    return result_ ? static_cast<int>(result_->partialOutcomes().size()) : 0;
}

int CleanSession::trashedCount() const {
    return result_ ? static_cast<int>(result_->trashedFindings().size()) : 0;
}

double CleanSession::qmlTrashedBytes() const {
    if (!result_)
        return 0.0;
    std::int64_t bytes = 0;
    // Sums over every outcome, not just the cleaned ones, so what an item cleaned in part sent to
    // the Trash is included.
    for (const CleanupOutcome& outcome : result_->outcomes)
        bytes += outcome.trashedBytes;
    return double(bytes);
}

double CleanSession::qmlDeletedBytes() const {
    return result_ ? double(totalExclusiveBytes(result_->deletedFindings())) : 0.0;
}

QString CleanSession::historyWarning() const {
    return result_ && result_->historyWarning ? text(*result_->historyWarning) : QString();
}

QString CleanSession::qmlPhase() const {
    return phase_ ? text(rawValue(*phase_)) : QString();
}

} // namespace sorvane
