/*
 * Reads the clean history and the Trash on one background thread and puts items back on another,
 * while the session's own state changes on its own thread. follow, the watcher's timer and a
 * finished put back lead to read, whose worker gathers a Reading and posts it to take; take fills
 * the models and then emits refreshed. The workers hold copies or shared constant data and reach
 * the session through post. putBack looks its item up in the lines of the latest reading.
 */
#include "HistorySession.h"

#include "FindingDetails.h"
#include "SettingsPlaces.h"

#include "clean/CleanLock.h"
#include "clean/TrashRestore.h"
#include "model/TextFormat.h"
#include "platform/Paths.h"
#include "scan/Catalog.h"

#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

// One reading of the history, and of the Trash for each item moved there.
struct HistorySession::Reading {
    // Shared and constant, so a put back can go on using these lines on its thread after a newer
    // reading has replaced them here.
    std::shared_ptr<const CleanHistory::Lines> lines;
    std::vector<CleanHistory::PastClean> cleans;            // in the order they began
    std::unordered_set<std::string> inTrash;                // item keys
    std::unordered_map<std::string, std::string> unchecked; // item keys, with why
    QStringList warnings;
};

template <class Work> void HistorySession::post(Work&& work) {
    // Queued on this object: Qt drops the call if the session is destroyed first.
    QMetaObject::invokeMethod(this, std::forward<Work>(work), Qt::QueuedConnection);
}

