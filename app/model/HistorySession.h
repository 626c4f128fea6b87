#pragma once

#include "HistoryListModel.h"

#include "clean/CleanHistory.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {

// What every clean did, the app's and the command line's alike, for the History page: the
// cleans newest first with their items and what they freed, followed live as cleans of
// either program add to the history and as the Trash changes; and putting back what a
// clean moved to the Trash. Reading the history and the Trash, and putting back, happen
// on background threads; lives on the main thread.
class HistorySession : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvane::HistoryListModel* cleans READ cleanModel CONSTANT)
    // The history has been read once.
    Q_PROPERTY(bool loaded READ loaded NOTIFY refreshed)
    Q_PROPERTY(int cleanCount READ cleanCount NOTIFY refreshed)
    Q_PROPERTY(double freedBytes READ qmlFreedBytes NOTIFY refreshed)
    // What the cleans moved to the Trash that is there still: freed once it is emptied.
    Q_PROPERTY(double trashedBytes READ qmlTrashedBytes NOTIFY refreshed)
    // "Freed 12.40 GB in 9 cleans since 3 March", with " · 350 MB in the Trash still" when
    // some is, or "No cleans yet".
    Q_PROPERTY(QString summary READ summary NOTIFY refreshed)
    // The damaged lines that were skipped.
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY refreshed)
    // Whether an item can be put back now: not while a clean or another put back runs.
    Q_PROPERTY(bool canPutBack READ canPutBack NOTIFY canPutBackChanged)

public:
    // The history file beside the saved report (where the clean lock is too), and the
    // home folder whose Trash the cleans moved items to.
    HistorySession(std::filesystem::path historyFile, std::string home, QObject* parent = nullptr);
    // Waits for a read or a put back under way.
    ~HistorySession() override;

    HistorySession(const HistorySession&) = delete;
    HistorySession& operator=(const HistorySession&) = delete;

    HistoryListModel* cleanModel() const { return cleanModel_; }
    bool loaded() const { return loaded_; }
    int cleanCount() const { return cleanModel_->count(); }
    std::int64_t freedBytes() const { return freedBytes_; }
    std::int64_t trashedBytes() const { return trashedBytes_; }
    QString summary() const { return summary_; }
    QStringList warnings() const { return warnings_; }
    bool canPutBack() const { return !blocked_ && !puttingBack_; }
    // A put back holds the clean lock: no clean starts meanwhile.
    bool isPuttingBack() const { return puttingBack_; }

    // Reads the history and follows it from now on; again only reads it once more.
    Q_INVOKABLE void follow();
    // Puts the item of `key` (an item's key role) back where it was, on a background
    // thread, under the clean lock. putBackFinished tells how it went.
    Q_INVOKABLE void putBack(const QString& key);
    // While a clean of this app runs nothing is put back.
    void setBlocked(bool blocked);

    // For tests: the clock the dates of the cleans are told against.
    void setClock(std::function<Date()> clock) { clock_ = std::move(clock); }

Q_SIGNALS:
    // Each time a reading of the history and the Trash has been taken in.
    void refreshed();
    void canPutBackChanged();
    // `error` is the sentence that says why it stayed in the Trash, or "".
    void putBackFinished(const QString& key, const QString& error);

private:
    double qmlFreedBytes() const { return double(freedBytes_); }
    double qmlTrashedBytes() const { return double(trashedBytes_); }

    struct Reading;
    template <class Work> void post(Work&& work);
    void watch();
    void scheduleRead();
    void read();
    void take(Reading reading);

    std::filesystem::path file_;
    std::string home_;
    std::function<Date()> clock_;
    HistoryListModel* cleanModel_ = nullptr;
    QFileSystemWatcher watcher_;
    QTimer settle_; // changes a moment apart are read once
    bool following_ = false;
    bool reading_ = false;
    bool readAgain_ = false;
    bool loaded_ = false;
    bool blocked_ = false;
    bool puttingBack_ = false;
    std::int64_t freedBytes_ = 0;
    std::int64_t trashedBytes_ = 0;
    QString summary_;
    QStringList warnings_;
    // Of the latest reading; shared with a put back under way.
    std::shared_ptr<const CleanHistory::Lines> lines_ =
        std::make_shared<const CleanHistory::Lines>();
    std::set<std::string> putBack_; // the keys of items put back from here
    std::map<std::string, QString> putBackErrors_;
    std::string puttingBackKey_;
    std::jthread reader_;
    std::jthread restorer_;
};

} // namespace sorvane
