#include "Cli.h"
#include "ReportTable.h"

#include "clean/CleanHistory.h"
#include "clean/CleanLock.h"
#include "clean/TrashRestore.h"
#include "model/ScanStore.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <unordered_set>
#include <variant>

namespace sorvane::cli {

namespace {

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

    const std::filesystem::path report = ScanStore::defaultURL();
    // A clean empties the Trash while it runs: nothing is put back from under it.
    std::variant<CleanLock, CleanLock::Held> lock = CleanLock::Held{};
    try {
        lock = CleanLock::tryAcquire(report.parent_path(), "sorvane");
    } catch (const std::exception& error) {
        std::cerr << "Nothing could be put back (" << error.what() << ").\n";
        return exitFailure;
    }
    if (const auto* held = std::get_if<CleanLock::Held>(&lock)) {
        std::cerr << TrashRestore::whileCleaning(*held) << "\n";
        return exitFailure;
    }

    // Read under the lock: what a clean that just ended wrote is in it.
    const std::filesystem::path historyFile = CleanHistory::fileBeside(report);
    CleanHistory::Contents contents = CleanHistory::read(historyFile);
    for (const std::string& warning : contents.warnings)
        std::cerr << printable(warning) << "\n";
    const CleanHistory::Lines history(std::move(contents.entries));
    const std::string home = platform::homeFolder();
    TrashRestore trash(home);
    // Only an ID that names more than one line asks what is in the Trash, which takes a
    // look at every entry there: looked at once, before anything is put back.
    const std::unordered_set<std::string> inTrash =
        std::ranges::any_of(ids,
                            [&](const std::string& id) { return history.withID(id).size() > 1; })
            ? trash.inTrash(history)
            : std::unordered_set<std::string>();
    bool allBack = true;
    for (const std::string& id : ids) {
        std::vector<std::size_t> named = history.withID(id);
        // Two lines could share an ID by chance; the one still in the Trash is meant.
        if (named.size() > 1)
            std::erase_if(named,
                          [&](std::size_t line) { return !inTrash.contains(history.keyOf(line)); });
        if (named.size() != 1) {
            allBack = false;
            std::cout << "\u2717 " << id << ": "
                      << (named.empty() ? "No item in the history has this ID."
                                        : "This ID names more than one item in the Trash. "
                                          "Nothing was changed.")
                      << "\n";
            continue;
        }
        const HistoryEntry& entry = history.entries()[named.front()];
        try {
            trash.restore(entry, history);
            std::cout << "\u2713 " << printable(entry.title) << ": put back at "
                      << printable(homeRelative(entry.path, home)) << "\n";
            try {
                CleanHistory::append(
                    historyFile,
                    CleanHistory::putBackLine(entry, "cli", std::chrono::system_clock::now()));
            } catch (const std::exception& error) {
                std::cerr << "The clean history could not be written (" << printable(error.what())
                          << "), so it does not say this item was put back.\n";
            }
        } catch (const std::exception& error) {
            allBack = false;
            std::cout << "\u2717 " << printable(entry.title) << ": " << printable(error.what())
                      << "\n";
        }
    }
    if (!outputWritten())
        return exitFailure;
    return allBack ? exitOK : exitFailure;
}

} // namespace sorvane::cli
