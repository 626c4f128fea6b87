#pragma once

#include "clean/Cleaner.h"
#include "model/Date.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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
    std::string action;  // as a plan shows it: "move to Trash", "npm cache clean", …
    std::string outcome; // "cleaned", "partial", "skipped" or "cancelled"
    std::string message;
    std::int64_t freedBytes = 0;
    std::optional<std::string> trashEntry; // its name in the Trash's files/ folder

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// Every clean's outcomes, one JSON object a line, beside the saved report. Programs append
// to it at once and never interleave a line: each line goes in one write to a file opened
// for appending. A damaged line is skipped with a warning. It keeps the newest keptLines
// lines: past that, the next append rewrites it to a new file put in its place at once.
namespace CleanHistory {

inline constexpr std::size_t keptLines = 10'000;

// `history.jsonl` in the folder of the saved report.
std::filesystem::path fileBeside(const std::filesystem::path& scanFile);

// An identifier for a clean starting now in this process.
std::string newClean(Date now);

HistoryEntry entryFor(const CleanupOutcome& outcome, const std::string& clean,
                      const std::string& program, Date time);

// Adds a line; throws std::system_error when the file cannot be written. `keep` is the
// number of lines kept when it rotates (keptLines but in tests).
void append(const std::filesystem::path& file, const HistoryEntry& entry,
            std::size_t keep = keptLines);

// Writes one clean's outcomes as they come. A line that cannot be written never stops the
// clean: the first failure is kept to be told once.
class Recorder {
public:
    Recorder(std::filesystem::path file, std::string program, Date started);
    void record(const CleanupOutcome& outcome);
    const std::optional<std::string>& failure() const { return failure_; }

private:
    std::filesystem::path file_;
    std::string program_;
    std::string clean_;
    std::optional<std::string> failure_;
};

// What tells an item of the history apart from every other: its clean and its path (a
// clean acts on a path once).
std::string itemKey(const HistoryEntry& entry);

// A short name for the line of an item moved to the Trash, the same however the history
// grows: what `sorvane history` shows and `sorvane restore` takes. Empty for other lines.
std::string restoreID(const HistoryEntry& entry);

// One clean as its lines tell it: where and when it began, and what it freed in all.
struct PastClean {
    std::string id;
    std::string program;
    Date started;
    std::int64_t freedBytes = 0;
    std::vector<HistoryEntry> items; // in the order they ended
};

// The cleans of `entries` (in file order) in the order they began; a clean's lines may be
// spread among another's, when two programs cleaned at once. A line that repeats an item of
// its clean is left out.
std::vector<PastClean> cleansOf(const std::vector<HistoryEntry>& entries);

struct Contents {
    std::vector<HistoryEntry> entries; // in file order, oldest first
    std::vector<std::string> warnings; // "Line 12 of … is damaged and was skipped."
};
// Nothing, without a warning, when there is no history yet. Only a regular file is read,
// never through a link, and only up to maxBytes.
inline constexpr std::size_t maxBytes = 8 * keptLines * 256;
Contents read(const std::filesystem::path& file);

} // namespace CleanHistory

} // namespace sorvane
