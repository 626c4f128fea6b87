#include "ReportTable.h"

#include <gtest/gtest.h>

using namespace sorvane;

TEST(Printable, EscapesWhatWouldChangeTheTerminal) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{
             {"plain name-1.2", "plain name-1.2"},
             {"caf\u00E9 \u2713 \u00B7 \u65E5\u672C \U0001F600",
              "caf\u00E9 \u2713 \u00B7 \u65E5\u672C \U0001F600"},
             {"a\nb\rc\td", "a\\nb\\rc\\td"},
             {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
             {std::string("nul\0x", 5), "nul\\x00x"},
             {"C1 \u0085 \u009B", "C1 \\u0085 \\u009b"},
             {"right\u202Eto left \u2066 \u2028", "right\\u202eto left \\u2066 \\u2028"},
             {"bad \xff byte", "bad \\xff byte"},
             {"cut \xe2\x80", "cut \\xe2\\x80"},
             {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
             {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
             {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
         }) {
        EXPECT_EQ(cli::printable(c.raw), c.shown) << c.shown;
        EXPECT_EQ(cli::printable(c.shown), c.shown) << "printing twice changes nothing";
    }
}

TEST(Printable, TablesEscapeEveryCellAndStayAligned) {
    const std::string table =
        cli::alignColumns({{"a\nb", "x"}, {"long name", "y"}}, {false, false});
    EXPECT_EQ(table, "a\\nb       x\nlong name  y\n");
}

TEST(DisplayTitle, ProjectItemsSayWhichFolderTheyAre) {
    auto artifact = [](const std::string& path) {
        return Finding("project-artifacts", FindingKind::projectArtifact, "code/app", path, 1, 1,
                       std::nullopt, Risk::safe, CleanupAction::delete_(), {},
                       {{"project", "/h/code/app"}, {"artifact", "x"}});
    };
    EXPECT_EQ(cli::displayTitle(artifact("/h/code/app/node_modules")),
              "code/app \u00B7 node_modules");
    EXPECT_EQ(cli::displayTitle(artifact("/h/code/app/packages/ui/dist")),
              "code/app \u00B7 packages/ui/dist");
    EXPECT_EQ(cli::displayTitle(artifact("/elsewhere/dist")), "code/app");
    EXPECT_EQ(cli::displayTitle(Finding("c", FindingKind::knownLocation, "npm\n", "/h/.npm", 1, 1,
                                        std::nullopt, Risk::safe, CleanupAction::delete_())),
              "npm\\n");
}
