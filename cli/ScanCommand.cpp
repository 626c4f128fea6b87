#include "Cli.h"
#include "ReportTable.h"
#include "ScanRun.h"

#include "model/ScanStore.h"
#include "platform/Files.h"
#include "platform/Interrupts.h"
#include "platform/Terminal.h"
#include "scan/Scanner.h"
#include "tools/ToolRunner.h"

#include <iostream>
#include <mutex>

namespace sorvane::cli {

namespace {

// One line redrawn in place on a terminal: the phase, the message, and "count of total".
class LiveProgress {
public:
    explicit LiveProgress(bool enabled)
        : enabled_(enabled) {}

    void show(const ScanProgress& event) {
        if (!enabled_)
            return;
        const std::string line = progressLine(event);
        std::lock_guard guard(lock_);
        std::cerr << "\r\033[K" << line << std::flush;
        shown_ = true;
    }

    void clear() {
        std::lock_guard guard(lock_);
        if (shown_)
            std::cerr << "\r\033[K" << std::flush;
        shown_ = false;
    }

private:
    const bool enabled_;
    std::mutex lock_;
    bool shown_ = false;
};

} // namespace

int scanCommand(const ParsedArguments& arguments) {
    const std::string home = platform::homeFolder();
    const bool asJSON = arguments.has("--json");
    ScanArguments parsed;
    try {
        parsed = scanArguments(arguments, home);
    } catch (const ArgumentError& error) {
        return usageError("scan", error.message());
    }

    platform::InterruptWatcher interrupts;
    LiveProgress live(platform::isTerminal(2));
    ScanOptions options = scanOptions(parsed, home);
    // Said before anything else (its warning comes first): this scan lists what the list may
    // keep, and no clean will start.
    if (options.exclusions.unreadable())
        (asJSON ? std::cerr : std::cout)
            << printable(options.exclusions.warnings().front()) << (asJSON ? "\n" : "\n\n");
    // Started from a shell, the command line has the user's search path already.
    ToolRunner runner;
    const ScanReport report =
        Scanner(std::move(options), runner)
            .scan([&live](const ScanProgress& event) { live.show(event); }, interrupts.token());
    live.clear();
    if (interrupts.interrupted()) {
        std::cerr << "Scan stopped. Nothing was saved.\n";
        return exitInterrupted;
    }

    if (const auto failure = saveReport(report))
        std::cerr << *failure << "\n";
    if (asJSON)
        std::cout << ScanStore::encode(report);
    else
        printReport(std::cout, report, std::chrono::system_clock::now(), home, tableWidth());
    return exitOK;
}

} // namespace sorvane::cli
