// The clean history: lines of two programs appending at once stay whole, a damaged line is
// skipped with a warning, and the file keeps its newest lines once it grows too long.

#include "clean/CleanHistory.h"

#include "support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace sorvane;

namespace {

// The number goes into the time, path, title, freed bytes and Trash name, so two entries of one
// clean differ whenever their numbers do. The clean's name tells the writers apart.
HistoryEntry entry(const std::string& clean, int n) {
    HistoryEntry e;
    e.clean = clean;
    e.time = dateFromUnix(1'800'000'000 + n);
    e.program = "cli";
    e.path = "/home/u/src/app" + std::to_string(n) + "/node_modules";
    e.title = "app" + std::to_string(n) + " \u00B7 node_modules";
    e.category = "project-artifacts";
    e.action = "move to Trash";
    e.outcome = "cleaned";
    e.message = "moved to Trash (empty the Trash to free the space)";
    e.freedBytes = 1000 + n;
    e.trashEntry = "node_modules." + std::to_string(n);
    return e;
}

// Two processes, as the command line and the app would be, appending `each` lines apiece.
void appendFromTwoProcesses(const std::filesystem::path& file, int each, std::size_t keep) {
    std::vector<pid_t> writers;
    for (const char* clean : {"a", "b"}) {
        const pid_t pid = ::fork();
        // The child must leave through _exit: returning would run the remaining tests a second
        // time in a copy of this process. An exception becomes exit status 1, which the parent
        // checks.
        if (pid == 0) {
            int status = 0;
            try {
                for (int n = 0; n < each; ++n)
                    CleanHistory::append(file, entry(clean, n), keep);
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        writers.push_back(pid);
    }
    // Waiting starts only after both forks, so that the two writers can overlap.
    for (const pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(status, 0);
    }
}

} // namespace

TEST(CleanHistory, ProgramsAppendingAtOnceNeverInterleaveALine) {
    const test::TempDir dir;
    // Only the folder of the given path matters. Nothing here creates "varnel", so reading has to
    // accept a missing file and appending has to make the folder.
    const auto file = CleanHistory::fileBeside(dir / "varnel" / "last-scan.json");
    EXPECT_EQ(file, dir / "varnel" / "history.jsonl");
    EXPECT_TRUE(CleanHistory::read(file).entries.empty()) << "no history yet";

    constexpr int each = 300;
    appendFromTwoProcesses(file, each, CleanHistory::keptLines);
    const CleanHistory::Contents history = CleanHistory::read(file);
    EXPECT_TRUE(history.warnings.empty());
    ASSERT_EQ(history.entries.size(), 2u * each);
    // Clean and path together are unique, so 2 × 300 entries must give 600 pairs. A line written
    // twice would make the set smaller than the list.
    std::set<std::pair<std::string, std::string>> seen;
    for (const HistoryEntry& e : history.entries)
        seen.emplace(e.clean, e.path);
    EXPECT_EQ(seen.size(), 2u * each) << "every line whole and once";
    EXPECT_EQ(history.entries.front().trashEntry.value_or("").substr(0, 13), "node_modules.");

    // The same while the file is rewritten to its newest lines again and again.
    const auto small = dir / "small.jsonl";
    constexpr std::size_t keep = 20;
    appendFromTwoProcesses(small, each, keep);
    const CleanHistory::Contents kept = CleanHistory::read(small);
    // The streamed text is evaluated only if the check fails, which is when a first warning
    // exists.
    EXPECT_TRUE(kept.warnings.empty()) << kept.warnings.front();
    EXPECT_GE(kept.entries.size(), keep / 2);
    // The limit is 20 × 256 + 512 = 5632 bytes: the size that triggers the rewrite plus some room
    // for what is appended past it.
    EXPECT_LE(std::filesystem::file_size(small), keep * 256 + 512);
    for (const auto& left : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(left.path().extension(), ".new") << "no rewrite left behind";
}

TEST(CleanHistory, ADamagedLineIsSkippedWithAWarning) {
    const test::TempDir dir;
    const auto file = dir / "history.jsonl";
    CleanHistory::append(file, entry("a", 1));
    {
        std::ofstream out(file, std::ios::app);
        // Both bad lines end in a newline, so the damage cannot spill into the entry appended
        // after them.
        out << "{\"clean\": \"a\", \"time\": \n" // cut short, as by a full disk
            << "not json at all\n";
    }
    // An entry without a Trash name must come back without one, not with an empty name.
    HistoryEntry without = entry("a", 2);
    without.trashEntry.reset();
    CleanHistory::append(file, without);
    const CleanHistory::Contents history = CleanHistory::read(file);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.entries[0], entry("a", 1));
    EXPECT_EQ(history.entries[1], without);
    ASSERT_EQ(history.warnings.size(), 2u);
    EXPECT_EQ(history.warnings[0], "Line 2 of " + file.string() + " is damaged and was skipped.");
}

TEST(CleanHistory, ALongHistoryKeepsItsNewestLines) {
    const test::TempDir dir;
    const auto file = dir / "history.jsonl";
    constexpr std::size_t keep = 20; // rotates past 20 × 256 bytes, to the newest 10 lines
    for (int n = 0; n < 100; ++n)
        CleanHistory::append(file, entry("a", n), keep);
    const CleanHistory::Contents history = CleanHistory::read(file);
    EXPECT_TRUE(history.warnings.empty());
    EXPECT_LE(std::filesystem::file_size(file), keep * 256 + 512);
    ASSERT_GE(history.entries.size(), keep / 2);
    EXPECT_EQ(history.entries.back(), entry("a", 99));
    // Freed bytes are 1000 + n, so a step of one means that no entry is missing between two kept
    // ones. The last one holds 1099.
    for (std::size_t i = 1; i < history.entries.size(); ++i)
        EXPECT_EQ(history.entries[i].freedBytes, history.entries[i - 1].freedBytes + 1)
            << "consecutive, newest last";
}
