// `sorvane history` over a history written as cleans write it: newest clean first, the
// totals, the age filter, JSON, a damaged line, and no history at all; and items moved to
// a real Trash, there still, emptied away, or in a Trash that cannot be read.

#include "clean/CleanHistory.h"
#include "platform/Trash.h"

#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace sorvane;
using nlohmann::json;

namespace {

// Builds history files with CleanHistory::append and checks what the real executable prints about
// them, as text and as JSON. The fixture covers grouping, order, totals, filtering and wrong usage
// with made-up entries whose folders never exist. The separate Trash test moves a real folder for
// each case, records the move, alters the Trash and only then asks for the history. It checks that
// the bytes are counted as freed or as still in the Trash according to what is found there at that
// moment.
class HistoryCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    // Where the program looks when XDG_DATA_HOME is blank, as it is in the call below.
    std::filesystem::path file = home / ".local/share/varnel/history.jsonl";

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        // Goes in after the executable, so the order is program, `history`, then the caller's
        // options.
        arguments.insert(arguments.begin() + 1, "history");
        return test::runProcess(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    }

    // Appends one item. Items that share the `clean` id belong to one clean, and the title doubles
    // as a path below home. The time is counted back from now, so the age filter works whatever
    // day the test runs on.
    void add(const std::string& clean, const std::string& program, int daysAgo,
             const std::string& title, const std::string& outcome, std::int64_t freed,
             const std::string& message) {
        HistoryEntry e = test::historyLine(
            clean, program, std::chrono::system_clock::now() - std::chrono::hours(24) * daysAgo,
            (home / title).string(), title, outcome, freed, message);
        e.action = "move to Trash";
        CleanHistory::append(file, e);
    }
};

} // namespace

