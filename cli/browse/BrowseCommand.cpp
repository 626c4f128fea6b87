// `sorvane browse`: the terminal browser's driver. It owns the terminal, the screen model
// and one background thread at a time (a scan or a clean), whose news comes back to the
// loop here as calls queued for it; only this thread touches the model and the screen.

#include "Browser.h"
#include "Terminal.h"

#include "CleanRun.h"
#include "Cli.h"
#include "CommandLine.h"
#include "HistoryRun.h"
#include "ReportTable.h"
#include "ScanRun.h"

#include "model/Exclusions.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "platform/Files.h"
#include "platform/Interrupts.h"
#include "platform/Terminal.h"
#include "platform/Wakeup.h"
#include "scan/DiskUsage.h"
#include "scan/Scanner.h"
#include "tools/ToolRunner.h"

#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace sorvane::cli {

namespace {

using browse::Browser;
using browse::Key;
using browse::Request;
using browse::View;

// Runs the browsing loop: take what the worker queued, read the waiting keys, draw, then wait to
// be woken. A key goes to the Browser, which updates its own state and answers with a Request;
// act() carries that out and hands the result back through the Browser's setters. The worker's
// news travels through post(), and finish() queues the last call, after which the thread is joined
// and afterWork() decides what follows. Leaving takes two steps, because ending_ only asks the
// work to stop and the loop goes on until the thread has been joined. browseCommand() checks the
// arguments and picks the starting report before it builds the driver.
class Driver {
public:
    Driver(std::string home, ScanArguments arguments)
        : home_(std::move(home))
        , arguments_(std::move(arguments))
        , browser_(home_, std::chrono::system_clock::now()) {
        // The watcher's thread takes no resize signal: the loop's wait needs it.
        const platform::ResizeSignalsHeld held;
        interrupts_.emplace();
    }

    // Without a saved report the first scan starts here, and the loop then draws its progress.
    int run(std::optional<ScanReport> saved) {
        // A stop callback runs on the thread that requests the stop, or right here if that has
        // already happened, so it does no more than wake the loop.
        const std::stop_callback interrupted(interrupts_->token(), [this] { wakeup_.wake(); });
        if (saved)
            browser_.setReport(std::move(*saved));
        else
            startScan();
        bool dirty = true;
        while (true) {
            // The ending_ test makes this run once; without it each pass would ask for the stop
            // again while the worker winds down.
            if (interrupts_->interrupted() && !ending_) {
                // SIGINT, SIGTERM or SIGHUP: stop what runs, then leave.
                ending_ = true;
                stopWork();
            }
            runQueued(dirty);
            // Takes the keys that are waiting before drawing once, so a burst of them costs one
            // frame. A quit leaves the rest unread.
            while (const std::optional<Key> key = terminal_.readKey()) {
                dirty = true;
                if (act(browser_.handle(*key)))
                    break;
            }
            // A worker still running keeps the loop alive, so its queued calls are run and it is
            // joined before run() returns.
            if (ending_ && !worker_.joinable())
                break;
            if (dirty) {
                const auto [width, height] = terminal_.size();
                terminal_.draw(browser_.render(width, height));
                dirty = false;
            }
            // Until a key, news from the worker, a signal or a resize; then draw again.
            wakeup_.wait(0, std::chrono::milliseconds(500));
            dirty = true;
        }
        // Both a signal and the interrupt key give the interrupted exit code; leaving with q gives
        // exitOK, even when a clean was stopped for it.
        return interrupts_->interrupted() || interruptedByKey_ ? exitInterrupted : exitOK;
    }

private:
    // Runs on the loop's thread what the worker queued; true when there was any.
    void runQueued(bool& dirty) {
        std::deque<std::function<void()>> calls;
        {
            // The lock covers just the swap. The calls then run without it, so the worker can go
            // on posting meanwhile.
            std::lock_guard guard(lock_);
            calls.swap(queue_);
        }
        for (auto& call : calls)
            call();
        if (!calls.empty())
            dirty = true;
        // Set by the call from finish(), which stands behind the worker's earlier posts in the
        // queue. So their effects are in the model before the join and before afterWork() starts
        // anything new.
        if (workDone_) {
            workDone_ = false;
            if (worker_.joinable())
                worker_.join();
            afterWork();
        }
    }

