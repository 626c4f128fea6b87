/*
 * Prints the report that the last scan saved, as JSON or as a table, without scanning again.
 * Arguments are checked in order before the report is loaded, so help and usage errors need no
 * saved scan.
 */
#include "Cli.h"
#include "ReportTable.h"

#include "model/ScanStore.h"
#include "platform/Files.h"

#include <iostream>

namespace sorvane::cli {

int listCommand(const Arguments& arguments) {
    bool asJSON = false;
    for (const std::string& argument : arguments) {
        if (argument == "--json")
            asJSON = true;
        else if (argument == "--help" || argument == "-h") {
            std::cout << "Usage: sorvane list [--json]\n\n"
                         "Shows the findings of the last saved scan, numbered as `sorvane clean` "
                         "takes them.\n  --json    print the saved report as JSON\n";
            return exitOK;
        } else
            return usageError("list", "unknown option \u201C" + argument + "\u201D.");
    }
    const std::optional<ScanReport> report = loadSavedReport();
    // loadSavedReport has already written the reason to standard error, so only the exit code is
    // left to give.
    if (!report)
        return exitFailure;
    if (asJSON)
        std::cout << ScanStore::encode(*report);
    else
        printReport(std::cout, *report, std::chrono::system_clock::now(), platform::homeFolder(),
                    tableWidth());
    return exitOK;
}

} // namespace sorvane::cli
