/*
 * Measures the paths given and prints them as JSON or as a table. Every path is checked before any
 * is measured, so one bad path ends the command with no partial output. Results come back keyed by
 * path, so a list of the distinct paths in the order given drives both outputs, and a path without
 * a result is skipped. For JSON, jsonKeys names each entry and toJSON fills it.
 */
#include "Cli.h"
#include "ReportTable.h"

#include "model/Base64.h"
#include "model/TextFormat.h"
#include "platform/UTF8.h"
#include "scan/DiskUsage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <set>
#include <string_view>

namespace sorvane::cli {

namespace {

nlohmann::ordered_json toJSON(const SizeResult& result) {
    nlohmann::ordered_json object;
    object["allocatedBytes"] = result.allocatedBytes;
    object["exclusiveBytes"] = result.exclusiveBytes;
    object["fileCount"] = result.fileCount;
    object["unreadableCount"] = result.unreadableCount;
    // Left out, not written as null, when there is no newest file; a reader must allow for the
    // missing key.
    if (result.newestModification)
        object["newestModification"] = formatISO8601(*result.newestModification);
    // Copied out and sorted by key so that the output order does not depend on how the map
    // iterates.
    std::vector<std::pair<SharedFileKey, SharedFileCount>> shared(result.sharedFiles.begin(),
                                                                  result.sharedFiles.end());
    std::sort(shared.begin(), shared.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Made an array up front: with no shared files it prints as [], where an untouched value would
    // print as null.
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

// The JSON key of each path: UTF-8 paths as they are, others escaped. An escaped key that
// another path already spells out gets a number, so that no result hides another.
std::vector<std::string> jsonKeys(const std::vector<std::string>& paths) {
    // All UTF-8 paths are claimed first, even those later in the list, because they keep their
    // exact text and an escaped key has to give way to them.
    std::set<std::string> taken;
    for (const std::string& path : paths)
        if (isValidUTF8(path))
            taken.insert(path);
    std::vector<std::string> keys;
    for (const std::string& path : paths) {
        if (isValidUTF8(path)) {
            keys.push_back(path);
            continue;
        }
        const std::string escaped = escapedPath(path);
        std::string key = escaped;
        // Say one path is "a" and the byte 0xff, and another is the five characters a\xff. The
        // first escapes to the text of the second, finds it taken and becomes "a\xff (2)".
        for (int n = 2; taken.contains(key); ++n)
            key = escaped + " (" + std::to_string(n) + ")";
        taken.insert(key);
        keys.push_back(key);
    }
    return keys;
}

} // namespace

int sizeCommand(const ParsedArguments& arguments) {
    const bool asJSON = arguments.has("--json");
    const std::vector<std::string>& paths = arguments.operands;
    if (paths.empty())
        return usageError("size", "no path given.");
    try {
        for (const std::string& path : paths) {
            if (path.empty())
                throw ArgumentError("an empty path names nothing.");
            // Measured as given, but only where "relative" means something.
            (void)absolutePathArgument("\u201C" + path + "\u201D", path);
        }
    } catch (const ArgumentError& error) {
        return usageError("size", error.message());
    }

    // Private sizes for every path: what removing it frees, also on file systems where
    // files share storage.
    const auto results = DiskUsage::measureAll(paths, [](const std::string&) { return true; });

    // In the order given, each path once.
    std::vector<std::string> order;
    // Repeats must go before jsonKeys runs: it gives a UTF-8 path its own text each time, so two
    // equal ones would share a key. The search is linear, which suits a list typed by hand.
    for (const std::string& path : paths)
        if (std::find(order.begin(), order.end(), path) == order.end())
            order.push_back(path);

    if (asJSON) {
        nlohmann::ordered_json all = nlohmann::ordered_json::object();
        const std::vector<std::string> keys = jsonKeys(order);
        // keys runs parallel to order, so index i names the same path in both, also when an
        // earlier path was skipped.
        for (std::size_t i = 0; i < order.size(); ++i)
            if (const auto found = results.find(order[i]); found != results.end()) {
                nlohmann::ordered_json object = toJSON(found->second);
                // The exact path for a script, where the key had to escape it.
                if (keys[i] != order[i])
                    object["pathBytes"] = Base64::encode(order[i]);
                all[keys[i]] = std::move(object);
            }
        // The default handler throws on a string that is not UTF-8; this one writes U+FFFD
        // instead, so the dump still completes.
        std::cout << all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
        return exitOK;
    }
    // The heading is a row like the others, so it counts towards the column widths. The cells
    // below and the alignment flags at the end follow its order.
    std::vector<std::vector<std::string>> rows{
        {"PATH", "SIZE", "FREES", "FILES", "UNREADABLE", "NEWEST FILE"}};
    for (const std::string& path : order) {
        const auto found = results.find(path);
        if (found == results.end())
            continue;
        const SizeResult& r = found->second;
        rows.push_back({path, formatBytes(r.allocatedBytes, SmallestUnit::byte),
                        formatBytes(r.exclusiveBytes, SmallestUnit::byte),
                        std::to_string(r.fileCount), std::to_string(r.unreadableCount),
                        r.newestModification ? formatISO8601(*r.newestModification) : "\u2014"});
    }
    std::cout << alignColumns(rows, {false, true, true, true, true, false});
    return exitOK;
}

} // namespace sorvane::cli
