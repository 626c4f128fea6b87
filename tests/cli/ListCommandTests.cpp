/*
 * Runs the built command as a child process against a throwaway home and checks its exit status,
 * standard output and error text. A test first saves a report, or writes broken bytes, where the
 * command looks for its last scan, then runs `list` and reads what comes back. Output is checked
 * both through a pipe and on a pseudo-terminal of a set width. The expected cells of the width
 * test come from the same cli helpers that `ReportTable.h` offers, so the two must agree on
 * escaping, home shortening and column counting.
 */
#include "ReportTable.h"
#include "model/ScanStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own home and no saved
// scan.
class ListCommand : public ::testing::Test {
protected:
    test::TempDir home;

    std::filesystem::path reportPath() const { return home / "data" / "varnel" / "last-scan.json"; }

    // Both variables point into the temporary home, so the command reads the report at
    // `reportPath()` and not one belonging to whoever runs the tests. The list is taken by value
    // because the executable has to be put in front of the arguments.
    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.path().string()},
                                            {"XDG_DATA_HOME", (home / "data").string()}});
    }

    static Finding finding(std::string category, std::string title, std::string path,
                           std::int64_t allocated, std::int64_t exclusive, Risk risk,
                           CleanupAction action) {
        return Finding(std::move(category), FindingKind::knownLocation, std::move(title),
                       std::move(path), allocated, exclusive, std::nullopt, risk,
                       std::move(action));
    }

    ScanReport report() const {
        ScanReport r;
        r.scannedAt = std::chrono::system_clock::now() - 2h;
        r.volumeTotalBytes = 500'000'000'000;
        r.volumeFreeBytes = 20'000'000'000;
        // Describes one category, while the findings below use four. The Categories line expected
        // later names all four by their ids, so it has to cover findings whose category has no
        // entry here.
        r.categories = {{"npm-cache", "npm cache", "Packages.", std::nullopt, std::nullopt}};
        Finding big =
            finding("npm-cache", "npm cache", (home / ".npm/_cacache").string(), 4'200'000'000,
                    4'200'000'000, Risk::safe, CleanupAction::moveToTrash());
        // 45 days is six full weeks and three days, which the table is expected to show as "6w".
        big.lastActivity = std::chrono::system_clock::now() - 45 * 24h;
        // Takes up 2 GB but has only 500 MB to itself. The gap between the two figures is what
        // makes the row show "500 MB" and add just that to the total.
        Finding sharing = finding("project-artifacts", "web \u00B7 node_modules",
                                  (home / "src/web/node_modules").string(), 2'000'000'000,
                                  500'000'000, Risk::review, CleanupAction::delete_());
        sharing.metadata["inGit"] = "true";
        Finding unreadable = finding("logs", "Logs", (home / "logs").string(), 254'300, 254'300,
                                     Risk::safe, CleanupAction::moveToTrash());
        unreadable.metadata["unreadable"] = "true";
        // Big enough to be noticed if it were counted by mistake: the expected total of 4.70 GB
        // would become 13.70 GB.
        Finding snapshot = finding("snapshots", "Snapshot", "/snap", 9'000'000'000, 9'000'000'000,
                                   Risk::careful, CleanupAction::reportOnly("Managed elsewhere."));
        r.findings = {big, sharing, unreadable, snapshot};
        r.warnings = {"A location could not be read."};
        return r;
    }
};

} // namespace

