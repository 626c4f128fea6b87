/*
 * Prints the past cleans and their items, the newest clean first, as text or JSON. readHistory
 * does the reading, the filtering by days and the comparison with the Trash; the code here only
 * formats the HistoryState it returns. The key from CleanHistory::itemKey ties an item to that
 * state: it finds the item's ID, whether it is in the Trash and why it could not be checked.
 */
#include "Cli.h"
#include "HistoryRun.h"
#include "ReportTable.h"

#include "clean/CleanHistory.h"
#include "model/FileText.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "platform/Files.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <iostream>
#include <unordered_set>

namespace sorvane::cli {

namespace {

using nlohmann::json;

// Only exactly 1 takes the singular, so zero reads "0 days".
std::string counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// `key` must be the itemKey of `e`, since idOf dereferences the line it finds for it. The ID and
// the Trash fields are written only for an item with a trash entry, so a reader of the JSON must
// expect them to be absent.
json itemJSON(const HistoryEntry& e, const std::string& key, const HistoryState& state) {
    json item{{"time", formatISO8601(e.time)}, {"title", e.title},
              {"category", e.category},        {"action", e.action},
              {"outcome", e.outcome},          {"message", e.message},
              {"freedBytes", e.freedBytes},    {"trashedBytes", e.trashedBytes}};
    FileText::put(item, "path", e.path);
    if (e.trashEntry) {
        FileText::put(item, "trashEntry", *e.trashEntry);
        item["id"] = state.idOf(key);
        item["inTrash"] = state.inTrash.contains(key);
        item["putBack"] = e.putBack;
        if (const std::string* why = state.uncheckedOf(e, key))
            item["notChecked"] = *why;
    }
    return item;
}

} // namespace

int historyCommand(const ParsedArguments& arguments) {
    const bool asJSON = arguments.has("--json");
    std::optional<std::int64_t> days = arguments.count("--days");

    // Taken once, so the day filter, the summary and the headings all measure from the same
    // moment.
    const Date now = std::chrono::system_clock::now();
    // Further back than a century is all of it.
    if (days && *days > 36'500)
        days.reset();
    const HistoryState state = readHistory(platform::homeFolder(), days, now);
    for (const std::string& warning : state.warnings)
        std::cerr << printable(warning) << "\n";
    const std::vector<CleanHistory::PastClean>& cleans = state.cleans;
    const std::unordered_set<std::string>& inTrash = state.inTrash;
    const auto idOf = [&state](const std::string& key) -> const std::string& {
        return state.idOf(key);
    };
    const CleanHistory::Totals& total = state.total;
    if (asJSON) {
        json list = json::array();
        // The cleans are stored oldest first and walked backwards; the items inside a clean keep
        // their stored order.
        for (auto c = cleans.rbegin(); c != cleans.rend(); ++c) {
            json items = json::array();
            for (const HistoryEntry& e : c->items) {
                const std::string key = CleanHistory::itemKey(e);
                items.push_back(itemJSON(e, key, state));
            }
            list.push_back({{"clean", c->id},
                            {"program", c->program},
                            {"started", formatISO8601(c->started)},
                            {"freedBytes", c->freedBytes},
                            {"trashedBytes", c->trashedBytes},
                            {"items", std::move(items)}});
        }
        // With the `replace` handler, a title or message that is not valid UTF-8 gets replacement
        // characters instead of making the dump throw.
        std::cout << json{{"cleans", std::move(list)},
                          {"freedBytes", total.freedBytes},
                          {"trashedBytes", total.trashedBytes}}
                         .dump(2, ' ', false, json::error_handler_t::replace)
                  << "\n";
        return exitOK;
    }
    // This has to come before the summary, which calls cleans.front().
    if (cleans.empty()) {
        // A limit above 36500 was dropped earlier, so `--days 40000` with no cleans says "No
        // cleans yet." and not a number of days.
        std::cout << (days ? "No cleans in the last " + counted(*days, "day", "days") + ".\n"
                           : std::string("No cleans yet.\n"));
        return exitOK;
    }
    // The front clean is the oldest one left after the day filter, so the summary covers just the
    // period shown.
    std::cout << freedSummary(total.freedBytes, cleans.size(), cleans.front().started, now,
                              SmallestUnit::byte, total.trashedBytes)
              << ".\n";
    for (auto c = cleans.rbegin(); c != cleans.rend(); ++c) {
        std::cout << "\n" << cleanHeading(*c, now) << "\n";
        for (const HistoryEntry& e : c->items) {
            std::cout << "  " << historyMark(e) << " " << printable(e.title) << ": "
                      << (e.putBack ? std::string("put back") : printable(e.message)) << "\n";
            // An item gets at most one note. The ID is looked up only for a key found in the
            // Trash, and uncheckedOf returns null for an item that was put back.
            const std::string key = CleanHistory::itemKey(e);
            if (inTrash.contains(key))
                std::cout << "    in the Trash: sorvane restore " << idOf(key) << "\n";
            else if (const std::string* why = state.uncheckedOf(e, key))
                std::cout << "    not checked: " << printable(*why) << "\n";
        }
    }
    return exitOK;
}

} // namespace sorvane::cli