HistorySession::HistorySession(std::filesystem::path historyFile, std::string home, QObject* parent)
    : QObject(parent)
    , file_(std::move(historyFile))
    , home_(std::move(home))
    , clock_([] { return std::chrono::system_clock::now(); })
    , cleanModel_(new HistoryListModel(this))
    , summary_(QStringLiteral("No cleans yet")) {
    // The timer fires once per burst of changes, and read then runs on the session's thread.
    settle_.setSingleShot(true);
    settle_.setInterval(100);
    connect(&settle_, &QTimer::timeout, this, &HistorySession::read);
    const auto changed = [this] {
        watch(); // a file put in place of another, or a folder made, is watched anew
        scheduleRead();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
}

// Joins both threads while the session is still whole, since their last step calls post on it.
// Results still queued by then are dropped.
HistorySession::~HistorySession() {
    if (reader_.joinable())
        reader_.join();
    if (restorer_.joinable())
        restorer_.join();
}

// A repeated call skips setting up the watch but reads again.
void HistorySession::follow() {
    if (!following_) {
        following_ = true;
        watch();
    }
    read();
}

// The history file and its folder, and the Trash with its files/ and info/; a place
// not made yet is watched through the nearest folder above it that is there.
void HistorySession::watch() {
    std::vector<std::filesystem::path> places{file_, file_.parent_path()};
    if (const auto trash = UserFolders::trashOf(home_)) {
        const std::filesystem::path folder = *trash;
        places.insert(places.end(), {folder, folder / "files", folder / "info"});
    }
    watchPlaces(watcher_, places);
}

// A running timer is not restarted, so steady changes cannot put the read off for ever: changes at
// 0, 60 and 90 ms lead to one read at about 100 ms.
void HistorySession::scheduleRead() {
    if (!settle_.isActive())
        settle_.start();
}

void HistorySession::read() {
    // One reading runs at a time. However many requests arrive meanwhile, the flag makes take
    // start a single further one, which sees the changes the current reading may have missed.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    // reading_ is cleared by the call the old thread posted as its last step, so this join hardly
    // waits.
    if (reader_.joinable())
        reader_.join();
    reader_ = std::jthread([this, file = file_, home = home_] {
        Reading reading;
        CleanHistory::Contents contents = CleanHistory::read(file);
        for (const std::string& warning : contents.warnings)
            reading.warnings.append(text(warning));
        auto lines = std::make_shared<const CleanHistory::Lines>(std::move(contents.entries));
        reading.cleans = CleanHistory::cleansOf(lines->entries());
        const TrashRestore trash(home);
        TrashRestore::Found found = trash.look(*lines);
        reading.inTrash = std::move(found.inTrash);
        reading.unchecked = std::move(found.unchecked);
        // Settles the cleans' figures against what the Trash holds, so it has to come after look
        // has filled inTrash and unchecked, and before lines is moved away.
        CleanHistory::settle(reading.cleans, lines->entries(), reading.inTrash,
                             trash.backInPlace(*lines, reading.inTrash), reading.unchecked);
        reading.lines = std::move(lines);
        // The lambda is mutable so that the reading can be moved on into take instead of copied.
        post([this, reading = std::move(reading)]() mutable { take(std::move(reading)); });
    });
}

// Runs on the session's thread and turns a reading into rows, totals and summary. reading_ is
// cleared first, or the read at the end would merely set readAgain_ again.
void HistorySession::take(Reading reading) {
    reading_ = false;
    const Date now = clock_();
    std::vector<HistoryListModel::Clean> cleans;
    const CleanHistory::Totals total = CleanHistory::totalsOf(reading.cleans);
    // The reading is in the order the cleans began, so walking it backwards puts the newest first:
    // A then B gives the rows B, A.
    for (auto c = reading.cleans.rbegin(); c != reading.cleans.rend(); ++c) {
        HistoryListModel::Clean clean{c->id,           text(localDay(c->started, now, true)),
                                      c->program,      c->freedBytes,
                                      c->trashedBytes, {}};
        for (HistoryEntry& e : c->items) {
            // The key is worked out before the entry is moved into the item below.
            const std::string key = CleanHistory::itemKey(e);
            const bool inTrash = reading.inTrash.contains(key);
            if (!inTrash)
                putBackErrors_.erase(key); // gone from the Trash: the error no longer holds
            const auto error = putBackErrors_.find(key);
            const auto unchecked = reading.unchecked.find(key);
            // An item counts as put back when the history says so or when this session did it,
            // which covers a line that could not be written. Being in the Trash overrules both.
            const bool putBack = !inTrash && (e.putBack || putBack_.contains(key));
            clean.items.push_back({key,
                                   std::move(e),
                                   {},
                                   inTrash,
                                   puttingBack_ && key == puttingBackKey_,
                                   putBack,
                                   error == putBackErrors_.end() ? QString() : error->second,
                                   putBack || unchecked == reading.unchecked.end()
                                       ? QString()
                                       : text(unchecked->second)});
            // Filled in afterwards because the path now lives in the moved entry.
            clean.items.back().homePath = details::homePath(clean.items.back().entry.path, home_);
        }
        cleans.push_back(std::move(clean));
    }
    cleanModel_->setCleans(std::move(cleans));
    freedBytes_ = total.freedBytes;
    trashedBytes_ = total.trashedBytes;
    // front() is the oldest clean, whose start the summary counts from; it may be asked for only
    // when there is one.
    summary_ = reading.cleans.empty()
                   ? QStringLiteral("No cleans yet")
                   : text(freedSummary(total.freedBytes, reading.cleans.size(),
                                       reading.cleans.front().started, now, SmallestUnit::megabyte,
                                       total.trashedBytes));
    warnings_ = std::move(reading.warnings);
    lines_ = std::move(reading.lines);
    loaded_ = true;
    Q_EMIT refreshed();
    // The flag is cleared before the new read, so a request arriving during that one is noted
    // afresh.
    if (std::exchange(readAgain_, false))
        read();
}

void HistorySession::setBlocked(bool blocked) {
    if (blocked == blocked_)
        return;
    // The signal depends on canPutBack, not on the flag: blocking during a put back changes
    // nothing a button shows, as the answer is false before and after.
    const bool could = canPutBack();
    blocked_ = blocked;
    if (could != canPutBack())
        Q_EMIT canPutBackChanged();
}

// Does nothing, and emits nothing, while blocked, while another put back runs, or when the latest
// reading has no such item.
void HistorySession::putBack(const QString& key) {
    const std::string wanted = key.toStdString();
    const auto line = lines_->itemLine(wanted);
    if (!canPutBack() || !line)
        return;
    const HistoryEntry entry = lines_->entries()[*line];
    puttingBack_ = true;
    puttingBackKey_ = wanted;
    putBackErrors_.erase(wanted);
    // Marks the row at once, without waiting for a reading. A reading taken in meanwhile keeps the
    // mark by comparing puttingBackKey_.
    if (HistoryItemListModel* items = cleanModel_->itemsOf(entry.clean))
        items->change(wanted, [](HistoryItemListModel::Item& item) {
            item.puttingBack = true;
            item.putBackError.clear();
        });
    Q_EMIT canPutBackChanged();

    if (restorer_.joinable())
        restorer_.join();
    restorer_ = std::jthread([this, entry, history = lines_, home = home_, file = file_] {
        std::string error;
        bool restored = false;
        // An exception leaving the thread's function would end the program, so failures become the
        // error text. The lock lives until the end of this block and so also covers the append.
        try {
            // A clean empties the Trash as it goes: nothing is put back from under it.
            auto lock = CleanLock::tryAcquire(file.parent_path(), "sorvane-app");
            if (const auto* held = std::get_if<CleanLock::Held>(&lock)) {
                error = TrashRestore::whileCleaning(*held);
            } else {
                TrashRestore(home).restore(entry, *history);
                // Set before the append, so that a failure to write the line is not reported as a
                // failed put back.
                restored = true;
                CleanHistory::append(file, CleanHistory::putBackLine(
                                               entry, "app", std::chrono::system_clock::now()));
            }
        } catch (const std::exception& failure) {
            // Once it is back, a history that cannot say so only misses the line: the
            // row shows it put back all the same while the app runs.
            if (!restored)
                error = failure.what();
        }
        post([this, entry, error = text(error)] {
            const std::string key = CleanHistory::itemKey(entry);
            puttingBack_ = false;
            if (error.isEmpty())
                putBack_.insert(key);
            else
                putBackErrors_[key] = error;
            // Looked up again, since a reading may have changed the rows while the thread worked.
            if (HistoryItemListModel* items = cleanModel_->itemsOf(entry.clean))
                items->change(key, [&](HistoryItemListModel::Item& item) {
                    item.puttingBack = false;
                    item.putBackError = error;
                    if (error.isEmpty()) {
                        item.inTrash = false;
                        item.putBack = true;
                    }
                });
            // puttingBack_ is already false, so listeners to either signal find canPutBack up to
            // date. The read comes last and brings the totals in line with the Trash.
            Q_EMIT canPutBackChanged();
            Q_EMIT putBackFinished(text(key), error);
            read();
        });
    });
}

} // namespace sorvane