// Status 2 stands for a command line that is not understood, whether the command or an option is
// unknown; status 1 is kept for a scan that is missing or cannot be read.
TEST_F(ListCommand, HelpVersionAndUnknownCommands) {
    const auto version = sorvane({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sorvane 0.2.1\n");

    const auto help = sorvane({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("list"), std::string::npos);

    const auto unknown = sorvane({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.empty());
    // One newline in all: the message must name the wrong command and point to `list` without
    // spilling over into a full help text.
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
    EXPECT_NE(unknown.err.find("list"), std::string::npos);

    EXPECT_EQ(sorvane({"list", "--bogus"}).status, 2);
}

TEST_F(ListCommand, MissingOrUnreadableReports) {
    const auto none = sorvane({"list"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "No saved scan. Run `sorvane scan` first.\n");

    // An empty file, a cut-off object, plain text, valid JSON with too little in it, and raw
    // bytes. The last needs its explicit length of 4, since a string built from the bare literal
    // would end at the zero byte and hold two bytes.
    for (const std::string& garbage : std::vector<std::string>{
             "", "{", "not json at all", "{\"scannedAt\":1}", std::string("\xff\xfe\x00\x01", 4)}) {
        test::writeFile(reportPath(), garbage);
        // An empty flag stands for plain `list`. It is left out of the arguments below, because
        // passing "" on would hand the command an extra, empty argument.
        for (const char* flag : {"", "--json"}) {
            const auto bad = sorvane(flag[0] ? std::vector<std::string>{"list", flag}
                                             : std::vector<std::string>{"list"});
            EXPECT_EQ(bad.status, 1) << garbage;
            EXPECT_TRUE(bad.err.starts_with("The saved scan could not be read (")) << bad.err;
            EXPECT_TRUE(bad.err.ends_with(").\n")) << bad.err;
            EXPECT_TRUE(bad.out.empty());
        }
    }
}

TEST_F(ListCommand, JsonIsByteIdenticalToTheSavedFile) {
    // No expected text is written out here: the file as saved is the reference, so any
    // reformatting on the way through `list --json` shows up as a difference.
    ScanStore::save(report(), reportPath());
    const auto listed = sorvane({"list", "--json"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, test::readFile(reportPath()));
}

TEST_F(ListCommand, TableShowsNumberedFindingsWarningsAndTheFreeableTotal) {
    ScanStore::save(report(), reportPath());
    const auto listed = sorvane({"list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::string& out = listed.out;

    // Gives the whole line around the first place the needle occurs, without its newline. A
    // missing needle gives an empty string, so the `starts_with` and `ends_with` checks on it fail
    // instead of reading out of range.
    auto lineWith = [&out](const std::string& needle) {
        const auto at = out.find(needle);
        if (at == std::string::npos)
            return std::string();
        // On the first line `rfind` finds no newline and returns npos, and adding 1 wraps that to
        // 0, the start of the text.
        const auto start = out.rfind('\n', at) + 1;
        return out.substr(start, out.find('\n', at) - start);
    };
    EXPECT_NE(lineWith("npm cache").find("4.20 GB"), std::string::npos) << out;
    EXPECT_NE(lineWith("npm cache").find("6w"), std::string::npos) << out;
    EXPECT_TRUE(lineWith("npm cache").starts_with("1 ")) << out;
    // What removing it alone frees shows only when notably less than its size.
    const std::string web = lineWith("web \u00B7 node_modules");
    EXPECT_TRUE(web.starts_with("2 ")) << out;
    EXPECT_NE(web.find("500 MB"), std::string::npos) << web;
    EXPECT_NE(web.find("in git"), std::string::npos) << web;
    EXPECT_NE(web.find("\u2014"), std::string::npos) << web;
    // The finding carries a size of 254'300 bytes, yet its "unreadable" mark must make the row say
    // "unknown", as a figure from a partial read would mislead.
    const std::string logs = lineWith("Logs");
    EXPECT_NE(logs.find("unknown"), std::string::npos) << logs;
    EXPECT_NE(lineWith("Snapshot").find("report only"), std::string::npos);
    EXPECT_TRUE(lineWith("Snapshot").starts_with("4 "));
    // Sizes are right-aligned: the size column ends at the same place on every line.
    EXPECT_EQ(lineWith("npm cache").find("GB"), lineWith("Snapshot").find("GB"));
    EXPECT_NE(out.find("A location could not be read."), std::string::npos);
    // Paths inside the home folder start with "~"; others are shown as they are.
    EXPECT_TRUE(lineWith("npm cache").ends_with("  ~/.npm/_cacache")) << out;
    EXPECT_TRUE(web.ends_with("  ~/src/web/node_modules")) << web;
    EXPECT_TRUE(lineWith("Snapshot").ends_with("  /snap")) << out;
    // The categories `clean --category` takes; a pipe gets them on one line.
    EXPECT_NE(out.find("\nCategories: npm-cache (1 item) \u00B7 project-artifacts (1 item) "
                       "\u00B7 logs (1 item) \u00B7 snapshots (1 item)\n"),
              std::string::npos)
        << out;
    // Actionable findings only: 4.20 GB + 500 MB, never the report-only snapshot; an
    // unreadable item counts for nothing.
    EXPECT_NE(out.find("Can be freed: 4.70 GB"), std::string::npos) << out;
}

// A table takes the whole width of the terminal it is shown in, and cuts a column only
// when a row cannot fit: the title first, then the path, which keeps its last components.
// A pipe gets every row whole, so that the path it names can be searched for.
TEST_F(ListCommand, TablesFitTheTerminalTheyAreShownInAndPipesGetWholeRows) {
    // Every figure alike and as wide as it gets, so that only the title and the path can
    // tell the rows apart.
    auto item = [&](std::string category, std::string title, const std::string& path,
                    std::optional<std::string> project = std::nullopt) {
        // 123'456'000'000 bytes read "123.5 GB" and 99'990'000'000 read "99.99 GB", the texts
        // `checkRows` looks for. Change a number here and the strings there have to follow.
        Finding f(std::move(category),
                  project ? FindingKind::projectArtifact : FindingKind::knownLocation,
                  std::move(title), path, 123'456'000'000, 99'990'000'000, std::nullopt,
                  Risk::careful, CleanupAction::reportOnly("Managed elsewhere."));
        if (project)
            f.metadata[MetadataKey::project] = *project;
        return f;
    };
    // The title is just the last folder name, so "src/vite", "forks/vite" and
    // "work/clients/acme/vite" are all titled "vite" and only their paths tell them apart.
    auto artifact = [&](const std::string& project) {
        const std::string folder = (home / project).string();
        return item("project-artifacts", lastPathComponent(folder), folder + "/node_modules",
                    folder);
    };
    const std::string longProject =
        "Developer/github.com/example-organisation/monorepo-with-a-long-name/packages/"
        "design-system";
    ScanReport r;
    r.scannedAt = std::chrono::system_clock::now();
    // The order matters: the checks below address rows by index. 5 and 6 are the two long projects
    // that differ in one middle component, 7 is the name with control characters, and the last is
    // the one too long for 220 columns. Add new items with those indexes in mind.
    r.findings = {
        item("trash", "Trash", (home / ".Trash").string()),
        item("trash", "Trash", (home / ".local/share/Trash").string()),
        artifact("src/vite"),
        artifact("forks/vite"),
        artifact("work/clients/acme/vite"),
        artifact(longProject),
        artifact("Developer/github.com/another-organisation/monorepo-with-a-long-name/"
                 "packages/design-system"),
        item("dot-cache", "red\x1b[31m\nname", (home / ".cache/red\x1b[31m\nname").string()),
        item("dot-cache", "\u30AD\u30E3\u30C3\u30B7\u30E5",
             (home / ".cache/\u30AD\u30E3\u30C3\u30B7\u30E5").string()),
        item("dot-cache", "build cache", "/var/tmp/build-cache"),
        item("toolchains", "rustup nightly-x86_64-unknown-linux-gnu",
             "/opt/toolchains/rust/rustup/toolchains/versions/archive/2026/december/"
             "nightly-2026-12-24-x86_64-unknown-linux-gnu-with-a-long-suffix/lib/rustlib"),
    };
    ScanStore::save(r, reportPath());
    std::vector<std::string> paths; // as the table shows them whole
    for (const Finding& f : r.findings)
        paths.push_back(cli::printable(cli::homeRelative(f.path, home.path().string())));
    // Guards the 220-column check at the end, which needs a row that cannot fit. This path has 144
    // characters and its title 39, which makes 183 before the figures and the gaps between columns
    // are added.
    ASSERT_GE(paths.back().size(), 140u);

    // Keeps the lines whose first non-blank character is a digit, which are the numbered rows;
    // headings, warnings and totals fall away. The cast is needed because `isdigit` is undefined
    // for negative values, and a byte of UTF-8 text can be negative as a plain char.
    auto rowsOf = [](std::string out) {
        std::erase(out, '\r'); // a terminal ends lines with CR LF
        std::vector<std::string> rows;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (const auto at = line.find_first_not_of(' ');
                at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[at])))
                rows.push_back(line);
        return rows;
    };
    // Within the width, the figures whole, no escape reaching the terminal, no two alike.
    auto checkRows = [&](const std::vector<std::string>& rows, std::size_t width) {
        // A failed ASSERT leaves only this lambda, not the test, and it compiles only because the
        // lambda returns nothing.
        ASSERT_EQ(rows.size(), r.findings.size());
        std::set<std::string> apart;
        for (const std::string& row : rows) {
            EXPECT_LE(cli::displayWidth(row), width) << row;
            for (const char* whole : {"123.5 GB", "99.99 GB", "report only"})
                EXPECT_NE(row.find(whole), std::string::npos) << row;
            EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;
            // Drops the row number before comparing. With it kept, every row would be unique and
            // two rows cut to the same text would go unnoticed.
            apart.insert(row.substr(row.find(' ', row.find_first_not_of(' '))));
        }
        EXPECT_EQ(apart.size(), rows.size()) << "rows that read alike";
    };

    const auto listed = sorvane({"list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto piped = rowsOf(listed.out);
    checkRows(piped, cli::noLimit);
    // The two spaces are the gap between columns, so the match proves that the path starts right
    // there and has lost nothing at its front.
    for (std::size_t i = 0; i < piped.size(); ++i)
        EXPECT_TRUE(piped[i].ends_with("  " + paths[i])) << "whole in a pipe: " << piped[i];
    EXPECT_NE(piped.back().find("  rustup nightly-x86_64-unknown-linux-gnu  "), std::string::npos);

    // Skipping ends the test here, so the pipe checks come first and run even on a machine without
    // script(1).
    if (!std::filesystem::exists("/usr/bin/script"))
        GTEST_SKIP() << "script(1) is needed to give the command a terminal";
    // script(1) runs the command on a pseudo-terminal, and `stty cols` sets that terminal's width
    // before `list` starts. With `-e` script passes on the command's own exit status, so the check
    // for 0 is about `list`; the recording goes to /dev/null, and the quotes keep a path with
    // spaces in one piece.
    auto onTerminal = [&](int columns) {
        const auto shown = test::runProcess(
            {"/usr/bin/script", "-qec",
             "stty cols " + std::to_string(columns) + " && '" + test::sorvaneExecutable() +
                 "' list",
             "/dev/null"},
            {{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "data").string()}});
        EXPECT_EQ(shown.status, 0) << shown.out;
        return rowsOf(shown.out);
    };
    for (const int columns : {80, 120, 220}) {
        SCOPED_TRACE(columns);
        const auto rows = onTerminal(columns);
        checkRows(rows, columns);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The piped row serves as the measure of what the full row needs, so both lists must
            // be in the same order, that of `r.findings`.
            const bool whole = rows[i].ends_with("  " + paths[i]);
            // A row that fits the terminal whole is not cut at all.
            if (cli::displayWidth(piped[i]) <= static_cast<std::size_t>(columns)) {
                EXPECT_TRUE(whole) << rows[i];
            }
            // A cut path keeps the component that names the item (where it fits), unless it
            // is one of the two that differ only in their middle, which show that middle.
            const std::string last = paths[i].substr(paths[i].rfind('/') + 1);
            // "node_modules" is exactly 12 columns and still counts. The escaped name in row 7
            // takes 17 (3 for "red", 4 for the escape, 4 for "[31m", 2 for the newline, 4 for
            // "name"), so it is let off.
            if (!whole && i != 5 && i != 6 && cli::displayWidth(last) <= 12) {
                EXPECT_TRUE(rows[i].ends_with(last)) << rows[i];
            }
        }
        EXPECT_NE(rows[7].find("red\\x1b[31m\\nname"), std::string::npos) << rows[7];
        // The two long projects differ only in "example" and "another", so the cut has to keep
        // that word, even at the cost of the end of the path.
        if (columns == 80) {
            EXPECT_NE(rows[5].find("example"), std::string::npos) << rows[5];
            EXPECT_NE(rows[6].find("another"), std::string::npos) << rows[6];
        }
    }
    // In 220 columns the longest row does not fit: its title gives way, so that its path,
    // cut last of all, stays whole.
    const auto wide = onTerminal(220);
    ASSERT_EQ(wide.size(), r.findings.size());
    EXPECT_TRUE(wide.back().ends_with("  " + paths.back())) << wide.back();
    // The same text was found whole in the piped row, so its absence here shows that the title was
    // cut; the next check shows that its beginning was kept.
    EXPECT_EQ(wide.back().find("  rustup nightly-x86_64-unknown-linux-gnu  "), std::string::npos)
        << wide.back();
    EXPECT_NE(wide.back().find("  rustup nightly-"), std::string::npos) << wide.back();
}
