/*
 * Prints the candidates a shell offers while a command line is being completed, one per line as a
 * value, a tab and a description. The single argument picks the source: the category catalogue,
 * the exclusions, the clean history checked against the Trash, or the saved scan. Free text goes
 * through oneLine, so a description stays on its own line.
 */
#include "Cli.h"
#include "ReportTable.h"

#include "clean/CleanHistory.h"
#include "clean/TrashRestore.h"
#include "model/Exclusions.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "platform/Files.h"
#include "scan/Catalog.h"

#include <iostream>

namespace sorvane::cli {

namespace {

// Tabs and newlines would split a line the shells read.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

int completeCommand(const Arguments& arguments) {
    // A true result means the arguments have been answered already, so this comes before the check
    // that there is exactly one.
    if (printDeclarations(arguments))
        return exitOK;
    if (arguments.size() != 1)
        return exitUsage;
    if (arguments[0] == "categories") {
        for (const CategoryInfo& category : Catalog::allCategories())
            std::cout << category.id << "\t" << oneLine(category.title) << "\n";
        return exitOK;
    }
    if (arguments[0] == "exclusions") {
        const std::string home = platform::homeFolder();
        const Exclusions list = Exclusions::read(Exclusions::defaultFile(home), home);
        for (const Exclusions::Rule& rule : list.rules())
            std::cout << oneLine(printable(rule.text)) << "\t"
                      << (rule.pattern ? "pattern" : "path") << "\n";
        return exitOK;
    }
    if (arguments[0] == "restorable") {
        // What `restore` can put back, newest first.
        const std::string home = platform::homeFolder();
        const CleanHistory::Lines history(
            CleanHistory::read(CleanHistory::fileBeside(ScanStore::defaultURL())).entries);
        const auto inTrash = TrashRestore(home).inTrash(history);
        // The test reads `line` before lowering it: with 3 entries the body sees 2, 1 and 0, and
        // an empty history never enters it. A `>= 0` test on this unsigned index would never end.
        for (std::size_t line = history.entries().size(); line-- > 0;) {
            const HistoryEntry& e = history.entries()[line];
            if (inTrash.contains(history.keyOf(line)))
                std::cout << history.idOf(line) << "\t"
                          << oneLine(printable(e.title) + " \u00B7 " +
                                     printable(homeRelative(e.path, home)))
                          << "\n";
        }
        return exitOK;
    }
    if (arguments[0] != "items")
        return exitUsage;
    // A completion must not write over the command line being edited, so no message.
    std::optional<ScanReport> report;
    try {
        report = ScanStore::load(ScanStore::defaultURL());
    } catch (const std::exception&) {
        return exitFailure;
    }
    for (std::size_t i = 0; i < report->findings.size(); ++i) {
        const Finding& finding = report->findings[i];
        if (!finding.action.isActionable())
            continue; // `clean` would refuse it
        // The number is the place in the whole report, skipped findings included: if the second of
        // three cannot be acted on, the lines start with 1 and 3, the same numbers printReport
        // shows in its # column.
        std::cout << i + 1 << "\t"
                  << oneLine((finding.isUnreadable()
                                  ? std::string("unknown size")
                                  : formatBytes(finding.allocatedBytes, SmallestUnit::byte)) +
                             " \u00B7 " + displayTitle(finding))
                  << "\n";
    }
    return exitOK;
}

} // namespace sorvane::cli
