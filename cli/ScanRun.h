#pragma once

#include "Cli.h"
#include "CommandLine.h"

#include "model/ScanReport.h"
#include "scan/Scanner.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvane::cli {

// What `scan` and `browse` take to scan: --min-size, --root and --exclude.
struct ScanArguments {
    std::int64_t minimumMB = 10;
    std::optional<std::vector<std::string>> roots;
    std::vector<std::string> excluded;
    // Whether any of them was given.
    bool chosen = false;
};
// Throws ArgumentError, saying why, for a folder or an entry that is none.
ScanArguments scanArguments(const ParsedArguments& arguments, const std::string& home);

// The scan's options for `home`: the exclusions as the list is now, with the excluded
// entries added.
ScanOptions scanOptions(const ScanArguments& arguments, const std::string& home);

// The line a scan's progress shows: "Project folders · ~/src (12 of 40)".
std::string progressLine(const ScanProgress& event);

// Saves the report where `list`, `clean` and `browse` find it; gives the sentence that
// says why it could not be saved, or nothing.
std::optional<std::string> saveReport(const ScanReport& report);

} // namespace sorvane::cli
