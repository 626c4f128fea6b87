#include "Cli.h"
#include "ReportTable.h"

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
        std::string line = std::string(title(event.phase)) + " \u00B7 " + event.message;
        if (event.count && event.total)
            line +=
                " (" + std::to_string(*event.count) + " of " + std::to_string(*event.total) + ")";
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
    const std::int64_t minimumMB = arguments.count("--min-size").value_or(10);
    std::optional<std::vector<std::string>> roots;
    std::vector<std::string> excluded;
    const std::string home = platform::homeFolder();
    const bool asJSON = arguments.has("--json");
    try {
        for (const std::string& root : arguments.values("--root")) {
            if (!roots)
                roots.emplace();
            roots->push_back(absolutePathArgument("--root \u201C" + root + "\u201D", root));
        }
        for (const std::string& entry : arguments.values("--exclude"))
            excluded.push_back(exclusionArgument(entry, home));
    } catch (const ArgumentError& error) {
        return usageError("scan", error.message());
    }

    platform::InterruptWatcher interrupts;
    LiveProgress live(platform::isTerminal(2));
    ScanOptions options(home, roots, minimumMB * 1'048'576, true, true);
    options.exclusions = Exclusions::read(Exclusions::defaultFile(home), home);
    for (const std::string& entry : excluded)
        options.exclusions.add(entry, home);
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

    try {
        ScanStore::save(report, ScanStore::defaultURL());
    } catch (const std::exception& error) {
        std::cerr << "This scan could not be saved (" << describeError(error)
                  << "). The command-line `clean` would use an older scan.\n";
    }
    if (asJSON)
        std::cout << ScanStore::encode(report);
    else
        printReport(std::cout, report, std::chrono::system_clock::now(), home, tableWidth());
    return exitOK;
}

} // namespace sorvane::cli
