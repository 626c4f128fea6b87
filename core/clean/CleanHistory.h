#pragma once

#include "clean/Cleaner.h"
#include "platform/Date.h"
#include "platform/Removal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorvane {

// What one clean did to one item: a line of the history file.
struct HistoryEntry {
    std::string clean;   // the clean it was part of, the same on each of its lines
    Date time;           // when the item was done with
    std::string program; // "cli" or "app"
    std::string path;
    std::string title;
    std::string category;
    std::string action; // as a plan shows it: "move to Trash", "npm cache clean", …
    // "cleaned", "partial", "skipped" or "cancelled"; "put back" on the line a restore
    // appends for an item of an earlier clean (see putBackLine).
    std::string outcome;
    std::string message;
    std::int64_t freedBytes = 0;           // removed from the volume
    std::int64_t trashedBytes = 0;         // moved to the Trash: freed only when it is emptied
    std::optional<std::string> trashEntry; // its name in the Trash's files/ folder
    // What that entry was when the clean moved it there; absent from older lines.
    std::optional<platform::EntryIdentity> trashIdentity;
    // Not stored on the item's own line: cleansOf sets it from a later "put back" line.
    bool putBack = false;

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// Every clean's outcomes, one JSON object a line, beside the saved report. Programs append
// to it at once and never interleave a line: each line goes in one write to a file opened
// for appending. A damaged line is skipped with a warning. It is kept to a size, whatever
// it holds: past trimAbove bytes the next append rewrites it to its newest whole lines
// within half of that, dropping damaged and endless ones, and puts the new file in place
// at once. Only a regular file is read or written, never through a link.
namespace CleanHistory {

// About 10,000 lines of a clean's usual length.
inline constexpr std::size_t trimAbove = 2'560'000;
// What is read of it, from its end: a file that was never trimmed (an endless line, a
// sparse file) costs no more to read than one that was.
inline constexpr std::size_t maxBytes = 2 * trimAbove;

// `history.jsonl` in the folder of the saved report.
std::filesystem::path fileBeside(const std::filesystem::path& scanFile);

// An identifier for a clean starting now in this process, apart from its others.
std::string newClean(Date now);

HistoryEntry entryFor(const CleanupOutcome& outcome, const std::string& clean,
                      const std::string& program, Date time);

// The line that says the item of `entry` (a Trash move) was put back at `time`: the
// item's clean and path, with no Trash entry, so nothing takes it for a move of its own
// and versions that know no such line skip it as a repeat of the item.
HistoryEntry putBackLine(const HistoryEntry& entry, const std::string& program, Date time);

// Adds a line; throws std::system_error, whose what() names the file and the cause, when
// the file cannot be written or is not a regular file. `limit` is where it is trimmed
// (trimAbove but in tests).
void append(const std::filesystem::path& file, const HistoryEntry& entry,
            std::size_t limit = trimAbove);

// Writes one clean's outcomes as they come. A line that cannot be written never stops the
// clean; what was missed is told once, when the clean is done.
class Recorder {
public:
    Recorder(std::filesystem::path file, std::string program, Date started);
    void record(const CleanupOutcome& outcome);
    // One sentence saying that, and why, the history misses this clean or some of its
    // items; nothing when every line was written.
    std::optional<std::string> failure() const;

private:
    std::filesystem::path file_;
    std::string program_;
    std::string clean_;
    std::size_t recorded_ = 0;
    std::size_t missed_ = 0;
    std::optional<std::string> cause_; // of the first line missed
};

// What tells an item of the history apart from every other: its clean and its path (a
// clean acts on a path once).
std::string itemKey(const HistoryEntry& entry);

// A short name for the line of an item moved to the Trash, the same however the history
// grows: what `sorvane history` shows and `sorvane restore` takes. Empty for other lines.
std::string restoreID(const HistoryEntry& entry);

// A history's lines with what a run over many of its items looks up in them, each worked
// out once, in one pass: every line's item key and restore ID, the lines by ID, each item's
// own line by its key, and for each name in the Trash the newest line that names it. So
// restoring or listing many items costs the history's length once, not once an item.
class Lines {
public:
    explicit Lines(std::vector<HistoryEntry> entries = {});

    const std::vector<HistoryEntry>& entries() const { return entries_; }
    // itemKey and restoreID of the line at `line` (in range).
    const std::string& keyOf(std::size_t line) const { return keys_[line]; }
    const std::string& idOf(std::size_t line) const { return ids_[line]; }
    // The lines whose restore ID is `id`, in file order.
    std::vector<std::size_t> withID(const std::string& id) const;
    // The item's own line, the one cleansOf takes for it (not a "put back" line), or
    // nothing.
    std::optional<std::size_t> itemLine(const std::string& key) const;
    // The newest line that names `trashEntry` (a name in the Trash's files/ folder): a later
    // move of the same name took it from any earlier one. Nothing when no line does.
    std::optional<std::size_t> newestNaming(const std::string& trashEntry) const;

private:
    std::vector<HistoryEntry> entries_;
    std::vector<std::string> keys_;
    std::vector<std::string> ids_;
    std::unordered_map<std::string, std::vector<std::size_t>> byID_;
    std::unordered_map<std::string, std::size_t> items_;
    std::unordered_map<std::string, std::size_t> newestByEntry_;
};

// One clean as its lines tell it: where and when it began, what it freed in all and what
// of it is in the Trash still (its items put back not counted).
struct PastClean {
    std::string id;
    std::string program;
    Date started;
    std::int64_t freedBytes = 0;
    std::int64_t trashedBytes = 0;
    std::vector<HistoryEntry> items; // in the order they ended
};

// The cleans of `entries` (in file order) in the order they began; a clean's lines may be
// spread among another's, when two programs cleaned at once. A line that repeats an item of
// its clean is left out; a "put back" line marks its item put back.
std::vector<PastClean> cleansOf(const std::vector<HistoryEntry>& entries);

// Takes out of the Trash figures what the cleans moved there that is no longer there and
// was not put back: the Trash was emptied. When a clean emptied it later, that clean
// counted it freed; otherwise another program did, and the move counts it freed. `inTrash`
// holds the item keys of what is in the Trash still (TrashRestore::inTrash); `entries`
// are the lines the cleans came from, in file order.
// `backInPlace` holds those put back by something that wrote no line
// (TrashRestore::backInPlace): they count as put back. `unchecked` holds those whose entry
// could not be checked in the Trash (TrashRestore::look), with why: not known to have left
// the volume, they stay counted as moved to the Trash and are never counted freed.
void settle(std::vector<PastClean>& cleans, const std::vector<HistoryEntry>& entries,
            const std::unordered_set<std::string>& inTrash,
            const std::unordered_set<std::string>& backInPlace = {},
            const std::unordered_map<std::string, std::string>& unchecked = {});

// What all of `cleans` freed and keep in the Trash still.
struct Totals {
    std::int64_t freedBytes = 0;
    std::int64_t trashedBytes = 0;
};
Totals totalsOf(const std::vector<PastClean>& cleans);

struct Contents {
    std::vector<HistoryEntry> entries; // in file order, oldest first
    std::vector<std::string> warnings; // "Line 12 of … is damaged and was skipped."
};
// Nothing, without a warning, when there is no history yet. Only a regular file is read,
// never through a link, and only its last maxBytes.
Contents read(const std::filesystem::path& file);

} // namespace CleanHistory

} // namespace sorvane
