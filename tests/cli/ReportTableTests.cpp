/*
 * Calls the table helpers directly and compares their text with exact expectations, with no child
 * process and no saved scan. The cases follow a cell on its way to the screen: unprintable bytes
 * are escaped, the result is measured in terminal columns, and what is too wide is cut around an
 * ellipsis while differing cells stay distinct. The report tests then check finished output,
 * passing the report's own scan time as the current time so that nothing depends on the clock.
 */
#include "ReportTable.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace sorvane;

// Backslashes are not escaped themselves, which is what lets escaped text pass through again
// unchanged. The price is that a name holding a real backslash and "n" reads the same as one
// holding a newline.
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
        // Escaping twice does happen: `displayTitle` returns escaped text, and the tables escape
        // each cell they are given.
        EXPECT_EQ(cli::printable(c.shown), c.shown) << "printing twice changes nothing";
    }
}

// The escaped cell is 4 columns wide and "long name" is 9, so 5 spaces of padding and the gap of 2
// make the 7 expected. Measuring the raw 3 characters instead would push "x" one column too far.
TEST(Printable, TablesEscapeEveryCellAndStayAligned) {
    const std::string table =
        cli::alignColumns({{"a\nb", "x"}, {"long name", "y"}}, {false, false});
    EXPECT_EQ(table, "a\\nb       x\nlong name  y\n");
}

// What follows the project folder in the path is added to the title:
// "/h/code/app/packages/ui/dist" under "/h/code/app" gives "packages/ui/dist". A path outside the
// project, or a finding with no project, leaves the title alone, though still escaped.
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

// The width is that of the text as printed, not of its bytes. An escape character counts as the
// four columns of \x1b, so with "[2J" after it the result is 7.
TEST(DisplayWidth, CountsTerminalColumns) {
    struct Case {
        std::string text;
        std::size_t width;
    };
    for (const Case& c : std::vector<Case>{
             {"", 0},
             {"node_modules", 12},
             {"\u2026 \u00B7 \u2014", 5},
             {"\u65E5\u672C\u8A9E", 6}, // wide
             {"\U0001F600", 2},         // wide
             {"e\u0301te\u0301", 3},    // combining accents take no column
             {"\x1b[2J", 7},            // shown as \x1b[2J
             {"bad \xff", 8},           // shown as bad \xff
         })
        EXPECT_EQ(cli::displayWidth(c.text), c.width) << cli::printable(c.text);
}

TEST(HomeRelative, ShowsTheHomeFolderAsTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // The home must match whole components, which is why "/home/anabel" is not inside "/home/ana".
    // A slash at the end of the home makes no difference, a home of "/" shortens nothing, and an
    // item that is not a path at all is returned as it came.
    for (const Case& c : std::vector<Case>{
             {"/home/ana/.npm/_cacache", "/home/ana", "~/.npm/_cacache"},
             {"/home/ana/.Trash", "/home/ana/", "~/.Trash"},
             {"/home/ana", "/home/ana", "~"},
             {"/home/anabel/.cache", "/home/ana", "/home/anabel/.cache"},
             {"/var/tmp/build", "/home/ana", "/var/tmp/build"},
             {"/var/tmp/build", "/", "/var/tmp/build"},
             {"snapshot:com.apple.TimeMachine.one.local", "/home/ana",
              "snapshot:com.apple.TimeMachine.one.local"},
         })
        EXPECT_EQ(cli::homeRelative(c.path, c.home), c.shown) << c.path << " in " << c.home;
}

// At width 13 the number and the gap take 3 columns and leave 10. The ellipsis needs one, and the
// other 9 are split into 4 in front and 5 behind: "abcd", then "vwxyz".
TEST(FitColumns, CutsTheMiddleOfWhatDoesNotFit) {
    const std::vector<cli::Column> columns{{true, false}, {false, true}};
    struct Case {
        const char* what;
        std::string cell;
        std::size_t width;
        std::string line;
    };
    // Pieces that cannot be split may leave columns unused: two four-column escapes and the
    // ellipsis fill 9 of 10. With wide characters at width 10, six columns remain for text; the
    // front's share of 3 holds one character, and the column it cannot use goes to the back, which
    // then holds two.
    for (const Case& c : std::vector<Case>{
             {"fits", "short", 80, "1  short\n"},
             {"both ends kept, the end gets the odd column", "abcdefghijklmnopqrstuvwxyz", 13,
              "1  abcd\u2026vwxyz\n"},
             {"an escape is never split", "\x1b\x1b\x1b\x1b\x1b", 13, "1  \\x1b\u2026\\x1b\n"},
             {"wide characters count twice", "\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E", 10,
              "1  \u65E5\u2026\u672C\u8A9E\n"},
             {"an accent stays with its letter",
              "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 10,
              "1  e\u0301e\u0301e\u0301\u2026e\u0301e\u0301e\u0301\n"},
         }) {
        const std::string table = cli::fitColumns({{"1", c.cell}}, columns, c.width);
        EXPECT_EQ(table, c.line) << c.what;
        // The newline is taken off first because `displayWidth` would count it as the two columns
        // of its escape.
        EXPECT_LE(cli::displayWidth(table.substr(0, table.size() - 1)), c.width) << c.what;
    }
}

