// The clean history: lines of two programs appending at once stay whole, a damaged line is
// skipped with a warning, and the file keeps its newest lines once it grows too long. Its
// lines group into cleans, and what a clean moved to the Trash goes back by its line.

#include "clean/CleanHistory.h"
#include "clean/TrashRestore.h"
#include "platform/Removal.h"
#include "platform/Trash.h"

#include "support/TestSupport.h"
#include "tools/ToolRunner.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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

// The length of the line of `e`, as written.
std::size_t lineLength(const HistoryEntry& e) {
    const test::TempDir dir;
    CleanHistory::append(dir / "one.jsonl", e);
    return std::filesystem::file_size(dir / "one.jsonl");
}

// Two processes, as the command line and the app would be, appending `each` lines apiece.
void appendFromTwoProcesses(const std::filesystem::path& file, int each, std::size_t limit) {
    std::vector<pid_t> writers;
    for (const char* clean : {"a", "b"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int status = 0;
            try {
                for (int n = 0; n < each; ++n)
                    CleanHistory::append(file, entry(clean, n), limit);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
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
    appendFromTwoProcesses(file, each, CleanHistory::trimAbove);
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
    constexpr std::size_t limit = 20 * 256;
    appendFromTwoProcesses(small, each, limit);
    const CleanHistory::Contents kept = CleanHistory::read(small);
    EXPECT_TRUE(kept.warnings.empty()) << kept.warnings.front();
    // At least as many as the longest line fits in half the limit.
    EXPECT_GE(kept.entries.size(), limit / 2 / lineLength(entry("a", each - 1)));
    EXPECT_LE(std::filesystem::file_size(small), limit + 512);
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

// A line is read by its own fields, as a JSON object: what else it holds, of any shape, is
// passed over; a repeated key counts by its last value; a field of the wrong kind, or a
// line that is not one whole object, is skipped as damaged.
TEST(CleanHistory, ALineIsReadByItsOwnFieldsWhateverElseItHolds) {
    using nlohmann::json;
    HistoryEntry moved = entry("a", 1);
    moved.trashIdentity = platform::EntryIdentity{
        platform::EntryIdentity::Type::folder, 64769, 1234, 4096, 8192, 1'700'000'000'123'456'789};
    const test::TempDir dir;
    CleanHistory::append(dir / "written.jsonl", moved);
    std::string written = test::readFile(dir / "written.jsonl");
    written.pop_back(); // the line break
    const json tree = json::parse(written);
    const auto edited = [&tree](const std::function<void(json&)>& edit) {
        json line = tree;
        edit(line);
        return line.dump();
    };
    const std::string body = written.substr(0, written.size() - 1); // without the closing }
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::function<void(HistoryEntry&)>> read; // nothing: skipped
    };
    const auto same = [](HistoryEntry&) {};
    const std::vector<Case> cases{
        {"as written", written, same},
        {"other fields of any shape", edited([](json& line) {
             line["note"] = {{"clean", "b"}, {"list", {1, "two", nullptr, {{"path", "/x"}}}}};
             line["trashIdentity"]["extra"] = {{"inode", 1}};
             line["zz"] = json::array({json::object({{"title", "t"}})});
         }),
         same},
        {"escapes in text",
         edited([](json& line) { line["title"] = "a \"b\"\\/\n\t\x01 \u00E9 \U0001F600"; }),
         [](HistoryEntry& e) { e.title = "a \"b\"\\/\n\t\x01 \u00E9 \U0001F600"; }},
        {"spaces between", "{ " + body.substr(1) + " }", same},
        {"a repeated key", body + R"(,"title":"later"})",
         [](HistoryEntry& e) { e.title = "later"; }},
        {"a repeated identity, an array at last", body + R"(,"trashIdentity":[1]})", std::nullopt},
        {"no message", edited([](json& line) { line.erase("message"); }),
         [](HistoryEntry& e) { e.message.clear(); }},
        {"a message that is not text", edited([](json& line) { line["message"] = nullptr; }),
         std::nullopt},
        {"a whole number written as a real", edited([](json& line) { line["freedBytes"] = 12.0; }),
         [](HistoryEntry& e) { e.freedBytes = 12; }},
        {"a number as text", edited([](json& line) { line["freedBytes"] = "12"; }), std::nullopt},
        {"an identity without its inode",
         edited([](json& line) { line["trashIdentity"].erase("inode"); }), std::nullopt},
        {"an identity without its birth time",
         edited([](json& line) { line["trashIdentity"].erase("birthTime"); }),
         [](HistoryEntry& e) { e.trashIdentity->birthTime.reset(); }},
        {"an identity of an unknown type",
         edited([](json& line) { line["trashIdentity"]["type"] = "pipe"; }), std::nullopt},
        {"exact path bytes that are null", edited([](json& line) { line["pathBytes"] = nullptr; }),
         same},
        {"exact path bytes that are not Base64",
         edited([](json& line) { line["pathBytes"] = "*"; }), std::nullopt},
        {"an older line, without trashedBytes",
         edited([](json& line) { line.erase("trashedBytes"); }),
         [](HistoryEntry& e) { e.trashedBytes = std::exchange(e.freedBytes, 0); }},
        {"no clean", edited([](json& line) { line.erase("clean"); }), std::nullopt},
        {"a time that is no date", edited([](json& line) { line["time"] = "soon"; }), std::nullopt},
        {"more after the object", written + " {}", std::nullopt},
        {"an array of the object", "[" + written + "]", std::nullopt},
        {"text that is not UTF-8", body + ",\"x\":\"\xff\"}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir / "history.jsonl", c.line + "\n");
        const CleanHistory::Contents contents = CleanHistory::read(dir / "history.jsonl");
        if (!c.read) {
            EXPECT_TRUE(contents.entries.empty());
            EXPECT_EQ(contents.warnings.size(), 1u);
            continue;
        }
        HistoryEntry expected = moved;
        (*c.read)(expected);
        ASSERT_EQ(contents.entries.size(), 1u) << c.line;
        EXPECT_EQ(contents.entries[0], expected);
        EXPECT_TRUE(contents.warnings.empty());
    }
}

TEST(CleanHistory, ALongHistoryKeepsItsNewestLines) {
    const test::TempDir dir;
    const auto file = dir / "history.jsonl";
    // Trimmed past 20 × 256 bytes, to the newest lines within half of that.
    constexpr std::size_t limit = 20 * 256;
    for (int n = 0; n < 100; ++n)
        CleanHistory::append(file, entry("a", n), limit);
    const CleanHistory::Contents history = CleanHistory::read(file);
    EXPECT_TRUE(history.warnings.empty());
    EXPECT_LE(std::filesystem::file_size(file), limit + 512);
    ASSERT_GE(history.entries.size(), limit / 2 / lineLength(entry("a", 99)));
    EXPECT_EQ(history.entries.back(), entry("a", 99));
    for (std::size_t i = 1; i < history.entries.size(); ++i)
        EXPECT_EQ(history.entries[i].freedBytes, history.entries[i - 1].freedBytes + 1)
            << "consecutive, newest last";
}

// Trimmed by size whatever it holds: an endless line, a sparse file, damaged lines with
// few line breaks go, and the newest whole lines stay. Reading and trimming look at the
// end of the file only, and a file that was never trimmed still shows its newest lines.
TEST(CleanHistory, ADamagedOrEndlessLineNeverHidesTheNewestLines) {
    const test::TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases{
        {"one endless line",
         [](const auto& file) { test::writeFile(file, std::string(30 << 20, 'x')); }},
        {"a sparse file",
         [](const auto& file) {
             test::writeFile(file, "");
             std::filesystem::resize_file(file, std::uintmax_t{1} << 30);
         }},
        {"damaged lines with few line breaks",
         [](const auto& file) {
             const std::string damaged = "{\"clean\": \"" + std::string(6 << 20, 'y');
             test::writeFile(file, damaged + "\n" + damaged + "\n" + damaged);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "history.jsonl";
        c.make(file);
        // Not trimmed yet: what follows the damage is read all the same.
        CleanHistory::append(file, entry("old", 1), std::uintmax_t{1} << 40);
        const CleanHistory::Contents untrimmed = CleanHistory::read(file);
        EXPECT_EQ(untrimmed.entries, std::vector<HistoryEntry>{entry("old", 1)});
        EXPECT_EQ(untrimmed.warnings,
                  std::vector<std::string>{
                      file.string() + " is larger than 5 MB: only its newest lines were read."});

        std::vector<HistoryEntry> appended{entry("old", 1)};
        for (int n = 0; n < 20; ++n) {
            appended.push_back(entry("new", n));
            CleanHistory::append(file, appended.back());
        }
        EXPECT_LE(std::filesystem::file_size(file), CleanHistory::trimAbove);
        const CleanHistory::Contents trimmed = CleanHistory::read(file);
        EXPECT_TRUE(trimmed.warnings.empty()) << trimmed.warnings.front();
        EXPECT_EQ(trimmed.entries, appended);
        std::filesystem::remove(file);
    }
}

// A FIFO, a folder, a device or a link is never opened: a FIFO would take the lines and
// keep none, or block the clean once its buffer is full. A clean says once that the
// history could not be written, and why.
TEST(CleanHistory, OnlyARegularFileIsReadOrWritten) {
    const test::TempDir dir;
    const auto file = dir / "history.jsonl";
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string kind;
    };
    const std::vector<Case> cases{
        {"a FIFO", [&] { return ::mkfifo(file.c_str(), 0600) == 0; }, "a FIFO"},
        {"a folder", [&] { return std::filesystem::create_directory(file); }, "a folder"},
        {"a device", [&] { return ::mknod(file.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0; },
         "a device"},
        {"a link to a regular file",
         [&] {
             test::writeFile(dir / "elsewhere", "");
             std::filesystem::create_symlink(dir / "elsewhere", file);
             return true;
         },
         "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        if (!c.make()) {
            ADD_FAILURE() << "could not make " << c.what << ": " << std::strerror(errno);
            continue;
        }
        // A reader of the FIFO sees whatever a writer put in.
        const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const std::string refusal = file.string() + " is " + c.kind + ", not a regular file";
        try {
            CleanHistory::append(file, entry("a", 1));
            ADD_FAILURE() << "written";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.what(), refusal);
        }
        CleanHistory::Recorder recorder(file, "cli", std::chrono::system_clock::now());
        for (int n = 0; n < 2; ++n)
            recorder.record({Finding("user-caches", FindingKind::knownLocation, "x", "/home/u/x", 1,
                                     1, std::nullopt, Risk::safe, CleanupAction::delete_()),
                             true, "deleted", std::nullopt, false, 1, 0, std::nullopt,
                             std::nullopt});
        EXPECT_EQ(recorder.failure(), "The clean history could not be written (" + refusal +
                                          "), so this clean is missing from it.");
        EXPECT_EQ(CleanHistory::read(file).warnings,
                  std::vector<std::string>{refusal + ", so it was not read."});
        if (c.kind == "a FIFO" && reader >= 0) {
            char byte;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the FIFO";
        }
        if (reader >= 0)
            ::close(reader);
    }
    EXPECT_EQ(test::readFile(dir / "elsewhere"), "") << "nothing went through the link";
}

TEST(CleanHistory, LinesGroupIntoTheirCleansAndTrashMovesHaveStableIDs) {
    // Two cleans whose lines are spread among each other, as two programs write them.
    // A line repeated by hand is left out.
    std::vector<HistoryEntry> lines{entry("a", 1), entry("b", 2), entry("a", 3), entry("a", 1)};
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
// the line's path, say when it went there and date from the line's clean, and no later line
// may name the same entry; it goes back only into the home folder.
// What went to the Trash is freed only once the Trash is emptied, and counted freed once:
// by the clean that emptied it, or by the move when something else emptied it. A put-back
// line takes its item out of the Trash figure. Lines written before the Trash had a figure
// of its own read their moves as moved to the Trash.
TEST(CleanHistory, TrashMovesAreFreedOnlyOnceTheTrashIsEmptied) {
    const test::TempDir dir;
    const auto file = dir / "history.jsonl";
    // An older line: a move counted in freedBytes, no trashedBytes.
    nlohmann::json old = {{"clean", "a"},
                          {"time", "2027-01-01T10:00:00Z"},
                          {"program", "cli"},
                          {"path", "/home/u/old"},
                          {"title", "old"},
                          {"category", "android-avd"},
                          {"action", "move to Trash"},
                          {"outcome", "cleaned"},
                          {"message", "moved"},
                          {"freedBytes", 4000},
                          {"trashEntry", "old"}};
    test::writeFile(file, old.dump() + "\n");
    const auto line = [](const std::string& clean, int n, std::int64_t freed,
                         std::int64_t trashed) {
        HistoryEntry e = entry(clean, n);
        e.freedBytes = freed;
        e.trashedBytes = trashed;
        if (trashed == 0)
            e.trashEntry.reset();
        return e;
    };
    HistoryEntry emptying = line("b", 9, 7000, 0);
    emptying.category = "trash";
    const std::vector<HistoryEntry> written{
        line("a", 1, 500, 0),  // removed
        line("a", 2, 0, 1000), // in the Trash still
        line("a", 3, 0, 2000), // put back below
        line("a", 4, 0, 3000), // gone with the emptying that follows
        emptying,
        line("c", 5, 0, 6000), // gone since, with nothing of ours emptying it
        CleanHistory::putBackLine(line("a", 3, 0, 2000), "app", dateFromUnix(1'900'000'000)),
    };
    for (const HistoryEntry& e : written)
        CleanHistory::append(file, e);

    const CleanHistory::Contents read = CleanHistory::read(file);
    ASSERT_TRUE(read.warnings.empty()) << read.warnings.front();
    ASSERT_EQ(read.entries.size(), 8u);
    EXPECT_EQ(read.entries[0].freedBytes, 0);
    EXPECT_EQ(read.entries[0].trashedBytes, 4000);
    EXPECT_EQ(read.entries[1].freedBytes, 500) << "a removal stays freed";
    EXPECT_EQ(read.entries[7].outcome, "put back");
    EXPECT_EQ(CleanHistory::restoreID(read.entries[7]), "") << "not a move of its own";

    auto cleans = CleanHistory::cleansOf(read.entries);
    ASSERT_EQ(cleans.size(), 3u);
    EXPECT_EQ(cleans[0].items.size(), 5u) << "the put-back line is no item";
    EXPECT_TRUE(cleans[0].items[3].putBack);
    EXPECT_EQ(cleans[0].freedBytes, 500);
    EXPECT_EQ(cleans[0].trashedBytes, 4000 + 1000 + 3000);

    // Only the second item is in the Trash now.
    CleanHistory::settle(cleans, read.entries, {CleanHistory::itemKey(written[1])});
    struct Expected {
        std::int64_t freed, trashed;
    };
    const Expected expected[] = {{500, 1000}, {7000, 0}, {6000, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cleans[i].freedBytes, expected[i].freed) << cleans[i].id;
        EXPECT_EQ(cleans[i].trashedBytes, expected[i].trashed) << cleans[i].id;
    }
    const CleanHistory::Totals totals = CleanHistory::totalsOf(cleans);
    EXPECT_EQ(totals.freedBytes, 500 + 7000 + 6000);
    EXPECT_EQ(totals.trashedBytes, 1000);
}

TEST(TrashRestore, PutsBackOnlyWhatTheTrashBearsOut) {
    ::unsetenv("XDG_DATA_HOME");
    const test::TempDir dir;
    const auto home = dir / "home";
    const std::string relative = "src/app/node_modules";
    test::writeFile(home / relative / "x.js", "x");
    const std::filesystem::path trashFolder = home / ".local/share/Trash";
    const auto now = std::chrono::system_clock::now();
    const auto moved = [&](const std::string& clean) {
        HistoryEntry e = entry(clean, 0);
        e.path = (home / relative).string();
        e.time = std::chrono::system_clock::now();
        const platform::TrashMove move =
            platform::moveToTrash({home.string(), relative}, trashFolder.string());
        e.trashEntry = move.entry;
        e.trashIdentity = move.identity;
        return e;
    };
    // Each look and each put back is a run of its own, with the Trash as it is then.
    using History = std::vector<HistoryEntry>;
    const auto held = [&](const History& history, const HistoryEntry& e) {
        return TrashRestore(home.string())
            .inTrash(CleanHistory::Lines(history))
            .contains(CleanHistory::itemKey(e));
    };
    const auto refusal = [&](const HistoryEntry& e, const History& history) -> std::string {
        try {
            TrashRestore(home.string()).restore(e, CleanHistory::Lines(history));
        } catch (const platform::RemovalError& error) {
            return error.what();
        }
        return "put back";
    };
    const std::string later = "It\u2019s no longer in the Trash: what is there under its name "
                              "now came from a later clean. Nothing was changed.";

    // Moved, put back and moved again seconds later: the same name in the Trash, and only
    // the newer line is what is there.
    const HistoryEntry older = moved("older");
    EXPECT_TRUE(held({older}, older));
    EXPECT_EQ(refusal(older, {older}), "put back");
    EXPECT_FALSE(held({older}, older));
    const HistoryEntry newer = moved("newer");
    const History both{older, newer};
    EXPECT_EQ(older.trashEntry, newer.trashEntry);
    EXPECT_FALSE(held(both, older));
    EXPECT_TRUE(held(both, newer));
    EXPECT_EQ(refusal(older, both), later);
    // The same when the history no longer has the newer line: the older one is hours off.
    HistoryEntry hoursOff = older;
    hoursOff.time = now - std::chrono::hours(2);
    EXPECT_FALSE(held({hoursOff}, hoursOff));
    EXPECT_EQ(refusal(hoursOff, {hoursOff}), later);

    // Lines edited to lead elsewhere, and an info file that says no date.
    HistoryEntry outside = newer;
    outside.path = (dir / "elsewhere/node_modules").string();
    HistoryEntry climbing = newer;
    climbing.path = (home / "..").string() + std::string(1, '\0') + "/x/node_modules";
    HistoryEntry escaping = newer;
    escaping.trashEntry = "../info/node_modules.trashinfo";
    HistoryEntry deleted = newer;
    deleted.trashEntry.reset();
    const std::string notHome =
        "It wasn\u2019t in your home folder, so it stays in the Trash. Nothing was changed.";
    for (const auto& [e, sentence] : std::vector<std::pair<HistoryEntry, std::string>>{
             {outside, notHome},
             {climbing, notHome},
             {escaping, "It couldn\u2019t be put back (invalid argument). Nothing was changed."},
             {deleted, "It wasn\u2019t moved to the Trash, so there is nothing to put back."}}) {
        EXPECT_FALSE(held({e}, e)) << e.path << " " << e.trashEntry.value_or("");
        EXPECT_EQ(refusal(e, {e}), sentence);
    }
    const auto info = trashFolder / "info" / (*newer.trashEntry + ".trashinfo");
    const std::string written = test::readFile(info);
    test::writeFile(info, written.substr(0, written.find("DeletionDate=")));
    EXPECT_FALSE(held(both, newer));
    EXPECT_EQ(refusal(newer, both), "Its entry in the Trash doesn\u2019t say when it was moved "
                                    "there, so it was left alone. Nothing was changed.");
    test::writeFile(info, written);

    // The desktop's Trash outside the home folder is not one a clean moves to.
    ::setenv("XDG_DATA_HOME", (dir / "elsewhere").c_str(), 1);
    TrashRestore elsewhere(home.string());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(elsewhere.inTrash(CleanHistory::Lines(both)).empty());
    try {
        elsewhere.restore(newer, CleanHistory::Lines(both));
        ADD_FAILURE() << "put back from a Trash outside the home folder";
    } catch (const platform::RemovalError& error) {
        EXPECT_STREQ(error.what(), "Your Trash ($XDG_DATA_HOME/Trash) is outside your home "
                                   "folder, so nothing is put back from it. Nothing was changed.");
    }
    EXPECT_TRUE(std::filesystem::exists(trashFolder / "files" / *newer.trashEntry));

    EXPECT_EQ(refusal(newer, both), "put back");
    EXPECT_EQ(test::readFile(home / relative / "x.js"), "x");
    EXPECT_FALSE(held(both, newer));
}

// A name need not be UTF-8: the history keeps it byte for byte, as the report does, so the
// item goes back from the Trash by it. Lines written before the exact bytes were kept still
// read, by their text.
TEST(CleanHistory, PathsTravelByteForByteAndComeBackFromTheTrash) {
    ::unsetenv("XDG_DATA_HOME");
    const test::TempDir dir;
    const auto home = dir / "home";
    const std::string relative = ".android/avd/emu\xff\xfe.avd";
    test::writeFile(home / relative / "disk.img", "x");
    HistoryEntry moved = entry("a", 0);
    moved.path = (home / relative).string();
    moved.time = *parseISO8601(formatISO8601(std::chrono::system_clock::now())); // as kept
    const platform::TrashMove move =
        platform::moveToTrash({home.string(), relative}, (home / ".local/share/Trash").string());
    moved.trashEntry = move.entry;
    moved.trashIdentity = move.identity;
    EXPECT_EQ(moved.trashEntry, "emu\xff\xfe.avd");
    const auto file = dir / "history.jsonl";
    CleanHistory::append(file, moved);
    const std::string older = R"({"clean":"b","time":"2027-01-15T08:00:00Z","program":"cli",)"
                              R"("path":"/home/u/caf\u00e9","title":"caf\u00e9","category":"x",)"
                              R"("action":"delete","outcome":"cleaned","message":"deleted",)"
                              R"("freedBytes":1})"
                              "\n";
    std::ofstream(file, std::ios::app) << older;

    const CleanHistory::Contents history = CleanHistory::read(file);
    EXPECT_TRUE(history.warnings.empty());
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.entries[0].path, moved.path);
    EXPECT_EQ(history.entries[0].trashEntry, moved.trashEntry);
    EXPECT_EQ(history.entries[0], moved);
    EXPECT_EQ(history.entries[1].path, "/home/u/caf\u00e9");
    TrashRestore trash(home.string());
    const CleanHistory::Lines lines(history.entries);
    EXPECT_TRUE(trash.inTrash(lines).contains(CleanHistory::itemKey(moved)));
    EXPECT_NO_THROW(trash.restore(history.entries[0], lines));
    EXPECT_EQ(test::readFile(home / relative / "disk.img"), "x");
}

// A clean's line says what it moved to the Trash, and only that goes back: what has taken
// its name since (a link out of the home folder, another folder, a file) stays in the
// Trash with a sentence saying why, and nothing is made at the item's place. Lines of
// older versions, which say nothing of it, pass a folder or a regular file only.
TEST(TrashRestore, PutsBackOnlyWhatTheCleanMovedThere) {
    namespace fs = std::filesystem;
    ::unsetenv("XDG_DATA_HOME");
    const test::TempDir dir;
    const auto home = dir / "home";
    const auto files = home / ".local/share/Trash/files";
    const auto historyFile = dir / "history.jsonl";
    ToolRunner runner;
    Cleaner cleaner(SafetyGuard(home.string(), SafetyGuard::Origins::trusted), runner);
    // An emulator moved to the Trash by a clean, and the clean's line as the history has it;
    // with `older`, the line as versions wrote it that recorded nothing of the entry.
    const auto cleanEmulator = [&](const std::string& name, bool older) {
        const auto path = home / ".android/avd" / name;
        test::writeFile(path / "disk.img", "emulator");
        fs::remove(historyFile);
        CleanHistory::Recorder recorder(historyFile, "cli", std::chrono::system_clock::now());
        const auto outcomes = cleaner.clean(
            {Finding("android-avd", FindingKind::knownLocation, name, path.string(), 10, 10,
                     std::nullopt, Risk::careful, CleanupAction::moveToTrash())},
            {}, [&recorder](const CleanupOutcome& outcome) { recorder.record(outcome); }, {});
        EXPECT_TRUE(outcomes.at(0).succeeded) << outcomes[0].message;
        if (older) {
            nlohmann::json line = nlohmann::json::parse(test::readFile(historyFile));
            EXPECT_EQ(line.erase("trashIdentity"), 1u);
            test::writeFile(historyFile, line.dump() + "\n");
        }
        return CleanHistory::read(historyFile).entries;
    };
    const auto refusal = [&](const std::vector<HistoryEntry>& history) -> std::string {
        try {
            TrashRestore(home.string()).restore(history.at(0), CleanHistory::Lines(history));
        } catch (const platform::RemovalError& error) {
            return error.what();
        }
        return "put back";
    };
    const auto sentence = [](const std::string& what) {
        return "What is in the Trash under its name is " + what +
               ", so it was left alone. Nothing was changed.";
    };
    const std::string link = sentence("a link, which no clean moves there");
    const std::string other = sentence("not what the clean moved there");
    struct Swap {
        const char* what;
        bool older;
        std::function<void(const fs::path& entry)> swap;
        std::string sentence;
    };
    const std::vector<Swap> swaps{
        {"a link out of the home folder", false,
         [](const fs::path& entry) { fs::create_directory_symlink("/etc", entry); }, link},
        {"another folder", false,
         [](const fs::path& entry) { test::writeFile(entry / "disk.img", "another"); }, other},
        {"a file", false, [](const fs::path& entry) { test::writeFile(entry, "a file"); }, other},
        {"a link, for an older line", true,
         [](const fs::path& entry) { fs::create_directory_symlink("/etc", entry); }, link},
        {"a FIFO, for an older line", true,
         [](const fs::path& entry) { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); },
         sentence("neither a folder nor a file, which no clean moves there")},
    };
    int n = 0;
    for (const Swap& s : swaps) {
        SCOPED_TRACE(s.what);
        const std::string name = "e" + std::to_string(++n) + ".avd";
        const std::vector<HistoryEntry> history = cleanEmulator(name, s.older);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].trashIdentity.has_value(), !s.older);
        // What the clean moved is kept elsewhere; something else takes its name.
        fs::rename(files / name, dir / name);
        s.swap(files / name);
        EXPECT_FALSE(TrashRestore(home.string())
                         .inTrash(CleanHistory::Lines(history))
                         .contains(CleanHistory::itemKey(history[0])))
            << "no ID to put it back by";
        EXPECT_EQ(refusal(history), s.sentence);
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / ".android/avd" / name)));
        EXPECT_TRUE(fs::exists(fs::symlink_status(files / name))) << "it stays in the Trash";
    }

    // What the clean moved goes back, and so does a folder for an older line.
    for (const bool older : {false, true}) {
        const std::string name = older ? "older.avd" : "recorded.avd";
        const std::vector<HistoryEntry> history = cleanEmulator(name, older);
        EXPECT_TRUE(TrashRestore(home.string())
                        .inTrash(CleanHistory::Lines(history))
                        .contains(CleanHistory::itemKey(history.at(0))));
        EXPECT_EQ(refusal(history), "put back");
        EXPECT_EQ(test::readFile(home / ".android/avd" / name / "disk.img"), "emulator");
    }
}
