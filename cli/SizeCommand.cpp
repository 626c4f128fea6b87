#include "Cli.h"
#include "ReportTable.h"

#include "model/TextFormat.h"
#include "scan/DiskUsage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>

namespace sorvane::cli {

namespace {

const char* const usage =
    "Usage: sorvane size [--json] PATH\u2026\n\n"
    "Measures each path: the space it takes on disk, what removing it alone would free,\n"
    "its file count, the items that could not be read and its newest file\u2019s\n"
    "modification time. A hard-linked file counts once.\n"
    "  --json    print one object keyed by path, with exact byte counts and the\n"
    "            storage each path shares with files outside it\n";

nlohmann::ordered_json toJSON(const SizeResult& result) {
    nlohmann::ordered_json object;
    object["allocatedBytes"] = result.allocatedBytes;
    object["exclusiveBytes"] = result.exclusiveBytes;
    object["fileCount"] = result.fileCount;
    object["unreadableCount"] = result.unreadableCount;
    if (result.newestModification)
        object["newestModification"] = formatISO8601(*result.newestModification);
    std::vector<std::pair<SharedFileKey, SharedFileCount>> shared(result.sharedFiles.begin(),
                                                                  result.sharedFiles.end());
    std::sort(shared.begin(), shared.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    object["sharedFiles"] = nlohmann::ordered_json::array();
    for (const auto& [key, count] : shared)
        object["sharedFiles"].push_back(
            {{"kind", key.kind == SharedFileKey::Kind::cloneFamily ? "cloneFamily" : "hardLink"},
             {"device", key.device},
             {"id", key.id},
             {"seen", count.seen},
             {"total", count.total},
             {"bytes", count.bytes}});
    return object;
}

} // namespace

int sizeCommand(const Arguments& arguments) {
    bool asJSON = false;
    bool optionsEnded = false;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-")
            paths.push_back(argument);
        else if (argument == "--")
            optionsEnded = true;
        else if (argument == "--json")
            asJSON = true;
        else if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return exitOK;
        } else
            return usageError("size", "unknown option \u201C" + argument + "\u201D.");
    }
    if (paths.empty())
        return usageError("size", "no path given.");

    const auto results = DiskUsage::measureAll(paths, [](const std::string&) { return false; });

    // In the order given, each path once.
    std::vector<std::string> order;
    for (const std::string& path : paths)
        if (std::find(order.begin(), order.end(), path) == order.end())
            order.push_back(path);

    if (asJSON) {
        nlohmann::ordered_json all = nlohmann::ordered_json::object();
        for (const std::string& path : order)
            if (const auto found = results.find(path); found != results.end())
                all[path] = toJSON(found->second);
        // Paths need not be valid UTF-8; such bytes print as U+FFFD rather than fail.
        std::cout << all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
        return exitOK;
    }
    std::vector<std::vector<std::string>> rows{
        {"PATH", "SIZE", "FREES", "FILES", "UNREADABLE", "NEWEST FILE"}};
    for (const std::string& path : order) {
        const auto found = results.find(path);
        if (found == results.end())
            continue;
        const SizeResult& r = found->second;
        rows.push_back({path, formatBytes(r.allocatedBytes), formatBytes(r.exclusiveBytes),
                        std::to_string(r.fileCount), std::to_string(r.unreadableCount),
                        r.newestModification ? formatISO8601(*r.newestModification) : "\u2014"});
    }
    std::cout << alignColumns(rows, {false, true, true, true, true, false});
    return exitOK;
}

} // namespace sorvane::cli