// A cell cannot be cut by looking at it alone. Cut evenly at width 21, both client paths would
// become "~/work/c", an ellipsis and "e_modules", so the cut has to move to where the cells of the
// column differ.
TEST(FitColumns, CellsThatDifferStayApartWhenCut) {
    // Cut evenly, as titles are, and keeping the end, as paths are.
    const std::vector<std::vector<cli::Column>> layouts{{{true, false}, {false, true}},
                                                        {{true, false}, {false, true, 1, 6, true}}};
    for (const std::vector<std::string>& cells : std::vector<std::vector<std::string>>{
             // Apart only in the middle, as two clients' checkouts of one project.
             {"~/work/clientA/dashboard/node_modules", "~/work/clientB/dashboard/node_modules"},
             // Apart only near the start.
             {"~/a/very/long/shared/folder/of/projects/node_modules",
              "~/b/very/long/shared/folder/of/projects/node_modules"},
             // Apart in a middle that neither end reaches within the width.
             {"~/" + std::string(40, 'x') + "/one/" + std::string(40, 'y'),
              "~/" + std::string(40, 'x') + "/two/" + std::string(40, 'y'),
              "~/" + std::string(40, 'x') + "/six/" + std::string(40, 'y')},
             // Two that read alike cut evenly, beside one that the even cut tells apart.
             {"~/code/vite/packages/core/node_modules", "~/code/vite/packages/ui/node_modules",
              "~/Developer/vite/node_modules"},
         }) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < cells.size(); ++i)
            rows.push_back({std::to_string(i + 1), cells[i]});
        // The widths leave 18, 21 and 24 columns for the path. The shortest cell,
        // "~/Developer/vite/node_modules", has 29, so each cell must be cut in each layout and the
        // check for an ellipsis holds for every line.
        for (const auto& columns : layouts)
            for (const std::size_t width : {21u, 24u, 27u}) {
                const std::string table = cli::fitColumns(rows, columns, width);
                std::istringstream in(table);
                std::set<std::string> shown;
                for (std::string line; std::getline(in, line);) {
                    EXPECT_LE(cli::displayWidth(line), width) << line;
                    EXPECT_NE(line.find("\u2026"), std::string::npos) << line;
                    // Leaves out the row number, which would make any two lines differ. There are
                    // at most three rows, so the number is one digit at the very start of the
                    // line.
                    shown.insert(line.substr(line.find(' ')));
                }
                EXPECT_EQ(shown.size(), cells.size()) << table;
            }
    }
}

