/*
 * Shows the saved scan again without scanning, as JSON or as a table fitted to the terminal.
 * loadSavedReport prints its own message on failure, leaving only the exit code to set here.
 */
#include "Cli.h"
#include "ReportTable.h"

#include "model/ScanStore.h"
#include "platform/Files.h"

#include <iostream>

namespace sorvane::cli {

int listCommand(const ParsedArguments& arguments) {
    const bool asJSON = arguments.has("--json");
    const std::optional<ScanReport> report = loadSavedReport();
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