    void post(std::function<void()> call) {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(call));
        }
        wakeup_.wake();
    }

    // What one key asked for; true when the loop should stop reading keys now.
    bool act(Request request) {
        switch (request) {
        case Request::none:
            return false;
        // The Browser sends this request both on entering and on leaving the review. It changes
        // its view first, so the view tells the two apart.
        case Request::review:
            if (browser_.view() != View::review) {
                run_.reset(); // back from the review: the lock goes
                return false;
            }
            openReview();
            return false;
        case Request::clean:
            startClean();
            return false;
        case Request::stopClean:
            // Only asks: the clean reports its end through the queue as usual, and the screen then
            // moves on to the result.
            workStop_.request_stop();
            return false;
        case Request::exclude:
            exclude();
            return false;
        case Request::undoExclude:
            undoExclude();
            return false;
        case Request::history:
            showHistory();
            return false;
        case Request::restore:
            restore();
            return false;
        case Request::interrupted:
            interruptedByKey_ = true;
            [[fallthrough]];
        case Request::quit:
            ending_ = true;
            stopWork();
            return true;
        }
        return false;
    }

    // `x`: the item's path joins the exclusions, as `sorvane exclude add` writes it.
    void exclude() {
        try {
            const std::string entry = exclusionArgument(browser_.excluding(), home_);
            Exclusions::addTo(Exclusions::defaultFile(home_), entry, home_);
            // Reached only when addTo() did not throw. The raw entry is kept for the undo, since
            // the printable form shown on screen may differ from what the file holds.
            excludedEntry_ = entry;
            browser_.excluded(printable(entry));
        } catch (const ArgumentError& error) {
            browser_.setNotice(printable(error.message()));
        } catch (const std::exception& error) {
            browser_.setNotice("The exclusions could not be changed (" + printable(error.what()) +
                               ").");
        }
    }

    void undoExclude() {
        try {
            Exclusions::removeFrom(Exclusions::defaultFile(home_), excludedEntry_, home_);
            browser_.undone();
        } catch (const std::exception& error) {
            browser_.setNotice("The exclusions could not be changed (" + printable(error.what()) +
                               ").");
        }
    }

    void showHistory() {
        const Date now = std::chrono::system_clock::now();
        const HistoryState state = readHistory(home_, std::nullopt, now);
        std::vector<browse::HistoryLine> lines;
        for (const std::string& warning : state.warnings)
            lines.push_back({printable(warning), false, std::nullopt, browse::Style::bad});
        // The test also guards front(), which must not be called on an empty list.
        if (!state.cleans.empty())
            lines.push_back({freedSummary(state.total.freedBytes, state.cleans.size(),
                                          state.cleans.front().started, now, SmallestUnit::byte,
                                          state.total.trashedBytes) +
                                 ".",
                             true, std::nullopt, browse::Style::strong});
        // Walks backwards, so the clean recorded last is listed first.
        for (auto c = state.cleans.rbegin(); c != state.cleans.rend(); ++c) {
            lines.push_back({cleanHeading(*c, now), true, std::nullopt, browse::Style::strong});
            for (const HistoryEntry& e : c->items) {
                const bool inTrash = state.inTrash.contains(CleanHistory::itemKey(e));
                // The ID is filled in just for items still in the Trash; the Browser answers `r`
                // with a restore only on a line that has one.
                lines.push_back(
                    {historyMark(e) + " " + printable(e.title) + ": " +
                         (e.putBack ? std::string("put back") : printable(e.message)) +
                         (inTrash ? " \u00B7 in the Trash: r puts it back" : ""),
                     false,
                     inTrash ? std::optional(state.idOf(CleanHistory::itemKey(e))) : std::nullopt,
                     inTrash ? browse::Style::review : browse::Style::plain});
            }
        }
        browser_.showHistory(std::move(lines));
    }

    // `r`: as `sorvane restore ID` does; the history is read again after.
    void restore() {
        std::vector<std::string> warnings;
        // The answer is either one sentence of refusal or a line for each thing handled; both end
        // up in the notice.
        const auto result = putBack({browser_.restoring()}, home_, warnings);
        std::string said;
        if (const auto* refusal = std::get_if<std::string>(&result))
            said = *refusal;
        else
            for (const PutBackLine& line : std::get<std::vector<PutBackLine>>(result))
                said += line.line;
        for (const std::string& warning : warnings)
            said += " " + warning;
        // The history view is already open, so this replaces its lines and leaves the cursor where
        // it was, as far as the new length allows.
        showHistory();
        browser_.setNotice(said);
    }

    void openReview() {
        // Checked before CleanRun::start(), so a report that is too old never gets as far as
        // taking the lock.
        if (browser_.report().isStale(std::chrono::system_clock::now())) {
            browser_.refuseReview("The saved scan is more than 7 days old. Quit and run "
                                  "`sorvane browse --rescan` to scan again.");
            return;
        }
        auto started = CleanRun::start(home_);
        if (auto* refusal = std::get_if<std::string>(&started)) {
            browser_.refuseReview(std::move(*refusal));
            return;
        }
        // Kept for the whole review and the clean after it. It is dropped on leaving the review
        // or, after a clean, once the worker has been joined.
        run_ = std::move(std::get<std::unique_ptr<CleanRun>>(started));
        browser_.showReview(run_->plan(browser_.reviewed()));
    }

    void startScan() {
        // While the Browser is scanning it ignores keys other than those that leave, so no review
        // or second worker can start meanwhile.
        browser_.setScanning("Starting");
        startWorker([this](std::stop_token stop) {
            ToolRunner runner;
            ScanReport report = Scanner(scanOptions(arguments_, home_), runner)
                                    .scan(
                                        [this](const ScanProgress& event) {
                                            // Worded on the worker and captured by value, because
                                            // the event is just a reference lent to this callback.
                                            std::string line = progressLine(event);
                                            post([this, line = std::move(line)] {
                                                if (browser_.scanning())
                                                    browser_.setScanning(line);
                                            });
                                        },
                                        stop);
            const bool stopped = stop.stop_requested();
            // The lambda is mutable so that the report can be moved out of it instead of copied.
            post([this, stopped, report = std::move(report)]() mutable {
                if (stopped)
                    return; // a stopped scan saves nothing
                browser_.setNow(std::chrono::system_clock::now());
                // Saving comes before offerReport(), which moves the report away. A failed save
                // becomes a notice, and the report is shown all the same.
                if (const auto failure = saveReport(report))
                    browser_.setNotice(*failure);
                browser_.setScanning(std::nullopt);
                browser_.offerReport(std::move(report));
            });
            finish();
        });
    }

    void startClean() {
        // The worker gets its own copy, as it must not read the Browser's list from its thread.
        const std::vector<Finding> chosen = browser_.reviewed();
        browser_.cleanStarted(DiskUsage::volumeCapacity(home_).second);
        startWorker([this, chosen](std::stop_token stop) {
            // Using run_ from the worker relies on the loop leaving it alone until the join; the
            // cleaning view sends no request that resets it.
            run_->clean(
                chosen,
                [this](const Finding& finding) {
                    post([this, finding] { browser_.itemStarted(finding); });
                },
                [this](const CleanupOutcome& outcome) {
                    post([this, outcome] { browser_.itemEnded(outcome); });
                },
                stop);
            const std::int64_t freeAfter = DiskUsage::volumeCapacity(home_).second;
            post([this, freeAfter, failure = run_->historyFailure()] {
                browser_.cleanEnded(freeAfter, failure);
            });
            // Written without the lock: the loop reads it in afterWork(), after the join, which
            // puts this write first.
            cleaned_ = true;
            finish();
        });
    }

    // Must be the worker's last step. It queues a call rather than setting workDone_ itself, so
    // the flag stays with the loop's thread and keeps its place behind earlier news.
    void finish() {
        std::lock_guard guard(lock_);
        queue_.push_back([this] { workDone_ = true; });
        wakeup_.wake();
    }

    // After a thread has ended: a clean lets go of its lock and scans again, as the app
    // does.
    void afterWork() {
        if (cleaned_) {
            cleaned_ = false;
            run_.reset();
            // When leaving, no new scan is started; it would keep the loop from ending.
            if (!ending_)
                startScan();
        }
    }

    void stopWork() { workStop_.request_stop(); }

    // Starts the background thread; it takes no resize signal, which the loop's wait needs.
    void startWorker(std::function<void(std::stop_token)> work) {
        // A stop once requested cannot be taken back, so each worker needs a fresh source.
        workStop_ = std::stop_source();
        const platform::ResizeSignalsHeld held;
        // The lambda takes no token, so the jthread's own stop request does not reach the work;
        // stopping goes through workStop_. The previous thread has been joined by now, so this
        // assignment waits for nothing.
        worker_ =
            std::jthread([work = std::move(work), stop = workStop_.get_token()] { work(stop); });
    }

    // Declared before browser_, whose constructor argument reads it: members are built in this
    // order.
    std::string home_;
    ScanArguments arguments_;
    Browser browser_;
    browse::Terminal terminal_;
    // Optional so that the constructor's body can create it while the resize signals are held.
    std::optional<platform::InterruptWatcher> interrupts_;
    platform::Wakeup wakeup_;
    std::mutex lock_;
    std::deque<std::function<void()>> queue_;
    std::unique_ptr<CleanRun> run_;
    std::string excludedEntry_; // what z takes out of the exclusions again
    bool workDone_ = false;
    bool cleaned_ = false;
    bool ending_ = false;
    bool interruptedByKey_ = false;
    std::stop_source workStop_;
    std::jthread worker_; // last: it ends before what it posts to goes
};

} // namespace

