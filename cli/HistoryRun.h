#pragma once

#include "clean/CleanHistory.h"
#include "platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace sorvane::cli {

// The history as `history` and `browse` show it: the cleans (oldest first) settled against
// the Trash, what of them is in the Trash still, their totals and what could not be read.
struct HistoryState {
    CleanHistory::Lines lines;
    std::vector<CleanHistory::PastClean> cleans;
    std::unordered_set<std::string> inTrash; // item keys
    // Items whose entry could not be checked in the Trash, by key, with why: neither
    // freed nor in the Trash as far as is known, and not to be put back.
    std::unordered_map<std::string, std::string> unchecked;
    CleanHistory::Totals total;
    std::vector<std::string> warnings;

    // The ID `restore` takes for the item of this key, as its own line has it.
    const std::string& idOf(const std::string& key) const {
        return lines.idOf(*lines.itemLine(key));
    }
    // Why the item of this key could not be checked in the Trash, when it could not and
    // was not put back since.
    const std::string* uncheckedOf(const HistoryEntry& item, const std::string& key) const {
        const auto why = unchecked.find(key);
        return item.putBack || why == unchecked.end() ? nullptr : &why->second;
    }
};
// Only the cleans of the last `days` days, when given.
HistoryState readHistory(const std::string& home, std::optional<std::int64_t> days, Date now);

// An item's mark: ✓ cleaned, ◐ cleaned in part, ✗ skipped, – otherwise, ↩ once put back.
std::string historyMark(const HistoryEntry& entry);
// "3 March, 14:05 · command line · freed 1.2 GB · 40 MB in the Trash".
std::string cleanHeading(const CleanHistory::PastClean& clean, Date now);

// Puts back what the cleans moved to the Trash, by the IDs the history shows, as `restore`
// does, under the clean lock: a line for each ID ("✓ npm cache: put back at ~/.npm", or
// "✗ …" and why it stayed), and whether it went back; `warnings` gets what the history
// could not read or write. The sentence instead, when nothing can be put back now.
struct PutBackLine {
    bool back = false;
    std::string line;
};
std::variant<std::vector<PutBackLine>, std::string> putBack(const std::vector<std::string>& ids,
                                                            const std::string& home,
                                                            std::vector<std::string>& warnings);

} // namespace sorvane::cli
