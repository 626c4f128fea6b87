#include "Cli.h"
#include "ReportTable.h"

#include "clean/CleanOptions.h"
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

constexpr const char* scanUsage =
    "Usage: sorvane scan [--min-size MB] [--root DIR]... [--exclude PATTERN]... [--json]\n\n"
    "Scans the home folder for space that developer tools take, prints what it found and\n"
    "saves the report for `sorvane list` and `sorvane clean`. Nothing is changed. What\n"
    "`sorvane exclude` lists is never walked, measured or listed.\n"
    "  --min-size MB      leave out items smaller than this many megabytes (default 10)\n"
    "  --root DIR         search this folder for projects instead of the usual ones\n"
    "                     (repeatable)\n"
    "  --exclude PATTERN  leave out this path or pattern too, for this scan (repeatable)\n"
    "  --json             print the report as JSON instead of a table\n";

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

int scanCommand(const Arguments& arguments) {
    if (isHelpRequest(arguments)) {
        std::cout << scanUsage;
        return exitOK;
    }
    std::int64_t minimumMB = 10;
    std::optional<std::vector<std::string>> roots;
    std::vector<std::string> excluded;
    const std::string home = platform::homeFolder();
    bool asJSON = false;
    try {
        rejectUnknownFlags(arguments, {"--min-size", "--root", "--exclude", "--json"}, "scan");
        minimumMB = parseMinSizeMB(arguments);
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            if (argument == "--min-size") {
                ++i;
            } else if (argument == "--root") {
                if (i + 1 >= arguments.size())
                    throw ArgumentError("--root needs a value.");
                const std::string& root = arguments[++i];
                // An empty value would mean the current folder, which nobody asked for.
                if (root.empty())
                    throw ArgumentError("--root needs a folder; an empty value names none.");
                // "--root --json" is a missing folder, not one named --json (./--json is).
                if (root.starts_with("--"))
                    throw ArgumentError("--root needs a folder, got the option \u201C" + root +
                                        "\u201D (a folder of that name is ./" + root + ").");
                if (!roots)
                    roots.emplace();
                roots->push_back(absolutePathArgument("--root \u201C" + root + "\u201D", root));
            } else if (argument == "--exclude") {
                if (i + 1 >= arguments.size())
                    throw ArgumentError("--exclude needs a path or a pattern.");
                excluded.push_back(exclusionArgument(arguments[++i], home));
            } else if (argument == "--json") {
                asJSON = true;
            } else {
                throw ArgumentError("unexpected argument \u201C" + argument + "\u201D.");
            }
        }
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
