// The clean history: lines of two programs appending at once stay whole, a damaged line is
// skipped with a warning, and the file keeps its newest lines once it grows too long. Its
// lines group into cleans, and what a clean moved to the Trash goes back by its line.

#include "clean/CleanHistory.h"
#include "clean/TrashRestore.h"
#include "platform/Removal.h"

#include "support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

using namespace sorvane;

namespace {

HistoryEntry entry(const std::string& clean, int n) {
    HistoryEntry e =
        test::historyLine(clean, "cli", dateFromUnix(1'800'000'000 + n),
                          "/home/u/src/app" + std::to_string(n) + "/node_modules",
                          "app" + std::to_string(n) + " \u00B7 node_modules", "cleaned", 1000 + n,
                          "moved to Trash (empty the Trash to free the space)");
    e.action = "move to Trash";
    e.trashEntry = "node_modules." + std::to_string(n);
    return e;
}

// Two processes, as the command line and the app would be, appending `each` lines apiece.
void appendFromTwoProcesses(const std::filesystem::path& file, int each, std::size_t keep) {
    std::vector<pid_t> writers;
    for (const char* clean : {"a", "b"}) {
        const pid_t pid = ::fork();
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
    for (const pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(status, 0);
    }
}

} // namespace

TEST(CleanHistory, ProgramsAppendingAtOnceNeverInterleaveALine) {
    const test::TempDir dir;
    const auto file = CleanHistory::fileBeside(dir / "varnel" / "last-scan.json");
    EXPECT_EQ(file, dir / "varnel" / "history.jsonl");
    EXPECT_TRUE(CleanHistory::read(file).entries.empty()) << "no history yet";

    constexpr int each = 300;
    appendFromTwoProcesses(file, each, CleanHistory::keptLines);
    const CleanHistory::Contents history = CleanHistory::read(file);
    EXPECT_TRUE(history.warnings.empty());
    ASSERT_EQ(history.entries.size(), 2u * each);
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
    EXPECT_TRUE(kept.warnings.empty()) << kept.warnings.front();
    EXPECT_GE(kept.entries.size(), keep / 2);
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
        out << "{\"clean\": \"a\", \"time\": \n" // cut short, as by a full disk
            << "not json at all\n";
    }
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
    for (std::size_t i = 1; i < history.entries.size(); ++i)
        EXPECT_EQ(history.entries[i].freedBytes, history.entries[i - 1].freedBytes + 1)
            << "consecutive, newest last";
}

TEST(CleanHistory, LinesGroupIntoTheirCleansAndTrashMovesHaveStableIDs) {
    // Two cleans whose lines are spread among each other, as two programs write them.
    std::vector<HistoryEntry> lines{entry("a", 1), entry("b", 2), entry("a", 3)};
    lines[1].program = "app";
    const auto cleans = CleanHistory::cleansOf(lines);
    ASSERT_EQ(cleans.size(), 2u);
    EXPECT_EQ(cleans[0].id, "a");
    EXPECT_EQ(cleans[0].started, entry("a", 1).time);
    EXPECT_EQ(cleans[0].freedBytes, 1001 + 1003);
    EXPECT_EQ(cleans[0].items, (std::vector<HistoryEntry>{entry("a", 1), entry("a", 3)}));
    EXPECT_EQ(cleans[1].program, "app");

    // An ID is eight hex digits, the same for the same line and apart for another clean
    // or path; a line without a Trash entry has none.
    const std::string id = CleanHistory::restoreID(entry("a", 1));
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(CleanHistory::restoreID(entry("a", 1)), id);
    EXPECT_NE(CleanHistory::restoreID(entry("b", 1)), id);
    EXPECT_NE(CleanHistory::restoreID(entry("a", 2)), id);
    HistoryEntry deleted = entry("a", 1);
    deleted.trashEntry.reset();
    EXPECT_EQ(CleanHistory::restoreID(deleted), "");
}

// A line is trusted only as far as the Trash bears it out: its entry must be there, name
// the line's path, and date from the line's clean rather than a later move of the same
// name; it goes back only into the home folder.
TEST(TrashRestore, PutsBackOnlyWhatTheTrashBearsOut) {
    ::unsetenv("XDG_DATA_HOME");
    const test::TempDir dir;
    const auto home = dir / "home";
    const std::string relative = "src/app/node_modules";
    test::writeFile(home / relative / "x.js", "x");
    const std::string trashFolder = (home / ".local/share/Trash").string();
    const auto now = std::chrono::system_clock::now();
    const auto moved = [&](const std::string& clean, Date when) {
        HistoryEntry e = entry(clean, 0);
        e.path = (home / relative).string();
        e.time = when;
        e.trashEntry = platform::moveToTrash({home.string(), relative}, trashFolder);
        return e;
    };
    const TrashRestore trash(home.string());
    const auto refusal = [&](const HistoryEntry& e) -> std::string {
        try {
            trash.restore(e);
        } catch (const platform::RemovalError& error) {
            return error.what();
        }
        return "put back";
    };

    // Moved two hours ago and put back since, then moved again now: the same name in
    // the Trash, but only the newer line is what is there.
    HistoryEntry older = moved("older", now);
    EXPECT_TRUE(trash.inTrash(older));
    trash.restore(older);
    EXPECT_FALSE(trash.inTrash(older));
    older.time = now - std::chrono::hours(2);
    const HistoryEntry newer = moved("newer", now);
    EXPECT_EQ(older.trashEntry, newer.trashEntry);
    EXPECT_FALSE(trash.inTrash(older));
    EXPECT_TRUE(trash.inTrash(newer));
    EXPECT_EQ(refusal(older), "It\u2019s no longer in the Trash: what is there under its name "
                              "now came from a later clean. Nothing was changed.");

    // Lines edited to lead elsewhere.
    HistoryEntry outside = newer;
    outside.path = (dir / "elsewhere/node_modules").string();
    HistoryEntry escaping = newer;
    escaping.trashEntry = "../info/node_modules.trashinfo";
    HistoryEntry deleted = newer;
    deleted.trashEntry.reset();
    for (const HistoryEntry* e : {&outside, &escaping, &deleted})
        EXPECT_FALSE(trash.inTrash(*e)) << e->path << " " << e->trashEntry.value_or("");
    EXPECT_EQ(refusal(outside),
              "It wasn\u2019t in your home folder, so it stays in the Trash. Nothing was changed.");
    EXPECT_EQ(refusal(escaping),
              "It couldn\u2019t be put back (invalid argument). Nothing was changed.");
    EXPECT_EQ(refusal(deleted),
              "It wasn\u2019t moved to the Trash, so there is nothing to put back.");
    // The desktop's Trash outside the home folder is not one a clean moves to.
    ::setenv("XDG_DATA_HOME", (dir / "elsewhere").c_str(), 1);
    const TrashRestore elsewhere(home.string());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(elsewhere.inTrash(newer));
    try {
        elsewhere.restore(newer);
        ADD_FAILURE() << "put back from a Trash outside the home folder";
    } catch (const platform::RemovalError& error) {
        EXPECT_STREQ(error.what(), "Your Trash ($XDG_DATA_HOME/Trash) is outside your home "
                                   "folder, so nothing is put back from it. Nothing was changed.");
    }
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(trashFolder) / "files" / *newer.trashEntry));

    EXPECT_EQ(refusal(newer), "put back");
    EXPECT_EQ(test::readFile(home / relative / "x.js"), "x");
    EXPECT_FALSE(trash.inTrash(newer));
}