TEST(PrintReport, SizesTakeTheUnitThatFits) {
    struct Case {
        std::int64_t bytes;
        const char* shown;
    };
    // Units go by thousands, and the unit is chosen after rounding: 999'499 stays "999 kB", while
    // 999'500 would round to 1000 kB and so becomes "1 MB". Gigabytes have two decimals until
    // rounding reaches 100, then one, hence "99.99 GB" next to "100.0 GB". There is no larger
    // unit, so 2.4 million million bytes read "2400.0 GB".
    const std::vector<Case> cases{
        {0, "0 B"},
        {7, "7 B"},
        {999, "999 B"},
        {1000, "1 kB"},
        {254'300, "254 kB"},
        {999'499, "999 kB"},
        {999'500, "1 MB"},
        {350'000'000, "350 MB"},
        {999'499'999, "999 MB"},
        {999'500'000, "1.00 GB"},
        {4'200'000'000, "4.20 GB"},
        {99'994'999'999, "99.99 GB"},
        {99'995'000'000, "100.0 GB"},
        {123'456'000'000, "123.5 GB"},
        {2'400'000'000'000, "2400.0 GB"},
    };
    ScanReport report;
    report.scannedAt = dateFromUnix(1'800'000'000);
    for (const Case& c : cases)
        report.findings.push_back(Finding("user-caches", FindingKind::knownLocation, "cache",
                                          "/h/cache" + std::to_string(c.bytes), c.bytes, c.bytes,
                                          std::nullopt, Risk::safe, CleanupAction::delete_()));
    std::ostringstream out;
    cli::printReport(out, report, report.scannedAt, "/h", 80);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The blank before "#" is there because 15 findings need two-digit numbers and the heading is
    // aligned to the right with them. With fewer than ten cases this search would no longer match.
    const auto header = std::find_if(lines.begin(), lines.end(),
                                     [](const auto& l) { return l.starts_with(" #  "); });
    ASSERT_NE(header, lines.end()) << out.str();
    // The size column is aligned to the right, so every size ends where "Size" does.
    const std::size_t sizeEnd = header->find("Size") + 4;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& row = *(header + 1 + static_cast<std::ptrdiff_t>(i));
        // The space in front makes the match cover the whole figure; without it "7 B" would also
        // accept "17 B".
        EXPECT_TRUE(row.substr(0, sizeEnd).ends_with(std::string(" ") + cases[i].shown))
            << cases[i].bytes << ": " << row;
    }

    std::ostringstream small;
    // Both findings are copied into the new list before the old one is replaced, so reading from
    // the vector being assigned is fine. They hold 254'300 and 0 bytes, which gives the total of
    // 254 kB that must be the very last line.
    report.findings = {report.findings[4], report.findings[0]};
    cli::printReport(small, report, report.scannedAt, "/h", 80);
    EXPECT_TRUE(small.str().ends_with("\nCan be freed: 254 kB\n")) << small.str();
}

TEST(PrintReport, ItemsInUseSaySoAndNameTheirPrograms) {
    ScanReport report;
    report.scannedAt = dateFromUnix(1'800'000'000);
    for (const char* name : {"web", "api"})
        report.findings.push_back(Finding("project-artifacts", FindingKind::projectArtifact,
                                          std::string(name) + " \u00B7 node_modules",
                                          "/h/src/" + std::string(name) + "/node_modules", 1000,
                                          1000, std::nullopt, Risk::safe,
                                          CleanupAction::delete_()));
    // Only the second finding, "api", is in use, so the note below the table has to carry the
    // number 2. Its programs are named in the order stored here, not by PID.
    report.findings[1].inUse = {{4242, "node"}, {977, "code"}};
    std::ostringstream out;
    cli::printReport(out, report, report.scannedAt, "/h", 100);
    const std::string text = out.str();
    // The first and the last match being the same means at most one lowercase "in use", the one in
    // the row; the note's "In use" starts with a capital and is not counted. The last check of the
    // test rules out that there is none.
    EXPECT_EQ(text.find("in use"), text.rfind("in use")) << "only the second row:\n" << text;
    EXPECT_NE(text.find("In use when scanned (cleaning leaves these alone while they are):\n"
                        "  2  In use by node (PID 4242) and code (PID 977)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" in use "), std::string::npos) << text;
}
// The list's own columns at 80: two checkouts of one team's go-1 read alike when cut, and
// each shares far more with the folders beside it than with the other; they still read apart.
TEST(FitColumns, PathsThatReadAlikeInTheListStayApart) {
    // The first path shares "~/Documents/work/team-0/go-" with the go-0-wt row but only "~/D" with
    // the second go-1 row, its real double. Comparing a path just with its closest neighbours
    // would therefore miss the clash.
    const std::vector<std::pair<std::string, std::string>> found{
        {"go-1 \u00B7 vendor", "~/Documents/work/team-0/go-1/vendor"},
        {"go-1 \u00B7 vendor", "~/Developer/work/team-0/go-1/vendor"},
        {"mise node", "~/.local/share/mise/installs/node"},
        {"SDKMAN gradle", "~/.sdkman/candidates/gradle"},
        {"Stack packages", "~/.stack/pantry"},
        {"app-3-AbCd3xyz-py3.11", "~/Library/Caches/pypoetry/virtualenvs/app-3-AbCd3xyz-py3.11"},
        {"2024-01-12", "~/Library/Developer/Xcode/Archives/2024-01-12"},
        {"Cabal packages", "~/.cabal/packages"},
        {"go-0-wt \u00B7 node_modules", "~/Documents/work/team-0/go-0-wt/node_modules"},
        {"ruby-0-wt \u00B7 node_modules", "~/Developer/work/team-0/ruby-0-wt/node_modules"},
    };
    std::vector<std::vector<std::string>> rows{
        {"#", "Size", "Frees", "Age", "Risk", "Title", "Path"}};
    // The heading is already in `rows`, so its size before each push is the number of the new row,
    // from 1 to 10.
    for (const auto& [title, path] : found)
        rows.push_back({std::to_string(rows.size()), "9 MB", "", "today", "review", title, path});
    const std::string table = cli::fitColumns(rows,
                                              {{true, false},
                                               {true, false},
                                               {true, false},
                                               {true, false},
                                               {false, false},
                                               {false, true, 0, 24},
                                               {false, true, 1, 6, true}},
                                              80);
    std::istringstream in(table);
    std::set<std::string> paths;
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(cli::displayWidth(line), 80u) << line;
        // The path is the last column, so it starts after the last double space. This works as
        // long as no path in the list holds two spaces in a row.
        paths.insert(line.substr(line.rfind("  ") + 2));
    }
    // Eleven different texts are expected: the ten paths and the heading "Path", which both sides
    // count.
    EXPECT_EQ(paths.size(), rows.size()) << table;
    EXPECT_NE(table.find("go-1/vendor\n"), std::string::npos) << "the end kept: " << table;
}
