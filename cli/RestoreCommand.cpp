/*
 * Checks every operand before anything is put back: the first that is not an ID ends the command
 * with a usage error, and a repeated ID is kept once, at its first place. putBack then gives
 * either a refusal or a list of lines, printed to standard output before the warnings go to
 * standard error. The command succeeds only when every line is marked as back and the output was
 * written.
 */
#include "Cli.h"
#include "HistoryRun.h"
#include "ReportTable.h"

#include "clean/CleanHistory.h"
#include "model/ScanStore.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <unordered_set>
#include <variant>

namespace sorvane::cli {

namespace {

// Exactly eight lowercase hex digits: "0a1b2c3d" passes, "0A1B2C3D" and "0a1b2c3" do not.
bool looksLikeID(const std::string& text) {
    return text.size() == 8 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

int restoreCommand(const ParsedArguments& arguments) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> asked; // a long list is told apart in one pass
    for (const std::string& argument : arguments.operands) {
        if (!looksLikeID(argument))
            return usageError("restore", "\u201C" + printable(argument) +
                                             "\u201D is not an ID; `sorvane history` shows them.");
        if (asked.insert(argument).second)
            ids.push_back(argument);
    }
    if (ids.empty())
        return usageError("restore",
                          "name the items to put back by their IDs; `sorvane history` shows them.");

    std::vector<std::string> warnings;
    const auto result = putBack(ids, platform::homeFolder(), warnings);
    if (const auto* refusal = std::get_if<std::string>(&result)) {
        std::cerr << *refusal << "\n";
        return exitFailure;
    }
    bool allBack = true;
    for (const PutBackLine& line : std::get<std::vector<PutBackLine>>(result)) {
        std::cout << line.line << "\n";
        // One line not back makes the exit code a failure, but those after it are still printed.
        allBack = allBack && line.back;
    }
    for (const std::string& warning : warnings)
        std::cerr << warning << "\n";
    if (!outputWritten())
        return exitFailure;
    return allBack ? exitOK : exitFailure;
}

} // namespace sorvane::cli
