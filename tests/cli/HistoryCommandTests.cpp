// `sorvane history` over a history written as cleans write it: newest clean first, the
// totals, the age filter, JSON, a damaged line, and no history at all.

#include "clean/CleanHistory.h"

#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace sorvane;
using nlohmann::json;

namespace {

class HistoryCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    std::filesystem::path file = home / ".local/share/varnel/history.jsonl";

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        arguments.insert(arguments.begin() + 1, "history");
        return test::runProcess(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    }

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
    EXPECT_EQ(sorvane({}).out, "No cleans yet.\n");

    add("old", "cli", 40, "shop", "cleaned", 2'000'000'000, "deleted");
    add("new", "app", 1, "blog", "cleaned", 1'000'000'000,
        "moved to Trash (empty the Trash to free the space)");
    add("new", "app", 1, "api", "skipped", 0,
        "In use by node (PID 4242). Quit it, then clean again.");
    {
        std::ofstream damaged(file, std::ios::app);
        damaged << "{\"clean\": \"cut short\n";
    }

    const auto all = sorvane({});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(all.out.starts_with("Freed 3.00 GB in 2 cleans since ")) << all.out;
    const auto newest = all.out.find("app \u00B7 freed 1.00 GB\n"
                                     "  \u2713 blog: moved to Trash (empty the Trash to free the "
                                     "space)\n"
                                     "  \u2717 api: In use by node (PID 4242). Quit it, then clean "
                                     "again.\n");
    const auto oldest = all.out.find("command line \u00B7 freed 2.00 GB\n  \u2713 shop: deleted\n");
    EXPECT_NE(newest, std::string::npos) << all.out;
    EXPECT_NE(oldest, std::string::npos) << all.out;
    EXPECT_LT(newest, oldest) << "newest first";
    EXPECT_EQ(all.err, "Line 4 of " + file.string() + " is damaged and was skipped.\n");

    const auto week = sorvane({"--days", "7"});
    EXPECT_TRUE(week.out.starts_with("Freed 1.00 GB in 1 clean since ")) << week.out;
    EXPECT_EQ(week.out.find("shop"), std::string::npos) << week.out;
    EXPECT_EQ(sorvane({"--days", "0"}).out, "No cleans in the last 0 days.\n");
    EXPECT_EQ(sorvane({"--days", "2147483647"}).out, all.out) << "further back than any clean";

    const auto machine = sorvane({"--json"});
    ASSERT_EQ(machine.status, 0);
    const json document = json::parse(machine.out);
    EXPECT_EQ(document["freedBytes"], 3'000'000'000);
    ASSERT_EQ(document["cleans"].size(), 2u);
    EXPECT_EQ(document["cleans"][0]["clean"], "new");
    EXPECT_EQ(document["cleans"][0]["program"], "app");
    EXPECT_EQ(document["cleans"][0]["freedBytes"], 1'000'000'000);
    ASSERT_EQ(document["cleans"][0]["items"].size(), 2u);
    EXPECT_EQ(document["cleans"][0]["items"][1]["outcome"], "skipped");
    EXPECT_EQ(document["cleans"][1]["items"][0]["title"], "shop");

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--days"}, {"--days", "x"}, {"--days", "-1"}, {"--all"}})
        EXPECT_EQ(sorvane(wrong).status, 2) << wrong.back();
}