TEST_F(HistoryCommand, ShowsEachCleanNewestFirstWithItsTotals) {
    // No history file has been written yet, which is an ordinary answer and not an error.
    EXPECT_EQ(sorvane({}).out, "No cleans yet.\n");

    // The older clean is appended first, so file order is the reverse of the order expected in the
    // output. The two `new` lines must come out as one clean with two items.
    add("old", "cli", 40, "shop", "cleaned", 2'000'000'000, "deleted");
    add("new", "app", 1, "blog", "cleaned", 1'000'000'000,
        "moved to Trash (empty the Trash to free the space)");
    add("new", "app", 1, "api", "skipped", 0,
        "In use by node (PID 4242). Quit it, then clean again.");
    {
        // The inner block closes the stream, so the line has reached the file before the program
        // reads it. It is the fourth line, after three entries, and its string is never closed, so
        // it isn't valid JSON.
        std::ofstream damaged(file, std::ios::app);
        damaged << "{\"clean\": \"cut short\n";
    }

    const auto all = sorvane({});
    ASSERT_EQ(all.status, 0) << all.err;
    // 2,000,000,000 + 1,000,000,000 bytes make 3.00 GB in decimal units. The skipped item adds 0,
    // and the count is of cleans, 2, not of items, 3.
    EXPECT_TRUE(all.out.starts_with("Freed 3.00 GB in 2 cleans since ")) << all.out;
    // The search text runs from the heading through both item lines, so it also fixes the order of
    // the items and the mark each outcome gets.
    const auto newest = all.out.find("app \u00B7 freed 1.00 GB\n"
                                     "  \u2713 blog: moved to Trash (empty the Trash to free the "
                                     "space)\n"
                                     "  \u2717 api: In use by node (PID 4242). Quit it, then clean "
                                     "again.\n");
    const auto oldest = all.out.find("command line \u00B7 freed 2.00 GB\n  \u2713 shop: deleted\n");
    EXPECT_NE(newest, std::string::npos) << all.out;
    EXPECT_NE(oldest, std::string::npos) << all.out;
    EXPECT_LT(newest, oldest) << "newest first";
    // The damaged line is reported on standard error by its number, and the entries before it are
    // still shown.
    EXPECT_EQ(all.err, "Line 4 of " + file.string() + " is damaged and was skipped.\n");

    // Seven days keep the clean from yesterday and drop the one from 40 days ago. The total and
    // the singular "1 clean" follow the filter.
    const auto week = sorvane({"--days", "7"});
    EXPECT_TRUE(week.out.starts_with("Freed 1.00 GB in 1 clean since ")) << week.out;
    EXPECT_EQ(week.out.find("shop"), std::string::npos) << week.out;
    EXPECT_EQ(sorvane({"--days", "0"}).out, "No cleans in the last 0 days.\n");
    // The largest 32-bit number of days is about 1.9e23 nanoseconds, far beyond a 64-bit count, so
    // the cutoff can't simply be worked out in that unit.
    EXPECT_EQ(sorvane({"--days", "2147483647"}).out, all.out) << "further back than any clean";

    const auto machine = sorvane({"--json"});
    ASSERT_EQ(machine.status, 0);
    const json document = json::parse(machine.out);
    // JSON gives whole bytes where the text rounds to GB.
    EXPECT_EQ(document["freedBytes"], 3'000'000'000);
    ASSERT_EQ(document["cleans"].size(), 2u);
    EXPECT_EQ(document["cleans"][0]["clean"], "new");
    EXPECT_EQ(document["cleans"][0]["program"], "app");
    EXPECT_EQ(document.at("cleans").at(0).at("freedBytes"), 1'000'000'000);
    ASSERT_EQ(document["cleans"][0]["items"].size(), 2u);
    EXPECT_EQ(document["cleans"][0]["items"][1]["outcome"], "skipped");
    EXPECT_EQ(document["cleans"][1]["items"][0]["title"], "shop");

    // The first element names its type so that the type of the braced list can be deduced; the
    // others can then be bare braces. Each case has to end as a usage error, the negative number
    // of days included.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--days"}, {"--days", "x"}, {"--days", "-1"}, {"--all"}})
        EXPECT_EQ(sorvane(wrong).status, 2) << wrong.back();
}

// An item moved to the home's real Trash, then the Trash as each case leaves it: only an
// entry the Trash was read for and does not hold counts freed; one that could not be
// checked is neither freed nor offered for putting back, and says why.
TEST(HistoryOfTheTrash, TellsAnEmptiedEntryFromOneThatCouldNotBeChecked) {
    enum class Found { inTrash, emptied, unchecked };
    // `change` gets the Trash folder and the name the item was given there, because that name is
    // known only after the move.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& trash, const std::string& entry)> change;
        Found found;
        const char* why = ""; // in the sentence of an unchecked item
        bool dataOutside = false;
    };
    namespace fs = std::filesystem;
    // Puts a regular file where a folder was, so the path exists but can't hold entries.
    const auto replaceWithFile = [](const fs::path& folder) {
        fs::remove_all(folder);
        test::writeFile(folder, "not a folder");
    };
    const std::vector<Case> cases{
        {"untouched", [](const fs::path&, const std::string&) {}, Found::inTrash},
        {"entry and info file emptied",
         [](const fs::path& trash, const std::string& entry) {
             // A Trash entry has two halves: the data below files and a description with the same
             // name plus .trashinfo below info. Only with both gone does this case count as
             // emptied.
             fs::remove_all(trash / "files" / entry);
             fs::remove(trash / "info" / (entry + ".trashinfo"));
         },
         Found::emptied},
        {"whole Trash gone",
         [](const fs::path& trash, const std::string&) { fs::remove_all(trash); }, Found::emptied},
        {"info a regular file",
         [&](const fs::path& trash, const std::string&) { replaceWithFile(trash / "info"); },
         Found::unchecked, "/Trash/info is not a folder"},
        {"info a dangling link",
         [](const fs::path& trash, const std::string&) {
             // Following this link would make info look merely absent, as in an emptied Trash. It
             // has to be recognised as a link and left unchecked.
             fs::remove_all(trash / "info");
             fs::create_symlink(trash / "nowhere", trash / "info");
         },
         Found::unchecked, "/Trash/info is a symbolic link"},
        {"files missing, info a file",
         [&](const fs::path& trash, const std::string&) {
             // A missing files folder alone might pass for an emptied Trash. The blocked info
             // folder means that can't be confirmed, unlike in the case where the whole Trash is
             // gone.
             fs::remove_all(trash / "files");
             replaceWithFile(trash / "info");
         },
         Found::unchecked, "/Trash/info is not a folder"},
        {"files a regular file",
         [&](const fs::path& trash, const std::string&) { replaceWithFile(trash / "files"); },
         Found::unchecked, "/Trash/files is not a folder"},
        {"entry there, its info file gone",
         [](const fs::path& trash, const std::string& entry) {
             // The data is still below files, so its bytes haven't left the volume and must not
             // count as freed.
             fs::remove(trash / "info" / (entry + ".trashinfo"));
         },
         Found::unchecked, ".trashinfo, is missing or could not be read"},
        {"Trash set outside the home folder", [](const fs::path&, const std::string&) {},
         Found::unchecked, "is outside your home folder", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so that one case's damage to the Trash can't reach the next.
        test::TempDir dir;
        const fs::path home = dir / "home";
        const fs::path trash = home / ".local/share/Trash";
        test::writeFile(home / "work/site/node_modules/data", "bytes");
        // Recorded with 0 bytes freed, since moving to the Trash frees nothing by itself.
        HistoryEntry e =
            test::historyLine("clean-1", "cli", std::chrono::system_clock::now(),
                              (home / "work/site/node_modules").string(), "node_modules", "cleaned",
                              0, "moved to Trash (empty the Trash to free the space)");
        const platform::TrashMove move =
            platform::moveToTrash({home.string(), "work/site/node_modules"}, trash.string());
        e.action = "move to Trash";
        // Deliberately unlike the real content, which is five bytes: finding 4096 in the output
        // shows that the figure comes from the history and isn't measured again.
        e.trashedBytes = 4096;
        // The name and identity come from the real move, so the record can be matched with what
        // the Trash holds.
        e.trashEntry = move.entry;
        e.trashIdentity = move.identity;
        // The history goes where the data folder is: outside the home folder with its Trash.
        CleanHistory::append(
            (c.dataOutside ? dir / "data" : home / ".local/share") / "varnel/history.jsonl", e);
        // Happens after the entry is recorded, so the history still describes the item as it was
        // when the clean ended.
        c.change(trash, move.entry);

        const auto history = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), {test::sorvaneExecutable(), "history"});
            return test::runProcess(
                arguments, {{"HOME", home.string()},
                            {"XDG_DATA_HOME", c.dataOutside ? (dir / "data").string() : ""}});
        };
        const auto text = history({});
        ASSERT_EQ(text.status, 0) << text.err;
        const auto machine = history({"--json"});
        ASSERT_EQ(machine.status, 0) << machine.err;
        const json document = json::parse(machine.out);
        ASSERT_EQ(document.at("cleans").size(), 1u) << machine.out;
        const json& item = document.at("cleans").at(0).at("items").at(0);
        // Built from the finished entry, so the id expected here is worked out by the same
        // function from the same fields that were written.
        const std::string restoreHint =
            "in the Trash: sorvane restore " + CleanHistory::restoreID(e);
        switch (c.found) {
        case Found::inTrash:
            // While the item lies in the Trash its 4096 bytes count as trashed and not as freed.
            EXPECT_EQ(document["freedBytes"], 0);
            EXPECT_EQ(document["trashedBytes"], 4096);
            EXPECT_EQ(item["inTrash"], true);
            EXPECT_FALSE(item.contains("notChecked"));
            EXPECT_NE(text.out.find("node_modules: moved to Trash (empty the Trash to free the "
                                    "space)\n    " +
                                    restoreHint + "\n"),
                      std::string::npos)
                << text.out;
            break;
        case Found::emptied:
            // The same 4096 bytes change sides once the entry is gone, and the recorded message is
            // replaced by one that says the Trash was emptied.
            EXPECT_EQ(document["freedBytes"], 4096);
            EXPECT_EQ(document["trashedBytes"], 0);
            EXPECT_EQ(item["inTrash"], false);
            EXPECT_FALSE(item.contains("notChecked"));
            EXPECT_EQ(item["message"], "moved to Trash, which has since been emptied");
            EXPECT_NE(text.out.find("node_modules: moved to Trash, which has since been emptied\n"),
                      std::string::npos)
                << text.out;
            EXPECT_EQ(text.out.find("not checked"), std::string::npos) << text.out;
            break;
        case Found::unchecked: {
            // The zero has to hold at each level: the whole history, the clean and the item. The
            // bytes stay under trashed, and the recorded message stays as it was.
            EXPECT_EQ(document["freedBytes"], 0) << "not known to have left the volume";
            EXPECT_EQ(document.at("cleans").at(0).at("freedBytes"), 0);
            EXPECT_EQ(item["freedBytes"], 0);
            EXPECT_EQ(document["trashedBytes"], 4096);
            EXPECT_EQ(item["inTrash"], false) << "not offered for putting back";
            EXPECT_EQ(item["message"], "moved to Trash (empty the Trash to free the space)");
            ASSERT_TRUE(item.contains("notChecked"));
            // Taken from the JSON and then searched for in the text output, so both forms must
            // give the same sentence.
            const std::string why = item["notChecked"];
            EXPECT_TRUE(why.starts_with("It could not be checked in the Trash")) << why;
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_TRUE(why.ends_with("so it is not counted as freed.")) << why;
            EXPECT_NE(text.out.find("node_modules: moved to Trash (empty the Trash to free the "
                                    "space)\n    not checked: " +
                                    why + "\n"),
                      std::string::npos)
                << text.out;
            // The text must neither claim that the Trash was emptied nor offer a restore command,
            // as neither could be confirmed.
            EXPECT_EQ(text.out.find("emptied"), std::string::npos) << text.out;
            EXPECT_EQ(text.out.find("sorvane restore"), std::string::npos) << text.out;
            break;
        }
        }
    }
}
