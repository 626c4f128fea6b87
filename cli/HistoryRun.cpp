/*
 * Builds the history state that is shown to the user, and puts items back from the Trash by the
 * IDs shown there. Both paths read the history file beside the saved scan, but putBack reads it
 * afresh while it holds the clean lock and does not rely on a state built earlier. After each
 * restore it appends a line to that file, so that a later read can tell the item was put back.
 */
#include "HistoryRun.h"

#include "ReportTable.h"

#include "clean/CleanLock.h"
#include "clean/TrashRestore.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <chrono>

namespace sorvane::cli {

// The order matters: the entries are moved into `lines` before the cleans are built from them, the
// Trash is looked at before the cleans are settled against it, and the totals come last so that
// they count only settled cleans within the limit.
HistoryState readHistory(const std::string& home, std::optional<std::int64_t> days, Date now) {
    HistoryState state;
    CleanHistory::Contents contents =
        CleanHistory::read(CleanHistory::fileBeside(ScanStore::defaultURL()));
    state.warnings = std::move(contents.warnings);
    state.lines = CleanHistory::Lines(std::move(contents.entries));
    state.cleans = CleanHistory::cleansOf(state.lines.entries());
    // Further back than a century is all of it (and keeps the arithmetic in range).
    if (days && *days > 36'500)
        days.reset();
    // Days are spans of 24 hours, not calendar days. At noon with a limit of 7, a clean started at
    // 11:00 seven days ago is dropped and one started at 13:00 stays; one exactly 168 hours old
    // stays too.
    if (days)
        std::erase_if(state.cleans, [&](const CleanHistory::PastClean& c) {
            return c.started < now - std::chrono::hours(24) * *days;
        });
    const TrashRestore trash(home);
    // The look covers every history line, not just those of the cleans kept above, so the two
    // results can hold keys of items that are not shown.
    TrashRestore::Found found = trash.look(state.lines);
    state.inTrash = std::move(found.inTrash);
    state.unchecked = std::move(found.unchecked);
    CleanHistory::settle(state.cleans, state.lines.entries(), state.inTrash,
                         trash.backInPlace(state.lines, state.inTrash), state.unchecked);
    state.total = CleanHistory::totalsOf(state.cleans);
    return state;
}

std::string historyMark(const HistoryEntry& e) {
    // Tested before the outcome, so an item that was cleaned and later restored shows the arrow
    // and not the check mark.
    if (e.putBack)
        return "\u21A9";
    return e.outcome == "cleaned"   ? "\u2713"
           : e.outcome == "partial" ? "\u25D0"
           : e.outcome == "skipped" ? "\u2717"
                                    : "\u2013";
}

std::string cleanHeading(const CleanHistory::PastClean& c, Date now) {
    std::string heading = localDay(c.started, now, true) + " \u00B7 " +
                          (c.program == "app" ? "app" : "command line") + " \u00B7 freed " +
                          formatBytes(c.freedBytes, SmallestUnit::byte);
    if (c.trashedBytes > 0)
        heading += " \u00B7 " + formatBytes(c.trashedBytes, SmallestUnit::byte) + " in the Trash";
    return heading;
}

// A string result means no ID was tried. Once the loop starts, each ID gives exactly one line, in
// the order given, and a failure for one does not stop the next.
std::variant<std::vector<PutBackLine>, std::string> putBack(const std::vector<std::string>& ids,
                                                            const std::string& home,
                                                            std::vector<std::string>& warnings) {
    const std::filesystem::path report = ScanStore::defaultURL();
    // A clean empties the Trash while it runs: nothing is put back from under it.
    std::variant<CleanLock, CleanLock::Held> lock = CleanLock::Held{};
    // `lock` is declared outside this block so that it lives until the function returns. Inside
    // it, the lock would be gone before the history is read and the items are restored.
    try {
        lock = CleanLock::tryAcquire(report.parent_path(), "sorvane");
    } catch (const std::exception& error) {
        return "Nothing could be put back (" + std::string(error.what()) + ").";
    }
    if (const auto* held = std::get_if<CleanLock::Held>(&lock))
        return TrashRestore::whileCleaning(*held);
    // Read under the lock: what a clean that just ended wrote is in it.
    const std::filesystem::path historyFile = CleanHistory::fileBeside(report);
    CleanHistory::Contents contents = CleanHistory::read(historyFile);
    // Made printable here, whereas readHistory hands its warnings over raw for the caller to
    // escape.
    for (const std::string& warning : contents.warnings)
        warnings.push_back(printable(warning));
    const CleanHistory::Lines history(std::move(contents.entries));
    TrashRestore trash(home);
    // Only an ID that names more than one line asks what is in the Trash, which takes a
    // look at every entry there: looked at once, before anything is put back.
    const std::unordered_set<std::string> inTrash =
        std::ranges::any_of(ids,
                            [&](const std::string& id) { return history.withID(id).size() > 1; })
            ? trash.inTrash(history)
            : std::unordered_set<std::string>();
    std::vector<PutBackLine> lines;
    for (const std::string& id : ids) {
        std::vector<std::size_t> named = history.withID(id);
        // Two lines could share an ID by chance; the one still in the Trash is meant.
        if (named.size() > 1)
            std::erase_if(named,
                          [&](std::size_t line) { return !inTrash.contains(history.keyOf(line)); });
        if (named.size() != 1) {
            lines.push_back(
                {false, "\u2717 " + id + ": " +
                            (named.empty() ? "No item in the history has this ID."
                                           : "This ID names more than one item in the Trash. "
                                             "Nothing was changed.")});
            continue;
        }
        const HistoryEntry& entry = history.entries()[named.front()];
        try {
            // Restoring comes before the history is written, so a failed restore never leaves a
            // line saying the item is back.
            trash.restore(entry, history);
            lines.push_back({true, "\u2713 " + printable(entry.title) + ": put back at " +
                                       printable(homeRelative(entry.path, home))});
            // This needs its own handler: the outer one would add a second line, marked as failed,
            // for an item that is already back in place. A failed write is therefore only a
            // warning.
            try {
                CleanHistory::append(
                    historyFile,
                    CleanHistory::putBackLine(entry, "cli", std::chrono::system_clock::now()));
            } catch (const std::exception& error) {
                warnings.push_back("The clean history could not be written (" +
                                   printable(error.what()) +
                                   "), so it does not say this item was put back.");
            }
        } catch (const std::exception& error) {
            lines.push_back(
                {false, "\u2717 " + printable(entry.title) + ": " + printable(error.what())});
        }
    }
    return lines;
}

} // namespace sorvane::cli
