#include "Cli.h"
#include "ReportTable.h"

#include "clean/CleanHistory.h"
#include "clean/TrashRestore.h"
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

std::string counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

const char* mark(const std::string& outcome) {
    return outcome == "cleaned"   ? "\u2713"
           : outcome == "partial" ? "\u25D0"
           : outcome == "skipped" ? "\u2717"
                                  : "\u2013";
}

json itemJSON(const HistoryEntry& e, const std::string& key, const std::string& id,
              const std::unordered_set<std::string>& inTrash) {
    json item{{"time", formatISO8601(e.time)}, {"title", e.title},
              {"category", e.category},        {"action", e.action},
              {"outcome", e.outcome},          {"message", e.message},
              {"freedBytes", e.freedBytes},    {"trashedBytes", e.trashedBytes}};
    FileText::put(item, "path", e.path);
    if (e.trashEntry) {
        FileText::put(item, "trashEntry", *e.trashEntry);
        item["id"] = id;
        item["inTrash"] = inTrash.contains(key);
        item["putBack"] = e.putBack;
    }
    return item;
}

} // namespace

int historyCommand(const ParsedArguments& arguments) {
    const bool asJSON = arguments.has("--json");
    std::optional<std::int64_t> days = arguments.count("--days");

    const Date now = std::chrono::system_clock::now();
    CleanHistory::Contents contents =
        CleanHistory::read(CleanHistory::fileBeside(ScanStore::defaultURL()));
    for (const std::string& warning : contents.warnings)
        std::cerr << printable(warning) << "\n";
    const CleanHistory::Lines history(std::move(contents.entries));

    std::vector<CleanHistory::PastClean> cleans = CleanHistory::cleansOf(history.entries());
    // Further back than a century is all of it (and keeps the arithmetic in range).
    if (days && *days > 36'500)
        days.reset();
    if (days)
        std::erase_if(cleans, [&](const CleanHistory::PastClean& c) {
            return c.started < now - std::chrono::hours(24) * *days;
        });
    const TrashRestore trash(platform::homeFolder());
    const std::unordered_set<std::string> inTrash = trash.inTrash(history);
    CleanHistory::settle(cleans, history.entries(), inTrash, trash.backInPlace(history, inTrash));
    // An item's key and ID, as its own line has them.
    const auto idOf = [&history](const std::string& key) -> const std::string& {
        return history.idOf(*history.itemLine(key));
    };
    const CleanHistory::Totals total = CleanHistory::totalsOf(cleans);
    if (asJSON) {
        json list = json::array();
        for (auto c = cleans.rbegin(); c != cleans.rend(); ++c) {
            json items = json::array();
            for (const HistoryEntry& e : c->items) {
                const std::string key = CleanHistory::itemKey(e);
                items.push_back(itemJSON(e, key, idOf(key), inTrash));
            }
            list.push_back({{"clean", c->id},
                            {"program", c->program},
                            {"started", formatISO8601(c->started)},
                            {"freedBytes", c->freedBytes},
                            {"trashedBytes", c->trashedBytes},
                            {"items", std::move(items)}});
        }
        std::cout << json{{"cleans", std::move(list)},
                          {"freedBytes", total.freedBytes},
                          {"trashedBytes", total.trashedBytes}}
                         .dump(2, ' ', false, json::error_handler_t::replace)
                  << "\n";
        return exitOK;
    }
    if (cleans.empty()) {
        std::cout << (days ? "No cleans in the last " + counted(*days, "day", "days") + ".\n"
                           : std::string("No cleans yet.\n"));
        return exitOK;
    }
    std::cout << freedSummary(total.freedBytes, cleans.size(), cleans.front().started, now,
                              SmallestUnit::byte, total.trashedBytes)
              << ".\n";
    for (auto c = cleans.rbegin(); c != cleans.rend(); ++c) {
        std::cout << "\n"
                  << localDay(c->started, now, true) << " \u00B7 "
                  << (c->program == "app" ? "app" : "command line") << " \u00B7 freed "
                  << formatBytes(c->freedBytes, SmallestUnit::byte);
        if (c->trashedBytes > 0)
            std::cout << " \u00B7 " << formatBytes(c->trashedBytes, SmallestUnit::byte)
                      << " in the Trash";
        std::cout << "\n";
        for (const HistoryEntry& e : c->items) {
            std::cout << "  " << (e.putBack ? "\u21A9" : mark(e.outcome)) << " "
                      << printable(e.title) << ": "
                      << (e.putBack ? std::string("put back") : printable(e.message)) << "\n";
            if (const std::string key = CleanHistory::itemKey(e); inTrash.contains(key))
                std::cout << "    in the Trash: sorvane restore " << idOf(key) << "\n";
        }
    }
    return exitOK;
}

} // namespace sorvane::cli
