/*
 * Turns the command line into a scan's options in two steps: scanArguments parses and checks what
 * was given, throwing on a bad value, and scanOptions then reads the exclusion list and adds to
 * it. The other two functions word the progress during a scan and store the report after it.
 */
#include "ScanRun.h"

#include "model/Exclusions.h"
#include "model/ScanStore.h"

namespace sorvane::cli {

ScanArguments scanArguments(const ParsedArguments& arguments, const std::string& home) {
    ScanArguments parsed;
    parsed.minimumMB = arguments.count("--min-size").value_or(10);
    for (const std::string& root : arguments.values("--root")) {
        // Without a --root this stays nullopt, not an empty list.
        if (!parsed.roots)
            parsed.roots.emplace();
        parsed.roots->push_back(absolutePathArgument("--root \u201C" + root + "\u201D", root));
    }
    for (const std::string& entry : arguments.values("--exclude"))
        parsed.excluded.push_back(exclusionArgument(entry, home));
    // Asks what was given, not what differs: `--min-size 10` equals the default and still counts.
    parsed.chosen =
        arguments.has("--min-size") || arguments.has("--root") || arguments.has("--exclude");
    return parsed;
}

ScanOptions scanOptions(const ScanArguments& arguments, const std::string& home) {
    // Megabytes to bytes: 10 becomes 10,485,760.
    ScanOptions options(home, arguments.roots, arguments.minimumMB * 1'048'576, true, true);
    options.exclusions = Exclusions::read(Exclusions::defaultFile(home), home);
    for (const std::string& entry : arguments.excluded)
        options.exclusions.add(entry, home);
    return options;
}

std::string progressLine(const ScanProgress& event) {
    std::string line = std::string(title(event.phase)) + " \u00B7 " + event.message;
    // Tests that both numbers are present, so a count of zero still shows as "(0 of 40)".
    if (event.count && event.total)
        line += " (" + std::to_string(*event.count) + " of " + std::to_string(*event.total) + ")";
    return line;
}

std::optional<std::string> saveReport(const ScanReport& report) {
    try {
        ScanStore::save(report, ScanStore::defaultURL());
    } catch (const std::exception& error) {
        return "This scan could not be saved (" + describeError(error) +
               "). The command-line `clean` would use an older scan.";
    }
    return std::nullopt;
}

} // namespace sorvane::cli