int browseCommand(const ParsedArguments& arguments) {
    const std::string home = platform::homeFolder();
    ScanArguments parsed;
    try {
        // These conflicts are thrown as ArgumentError so that they leave by the same usage message
        // as errors from scanArguments().
        if (arguments.has("--saved") && arguments.has("--rescan"))
            throw ArgumentError("give --saved or --rescan, not both.");
        parsed = scanArguments(arguments, home);
        if (arguments.has("--saved") && parsed.chosen)
            throw ArgumentError("--saved opens the saved scan: it takes no scan options.");
    } catch (const ArgumentError& error) {
        return usageError("browse", error.message());
    }
    if (!platform::isTerminal(0) || !platform::isTerminal(1)) {
        std::cerr << "sorvane browse needs a terminal for its input and output; `sorvane list` "
                     "prints the saved scan.\n";
        return exitFailure;
    }
    std::optional<ScanReport> saved;
    if (arguments.has("--saved")) {
        // An old report can be opened this way for looking; openReview() still refuses to clean
        // from it.
        saved = loadSavedReport();
        if (!saved)
            return exitFailure;
    } else if (!arguments.has("--rescan") && !parsed.chosen) {
        // A fresh saved scan opens at once; an old, missing or unreadable one is scanned
        // again.
        try {
            // Skipped for --rescan and whenever scan options were chosen, as a saved report need
            // not match them. Whatever load() throws leaves `saved` empty, which makes run() scan.
            ScanReport report = ScanStore::load(ScanStore::defaultURL());
            if (!report.isStale(std::chrono::system_clock::now()))
                saved = std::move(report);
        } catch (const std::exception&) {
        }
    }
    Driver driver(home, std::move(parsed));
    return driver.run(std::move(saved));
}

} // namespace sorvane::cli
