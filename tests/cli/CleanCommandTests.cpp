/*
 * Runs the built `sorvane` command as a child process on home folders made for the purpose, then
 * checks its exit status, its two output streams and what is left on disk. Most tests share a
 * fixture that fills a home, scans it and keeps the decoded report, from which item numbers are
 * looked up, so a test that scans again must replace that report before asking for a number.
 * Others save a crafted report and choose from it by position. The tests of signals, closed output
 * and full volumes build their homes themselves. Exit status 0 is success, 1 a refusal or failure,
 * 2 wrong usage and 130 a stopped clean.
 */
#include "ReportTable.h"
#include "clean/CleanHistory.h"
#include "clean/CleanLock.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "scan/ScratchVolume.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

using namespace sorvane;
using nlohmann::json;

namespace {

// A home folder scanned by `sorvane scan`, then cleaned by `sorvane clean`.
class CleanCommand : public ::testing::Test {
protected:
    // Has to stay the first member: members are initialised in the order of their declaration, and
    // `home` is built from it. The folder also leaves tests a place outside the home for mounts
    // and for files moved away.
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    // What the last scan printed, kept to turn paths into item numbers. It does not follow the
    // saved file, so it stays usable when a test alters that file's date, and goes out of date
    // when a test scans again.
    ScanReport report;

    // Each file falls into a different situation: two caches of one category, an emulator that
    // goes to the Trash, logs that are emptied, a project's dependencies, and a Node version that
    // is report-only. All are a few kilobytes, hence the minimum size of 0 for the scan. The same
    // scan saves the report the command later cleans from, so its numbers and those of `report`
    // agree.
    void SetUp() override {
        test::writeFile(home / "Library/Caches/com.example.app/cache.db", std::string(3000, 'a'));
        test::writeFile(home / "Library/Caches/com.other.app/cache.db", std::string(2000, 'b'));
        test::writeFile(home / ".android/avd/Pixel.avd/disk.img", std::string(5000, 'c'));
        test::writeFile(home / "Library/Logs/app/log.txt", std::string(4000, 'd'));
        test::writeFile(home / "Developer/app1/package.json", "{}");
        test::writeFile(home / "Developer/app1/node_modules/x.js", std::string(6000, 'e'));
        test::writeFile(home / ".nvm/versions/node/v18.0.0/bin/node", std::string(7000, 'f'));
        fakeTool("xcrun", "exit 0\n");
        fakeTool("tmutil", "exit 0\n");
        const auto scanned = sorvane({"scan", "--min-size", "0", "--json"});
        ASSERT_EQ(scanned.status, 0) << scanned.err;
        report = ScanStore::decode(scanned.out);
    }

    void fakeTool(const std::string& name, const std::string& body) {
        test::writeExecutable(home / ".local/bin" / name, body);
    }

    std::filesystem::path saved() const { return home / ".local/share/varnel/last-scan.json"; }

    // Both variables are set for every run. HOME leads the command to the test's folder, and the
    // empty XDG_DATA_HOME, which the XDG rules treat as unset, sends its data to `.local/share`
    // inside that home. A value inherited from the developer's session would lead to real data
    // instead.
    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    }

    // The item number `sorvane list` gives the finding at `relative` inside the home folder.
    std::string number(const std::string& relative) const {
        const std::string found = test::itemNumber(report, home / relative);
        if (!found.empty())
            return found;
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and the caller goes on with a placeholder. The first failure reported is then
        // the one that explains the rest.
        ADD_FAILURE() << "no finding for " << relative;
        return "0";
    }
};

} // namespace

TEST_F(CleanCommand, CleansExactlyTheChosenNumbersAndCategories) {
    // The ways of choosing add up: two items by number and one more by its category are all
    // cleaned in this one run, each in the manner its own finding names.
    const auto cleaned = sorvane({"clean", number("Library/Caches/com.example.app"),
                                  number(".android/avd/Pixel.avd"), "--category", "logs", "--yes"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    EXPECT_FALSE(std::filesystem::exists(home / "Library/Caches/com.example.app"));
    // Emulators go to the Trash; logs are emptied, their folder stays.
    EXPECT_FALSE(std::filesystem::exists(home / ".android/avd/Pixel.avd"));
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/files/Pixel.avd/disk.img"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Library/Logs"));
    EXPECT_TRUE(std::filesystem::is_empty(home / "Library/Logs"));
    // Everything else is intact.
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.other.app/cache.db"));
    EXPECT_TRUE(std::filesystem::exists(home / "Developer/app1/node_modules/x.js"));
    EXPECT_TRUE(std::filesystem::exists(home / ".nvm/versions/node/v18.0.0/bin/node"));

    EXPECT_NE(cleaned.out.find("\u2713 com.example.app: deleted"), std::string::npos)
        << cleaned.out;
    EXPECT_NE(cleaned.out.find("moved to Trash (empty the Trash to free the space)"),
              std::string::npos);
    EXPECT_NE(cleaned.out.find("\u2713 Logs: emptied"), std::string::npos) << cleaned.out;
    // Sizes in the unit that fits; a change has a sign unless there is none.
    const std::string size = R"(\d+(\.\d+)? (B|kB|MB|GB))";
    // No change is "0 B" without a sign; any other needs a sign and a first digit that is not
    // zero, as in "+12 kB". Either sign is accepted, because other programs may write to the same
    // volume while the command runs and outweigh the few kilobytes it frees.
    const std::string change = R"((0 B|[+-][1-9]\d*(\.\d+)? (B|kB|MB|GB)))";
    const std::regex freeSpace("\nFree space: " + size + " before, " + size + " after \\(" +
                               change + "\\)\\.\n");
    EXPECT_TRUE(std::regex_search(cleaned.out, freeSpace)) << cleaned.out;
    EXPECT_TRUE(cleaned.out.ends_with("Run `sorvane scan` to refresh the list.\n"));
}

// A program in a mount namespace of its own that works in an item through a bind mount,
// at a path that exists only there, keeps `sorvane clean` off the item.
TEST_F(CleanCommand, AnItemInUseFromAnotherMountNamespaceStays) {
    if (!test::canMakeMountNamespaces())
        GTEST_SKIP() << "making a mount namespace needs root and unshare(1)";
    const auto item = home / "Library/Caches/com.example.app";
    // The holder has to live until the checks are done: its process is what keeps the item in use,
    // and its PID is expected in the message. The item is named by its path in the home, although
    // the holder knows it by the path of the mount.
    const auto holder = test::holdThroughBindMount(item, dir / "mnt", "true");
    ASSERT_TRUE(holder);

    const auto cleaned = sorvane({"clean", number("Library/Caches/com.example.app"), "--yes"});
    EXPECT_NE(cleaned.out.find("In use by sleep (PID " + std::to_string(holder->pid()) +
                               "). Quit it, then clean again."),
              std::string::npos)
        << cleaned.out;
    EXPECT_TRUE(std::filesystem::exists(item / "cache.db"));
}

// The plan goes to standard output and the reminder to standard error, so the output can be piped
// on without it. Showing a plan is a success, hence status 0, even though nothing was cleaned.
TEST_F(CleanCommand, WithoutYesNothingChanges) {
    const auto planned = sorvane({"clean", "--risk", "safe"});
    EXPECT_EQ(planned.status, 0);
    EXPECT_EQ(planned.err, "Nothing was changed. Pass --yes to clean.\n");
    // Each item's path, home-relative; in 80 columns a long one is cut in the middle.
    EXPECT_TRUE(
        std::regex_search(planned.out, std::regex("  ~/Library/Cach[^\n/]*/com\\.other\\.app\n")))
        << planned.out;
    // A few kilobytes, where whole megabytes said "0 MB".
    EXPECT_TRUE(
        std::regex_search(planned.out, std::regex("\nRemoving them frees [1-9]\\d* kB\\.\n$")))
        << planned.out;
    EXPECT_EQ(planned.out.find("Pixel.avd"), std::string::npos) << "careful is above safe";
    EXPECT_EQ(planned.out.find("v18.0.0"), std::string::npos) << "report-only is never chosen";
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app"));
    EXPECT_TRUE(std::filesystem::exists(home / "Developer/app1/node_modules"));
}

// A number can name an item that `--risk` and `--category` would leave out, so the refusal has to
// come per item. The plan already gives it with status 0; with `--yes` the same reason becomes a
// failed outcome and status 1. As nothing changed, the advice to scan again is missing too.
TEST_F(CleanCommand, ReportOnlyItemsChosenByNumberAreRefused) {
    const std::string nvm = number(".nvm/versions/node/v18.0.0");
    const auto planned = sorvane({"clean", nvm});
    EXPECT_NE(planned.out.find("report-only item: remove with `nvm uninstall`"), std::string::npos)
        << planned.out;
    const auto cleaned = sorvane({"clean", nvm, "--yes"});
    EXPECT_EQ(cleaned.status, 1);
    EXPECT_NE(cleaned.out.find("\u2717 v18.0.0: Report-only item: remove with `nvm uninstall`"),
              std::string::npos)
        << cleaned.out;
    EXPECT_TRUE(std::filesystem::exists(home / ".nvm/versions/node/v18.0.0/bin/node"));
    EXPECT_EQ(cleaned.out.find("Run `sorvane scan`"), std::string::npos);
}

TEST_F(CleanCommand, JsonOutcomesAndSummary) {
    const auto cleaned =
        sorvane({"clean", number("Library/Caches/com.other.app"), "--yes", "--json"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    std::vector<json> lines;
    std::istringstream in(cleaned.out);
    // Each line is a JSON document of its own, so a reader can follow a running clean. One item
    // gives three lines: the plan, its outcome and the summary.
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 3u) << cleaned.out;
    EXPECT_EQ(lines[0]["plan"].size(), 1u);
    // An item's ID is its category and its absolute path with a bar between them. Programs reading
    // this output may rely on that form, so a change to it is more than a change of wording.
    EXPECT_EQ(lines[1]["id"], "user-caches|" + (home / "Library/Caches/com.other.app").string());
    EXPECT_EQ(lines[1]["succeeded"], true);
    EXPECT_EQ(lines[1]["message"], "deleted");
    EXPECT_TRUE(lines[1]["fix"].is_null());
    EXPECT_EQ(lines[2]["summary"]["succeeded"], 1);
    EXPECT_EQ(lines[2]["summary"]["failed"], 0);
}

TEST_F(CleanCommand, BadChoicesAndStaleReports) {
    // The statuses tell two kinds of refusal apart: 2 where the command line itself is wrong, as
    // here, with a number out of range or an unknown option, and 1 where the command is right but
    // the saved scan is too old or absent. A choice that matches nothing is no error and gives 0.
    const auto nothing = sorvane({"clean", "--yes"});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_EQ(nothing.err,
              "Nothing chosen: give item numbers, --category, --risk or --older-than.\n");

    const auto outside = sorvane({"clean", "999"});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("999"), std::string::npos);

    const auto flag = sorvane({"clean", "--force"});
    EXPECT_EQ(flag.status, 2);
    EXPECT_NE(flag.err.find("unknown option \u201C--force\u201D. Known options for clean:"),
              std::string::npos)
        << flag.err;

    // Unused for 30 days: every finding here is newer, and undated ones never match.
    const auto old = sorvane({"clean", "--older-than", "30", "--yes"});
    EXPECT_EQ(old.status, 0);
    EXPECT_EQ(old.out, "No finding of the saved scan matches.\n") << "no plan, no total";

    // Only the date in the saved file is changed. The findings keep their order, so `number` still
    // gives the right ones from the report in memory, and the run with `--allow-stale` can clean
    // the very item the run before it left alone.
    json document = json::parse(test::readFile(saved()));
    document["scannedAt"] = "2020-01-01T00:00:00Z";
    test::writeFile(saved(), document.dump());
    const auto stale = sorvane({"clean", "1", "--yes"});
    EXPECT_EQ(stale.status, 1);
    EXPECT_EQ(stale.err, "The saved scan is more than 7 days old. Run `sorvane scan` again, or "
                         "pass --allow-stale.\n");
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app"));
    EXPECT_EQ(sorvane({"clean", number("Library/Caches/com.example.app"), "--yes", "--allow-stale"})
                  .status,
              0);

    std::filesystem::remove(saved());
    const auto none = sorvane({"clean", "1"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "No saved scan. Run `sorvane scan` first.\n");
}

TEST_F(CleanCommand, RefusesToStartWithAnUnfitHomeOrWhileAnotherCleanRuns) {
    const std::string item = number("Library/Caches/com.example.app");
    // With HOME=/ every system folder would be "inside the home folder".
    const auto rootHome =
        test::runProcess({test::sorvaneExecutable(), "clean", item, "--yes"},
                         {{"HOME", "/"}, {"XDG_DATA_HOME", (home / ".local/share").string()}});
    // The data folder named in this run is the one holding the saved scan. The refusal can
    // therefore only be about HOME, not about a report that was not found.
    EXPECT_EQ(rootHome.status, 1);
    EXPECT_EQ(rootHome.err, "Refusing to clean anything: the home folder \u201C/\u201D is not an "
                            "absolute path to a folder other than \u201C/\u201D. Nothing was "
                            "changed. Set HOME to your own folder.\n");

    {
        // The app's clean holds the lock beside the report, and says so in it.
        auto held = CleanLock::tryAcquire(saved().parent_path(), "sorvane-app");
        ASSERT_TRUE(std::holds_alternative<CleanLock>(held));
        const auto second = sorvane({"clean", item, "--yes"});
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, "Another clean is running (sorvane-app, process " +
                                  std::to_string(::getpid()) +
                                  "). Wait for it to finish, then try again. Nothing was "
                                  "changed.\n");
        EXPECT_EQ(second.out, "");
    }
    {
        // A holder that wrote nothing is still a holder.
        const auto lockPath = saved().parent_path() / "clean.lock";
        // The file of the case above still names its holder, so it is removed and a new, empty one
        // is locked. The lock itself is what counts, and the text in the file only serves the
        // message, which now has no name to give.
        std::filesystem::remove(lockPath);
        // O_CLOEXEC matters here: an flock belongs to the open file, and a child that inherited
        // the descriptor would share it. The command under test could then keep the lock held
        // after this process has closed its end.
        const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const auto second = sorvane({"clean", item, "--yes"});
        ::close(held);
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, "Another clean is running. Wait for it to finish, then try again. "
                              "Nothing was changed.\n");
    }
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app/cache.db"));
    // The lock file itself may still be there. What was released is the lock, so a file left
    // behind by an earlier holder does not keep later cleans out.
    EXPECT_EQ(sorvane({"clean", item, "--yes"}).status, 0) << "the lock goes with its holder";
}

TEST_F(CleanCommand, TwoCleansAtOnceNeverBothRemoveAnItem) {
    const std::string item = number("Library/Caches/com.example.app");
    std::vector<test::ProcessOutput> runs(2);
    {
        std::jthread first([&] { runs[0] = sorvane({"clean", item, "--yes", "--json"}); });
        std::jthread second([&] { runs[1] = sorvane({"clean", item, "--yes", "--json"}); });
    }
    // Who wins is left open, and so is how the other run fails: it may find the lock held or the
    // item already gone. The only rule checked is that exactly one of them reports the deletion.
    int deleted = 0;
    for (const auto& run : runs)
        deleted += run.out.find("\"message\":\"deleted\"") != std::string::npos;
    EXPECT_EQ(deleted, 1) << runs[0].out << runs[0].err << runs[1].out << runs[1].err;
}

TEST_F(CleanCommand, NamesFromTheDiskNeverReachTheTerminalRaw) {
    // A folder name can hold a newline and a terminal escape sequence.
    const std::string name = "evil\n\x1b]0;owned\x07\x1b[2J";
    test::writeFile(home / "Library/Caches" / name / "blob", "x");
    ScanReport crafted;
    crafted.scannedAt = std::chrono::system_clock::now();
    crafted.findings = {Finding("user-caches", FindingKind::knownLocation, name,
                                (home / "Library/Caches" / name).string(), 4096, 4096, std::nullopt,
                                Risk::safe, CleanupAction::delete_())};
    crafted.warnings = {"A warning about " + name};
    // This replaces the report the fixture's scan saved, so `list` and `clean` both read the
    // crafted one and its only finding is number 1.
    ScanStore::save(crafted, saved());
    const std::string shown = "evil\\n\\x1b]0;owned\\x07\\x1b[2J";
    const auto listed = sorvane({"list"});
    const auto cleaned = sorvane({"clean", "1", "--yes"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    // Searching for the two control bytes themselves covers the whole output, not just the line
    // with the name. The third check makes sure the name was shown escaped and not merely left
    // out, which would satisfy the first two.
    for (const auto& output : {listed.out, cleaned.out}) {
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
        EXPECT_EQ(output.find('\x07'), std::string::npos) << output;
        EXPECT_NE(output.find(shown), std::string::npos) << output;
    }
    EXPECT_NE(listed.out.find("A warning about " + shown), std::string::npos) << listed.out;
    EXPECT_NE(cleaned.out.find("1 \u2713 " + shown + ": deleted"), std::string::npos)
        << cleaned.out;
    // The JSON keeps the name as it is.
    EXPECT_EQ(ScanStore::decode(sorvane({"list", "--json"}).out).findings[0].title, name);
}

TEST_F(CleanCommand, ThePlanTellsItemsOfOneTitleApartByTheirPaths) {
    ScanReport crafted;
    crafted.scannedAt = std::chrono::system_clock::now();
    // The folder is created along with the finding, since the plan runs the checks on what is
    // really on disk. All five findings share title, size and risk, which leaves the path as the
    // only thing that can tell the four removable ones apart.
    auto item = [&](const std::string& title, const std::string& relative,
                    CleanupAction action = CleanupAction::delete_()) {
        test::writeFile(home / relative / "blob", "x");
        return Finding("project-artifacts", FindingKind::projectArtifact, title,
                       (home / relative).string(), 254'300, 254'300, std::nullopt, Risk::safe,
                       std::move(action));
    };
    const std::string deep = "Developer/github.com/example-organisation/"
                             "monorepo-with-a-long-name/packages/design-system/node_modules";
    crafted.findings = {
        item("cache", "Developer/one/node_modules"),
        item("cache", "Developer/two/node_modules"),
        item("cache", deep),
        item("cache", "Developer/github.com/another-organisation/"
                      "monorepo-with-a-long-name/packages/design-system/node_modules"),
        item("cache", "Developer/kept/node_modules",
             CleanupAction::reportOnly("Managed elsewhere.")),
    };
    ScanStore::save(crafted, saved());
    const auto planned = sorvane({"clean", "1", "2", "3", "4", "5"});
    EXPECT_EQ(planned.status, 0) << planned.err;
    std::vector<std::string> rows, problems;
    std::istringstream in(planned.out);
    for (std::string line; std::getline(in, line);) {
        // The plan is sorted into its parts by how lines begin: a reason is indented and starts
        // with a cross, the total starts with "Removing", and the rest are item rows. A new kind
        // of line would be counted as a row and fail the check below.
        if (line.starts_with("    \u2717 "))
            problems.push_back(line);
        else if (!line.starts_with("Removing"))
            rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), crafted.findings.size()) << planned.out;
    // Piped, nothing is cut: each row ends with its whole path.
    std::set<std::string> apart;
    for (const std::string& row : rows) {
        EXPECT_NE(row.find("254 kB"), std::string::npos) << row;
        // The first character is the item's number, a single digit for five items. It is left out
        // because it differs in every row and would make rows with equal text look distinct.
        apart.insert(row.substr(1));
    }
    EXPECT_EQ(apart.size(), rows.size()) << planned.out;
    EXPECT_TRUE(rows[0].ends_with("  ~/Developer/one/node_modules")) << rows[0];
    EXPECT_TRUE(rows[1].ends_with("  ~/Developer/two/node_modules")) << rows[1];
    EXPECT_TRUE(rows[2].ends_with("  ~/" + deep)) << rows[2];
    EXPECT_TRUE(rows[4].starts_with("5  254 kB  report only ")) << rows[4];
    ASSERT_EQ(problems.size(), 1u) << planned.out;
    EXPECT_NE(problems[0].find("Managed elsewhere."), std::string::npos) << problems[0];
    // Four items of 254'300 bytes make 1'017'200, shown as 1 MB. With the report-only fifth the
    // sum would be 1'271'500 and read differently, so this also shows that an item that cannot be
    // cleaned is not promised.
    EXPECT_TRUE(planned.out.ends_with("Removing them frees 1 MB.\n")) << planned.out;
}

// The saved report is outside input: an item it places where no scan would, or cleans
// otherwise than a scan would, is refused and nothing there changes.
TEST_F(CleanCommand, AReportThatNamesAnotherPlaceCleansNothingThere) {
    test::writeFile(home / ".ssh/id_ed25519", "private key");
    ScanReport crafted;
    crafted.scannedAt = std::chrono::system_clock::now();
    // Each finding breaks a different rule: the first names a folder where its category is never
    // found, the second a project itself instead of its dependencies or build output, and the
    // third a real logs folder but with deletion where a scan asks for emptying. The risk stored
    // in the report does not help any of them.
    crafted.findings = {Finding("language-caches", FindingKind::knownLocation, "pip-wheels",
                                (home / ".ssh").string(), 4096, 4096, std::nullopt, Risk::safe,
                                CleanupAction::deleteContents()),
                        Finding("project-artifacts", FindingKind::projectArtifact, "app1",
                                (home / "Developer/app1").string(), 8192, 8192, std::nullopt,
                                Risk::safe, CleanupAction::delete_()),
                        Finding("logs", FindingKind::knownLocation, "Logs",
                                (home / "Library/Logs").string(), 4096, 4096, std::nullopt,
                                Risk::safe, CleanupAction::delete_())};
    ScanStore::save(crafted, saved());
    const auto planned = sorvane({"clean", "1", "2", "3"});
    EXPECT_NE(planned.out.find("pip-wheels"), std::string::npos) << planned.out;
    EXPECT_NE(planned.out.find("  ~/.ssh\n"), std::string::npos) << planned.out;
    const auto cleaned = sorvane({"clean", "1", "2", "3", "--yes"});
    EXPECT_EQ(cleaned.status, 1) << cleaned.out;
    // The plan above still lists the items with their paths, so the user sees what was asked for.
    // The refusals are compared in pieces because the full lines contain the home's path, which
    // changes from run to run.
    for (const char* refusal :
         {"\u2717 refusing what no scan lists this way: ",
          "/.ssh is not where the scan finds "
          "\u201CLanguage package caches\u201D",
          "/Developer/app1 is not a folder of dependencies or build output",
          "Logs items are cleaned with \u201Cempty folder\u201D, not \u201Cdelete "
          "permanently\u201D"})
        EXPECT_NE(cleaned.out.find(refusal), std::string::npos) << refusal << "\n" << cleaned.out;
    EXPECT_EQ(cleaned.out.find("emptied"), std::string::npos) << cleaned.out;
    EXPECT_TRUE(std::filesystem::exists(home / ".ssh/id_ed25519"));
    EXPECT_TRUE(std::filesystem::exists(home / "Developer/app1/package.json"));
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Logs/app/log.txt"));
}

TEST_F(CleanCommand, ThePromptCountsOnlyWhatTheChecksLetThrough) {
    if (!std::filesystem::exists("/usr/bin/script"))
        GTEST_SKIP() << "script(1) is needed to give the command a terminal";
    const std::string nvm = number(".nvm/versions/node/v18.0.0");
    const std::string cache = number("Library/Caches/com.example.app");
    // The command asks only when it has a terminal, and script(1) gives it one: -q leaves out
    // script's own messages, -e passes on the exit status, -c names the command, and the
    // typescript goes to /dev/null. The "n" waiting on the input answers the question.
    auto onTerminal = [&](const std::string& arguments) {
        return test::runProcess({"/usr/bin/script", "-qec",
                                 test::sorvaneExecutable() + " clean " + arguments, "/dev/null"},
                                {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}}, "n\n");
    };
    const auto asked = onTerminal(cache + " " + nvm);
    // Two items were chosen, but the report-only one is refused, so the question speaks of one
    // item and its size alone. If the refused one is the only choice, no question is asked and the
    // reason for stopping is given instead.
    EXPECT_TRUE(
        std::regex_search(asked.out, std::regex(R"(Clean 1 item \([1-9]\d* kB\)\? \[y/N\])")))
        << asked.out;
    EXPECT_NE(asked.out.find("Nothing was changed."), std::string::npos) << asked.out;
    const auto refused = onTerminal(nvm);
    EXPECT_EQ(refused.out.find("[y/N]"), std::string::npos) << "nothing to ask about";
    EXPECT_NE(refused.out.find("Nothing was changed: the safety checks refuse the chosen item."),
              std::string::npos)
        << refused.out;
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app/cache.db"));
}

TEST(CleanInterrupt, StopSignalsStopTheRunningToolAndCancelTheRest) {
    struct Case {
        const char* name;
        std::vector<int> signals;
        bool json;
        bool stubbornTool; // ignores SIGTERM, so stopping it takes the runner's grace time
    };
    const std::vector<Case> cases{
        {"Ctrl-C", {SIGINT}, false, false},
        {"a terminal hanging up", {SIGHUP}, false, false},
        {"a plain kill", {SIGTERM}, false, false},
        {"Ctrl-C again while stopping still prints the summary", {SIGINT, SIGINT}, true, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto home = dir / "home";
        const auto started = dir / "brew-started";
        const auto pidFile = dir / "brew-pid";
        // brew is not installed here, so the runner finds this one in ~/.local/bin.
        test::writeExecutable(home / ".local/bin/brew",
                              "echo $$ > '" + pidFile.string() + "'\ntouch '" + started.string() +
                                  "'\n" + (c.stubbornTool ? "trap '' TERM\n" : "") +
                                  "exec sleep 60\n");
        test::saveTwoToolsAndFirst(home);

        std::vector<std::string> arguments{"clean", "1", "2", "3", "--yes"};
        if (c.json)
            arguments.push_back("--json");
        const auto interrupted = test::interruptSorvane(arguments, home, started, c.signals);
        EXPECT_TRUE(std::filesystem::exists(started)) << c.name;
        // 130 is 128 plus the number of SIGINT, the shells' convention for Ctrl-C. The command
        // gives it for a hang-up and a plain kill too, so a caller can recognise a stopped clean
        // without knowing which signal came.
        EXPECT_EQ(interrupted.status, 130) << c.name;
        const std::string& out = interrupted.out;
        if (c.json) {
            EXPECT_NE(out.find("\"message\":\"cancelled\""), std::string::npos) << out;
            EXPECT_NE(out.find("{\"summary\":{"), std::string::npos) << c.name << ": " << out;
        } else {
            EXPECT_NE(out.find("3 \u2713 first: deleted"), std::string::npos) << out;
            EXPECT_NE(out.find("1 \u2717 Homebrew cache: cancelled"), std::string::npos) << out;
            EXPECT_NE(out.find("2 \u2717 Yarn cache: cancelled"), std::string::npos) << out;
            EXPECT_LT(out.find("3 \u2713"), out.find("1 \u2717"))
                << "in the order they were cleaned";
            EXPECT_NE(out.find("Free space: "), std::string::npos) << c.name << ": the summary";
        }
        // Item 3 is cleaned before the two tools run, so its removal stands. The brew script is
        // stopped while it sleeps, and the Yarn item after it is never begun. The last check makes
        // sure that the tool's process has ended and is not left running behind the command.
        EXPECT_FALSE(std::filesystem::exists(home / "Library/Caches/first")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/Yarn/blob")) << c.name;
        EXPECT_TRUE(test::processEnded(std::stoi(test::readFile(pidFile)))) << c.name;
    }
}

// `sorvane clean … | head`: once what the command writes can no longer be read, the clean
// stops as Ctrl-C stops it, instead of dying of SIGPIPE half-way through an item.
TEST(CleanOutput, AClosedOutputStopsTheCleanLikeAnInterrupt) {
    struct Case {
        const char* name;
        bool json;
        const char* readUntil; // nullptr: nobody reads at all
    };
    const Case cases[] = {
        {"JSON read up to the first outcome", true, "\"message\":\"deleted\""},
        {"a table read up to the first outcome", false, "3 \u2713 first: deleted\n"},
        {"nobody reading", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto home = dir / "home";
        const auto go = dir / "go";
        // The FIFO holds the brew script at a known point. Its `read` cannot go on until a writer
        // opens the other end, so the test can close the output while a tool is running, without
        // depending on timing.
        ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
        // brew finishes once the test says so, after the reader has gone; yarn only leaves a
        // mark that it ran.
        test::writeExecutable(home / ".local/bin/brew", "touch '" + (dir / "brew-ran").string() +
                                                            "'\nread line < '" + go.string() +
                                                            "'\n");
        test::writeExecutable(home / ".local/bin/yarn",
                              "touch '" + (dir / "yarn-ran").string() + "'\n");
        test::saveTwoToolsAndFirst(home);

        std::vector<std::string> arguments{
            test::sorvaneExecutable(), "clean", "1", "2", "3", "--yes"};
        if (c.json)
            arguments.push_back("--json");
        std::string read;
        // With nobody reading, both functions stay empty. None is needed then: brew is never
        // started in that case, so no script waits on the FIFO.
        std::function<void(int)> reader;
        std::function<void()> release;
        if (c.readUntil) {
            reader = [&read, &c](int fd) {
                char buffer[4096];
                // The loop ends at the awaited text, at the end of the output or on an error. A
                // piece may end in the middle of the text, so the search goes over everything read
                // so far and not just the latest piece.
                while (read.find(c.readUntil) == std::string::npos) {
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    read.append(buffer, static_cast<std::size_t>(n));
                }
            };
            // Opening the FIFO waits for brew to open its end.
            release = [&go] {
                const int fd = ::open(go.c_str(), O_WRONLY);
                // A fatal assertion inside a lambda leaves only the lambda. The test goes on after
                // it, and the checks that follow run as well.
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::write(fd, "go\n", 3), 3);
                ::close(fd);
            };
        }
        const auto cleaned = test::runWithOutputReader(
            arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}}, reader, release);

        EXPECT_EQ(cleaned.status, 130) << cleaned.err;
        EXPECT_NE(cleaned.err.find("Standard output was closed, so the clean stopped.\n"),
                  std::string::npos)
            << cleaned.err;
        // Yarn is the item after brew. Its missing mark shows that the stop took effect between
        // two items, while the brew script already running was the last tool started.
        EXPECT_FALSE(std::filesystem::exists(dir / "yarn-ran")) << "the item after the stop ran";
        EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/Yarn/blob"));
        // How much was done depends on when the output went away. With a reader the first item was
        // deleted and its outcome read, and brew had started. Without one the plan could not be
        // written, so even the first item is still there.
        if (c.readUntil) {
            EXPECT_NE(read.find(c.readUntil), std::string::npos) << read;
            EXPECT_FALSE(std::filesystem::exists(home / "Library/Caches/first"));
            EXPECT_TRUE(std::filesystem::exists(dir / "brew-ran"));
        } else {
            // Not even the plan could be shown, so nothing was started.
            EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/first/x"));
            EXPECT_FALSE(std::filesystem::exists(dir / "brew-ran"));
        }
    }
}

// An emulator moved to the Trash and the Trash emptied in one clean: the emulator is in
// the Trash afterwards, as the outcome says, whichever number was given first.
TEST_F(CleanCommand, WhatOneCleanMovesToTheTrashStaysThere) {
    // The emulator is the larger item, as it usually is: largest first would move it into
    // the Trash and then empty the Trash with it.
    test::writeFile(home / ".android/avd/Pixel.avd/disk.img", std::string(40000, 'c'));
    test::writeFile(home / ".local/share/Trash/files/old.txt", std::string(1000, 't'));
    test::writeFile(home / ".local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\n");
    // The files changed after the fixture's scan: the emulator grew and the Trash now has
    // something in it. The new scan lists the Trash and refreshes the numbers, which may have
    // moved because of the new sizes.
    const auto scanned = sorvane({"scan", "--min-size", "0", "--json"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    report = ScanStore::decode(scanned.out);
    const auto cleaned =
        sorvane({"clean", number(".android/avd/Pixel.avd"), number(".local/share/Trash"), "--yes"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    EXPECT_NE(cleaned.out.find("moved to Trash (empty the Trash to free the space)"),
              std::string::npos)
        << cleaned.out;
    // The plan and the summary say apart what waits for the Trash to be emptied.
    std::int64_t avdBytes = 0, trashBytes = 0;
    // The expected sums are taken from the scan's own figures and formatted by the function the
    // command's texts are compared with, so the test does not depend on how many blocks the file
    // system gives each file.
    for (const Finding& f : report.findings) {
        if (f.categoryID == "trash")
            trashBytes = f.exclusiveBytes;
        else if (f.path.ends_with("Pixel.avd"))
            avdBytes = f.exclusiveBytes;
    }
    EXPECT_NE(cleaned.out.find("Removing them frees " +
                               formatBytes(trashBytes, SmallestUnit::byte) + " now \u00B7 " +
                               formatBytes(avdBytes, SmallestUnit::byte) +
                               " more once the Trash is emptied.\n"),
              std::string::npos)
        << cleaned.out;
    EXPECT_NE(cleaned.out.find("\n" + formatBytes(avdBytes, SmallestUnit::byte) +
                               " went to the Trash: emptying the Trash frees that too.\n"),
              std::string::npos)
        << cleaned.out;
    // Per the Trash layout the item lies under `files` and its original place is recorded under
    // `info` with the same name. Both must outlive the emptying in this clean; without the second
    // a file manager could not put the item back.
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/files/Pixel.avd/disk.img"));
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/info/Pixel.avd.trashinfo"));
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/Trash/files/old.txt"));
    EXPECT_LT(cleaned.out.find("Trash: emptied"), cleaned.out.find("Pixel.avd: moved"))
        << "the Trash is emptied first: " << cleaned.out;

    // The history beside the report has the clean, with the emulator's name in the Trash.
    const CleanHistory::Contents history =
        CleanHistory::read(home / ".local/share/varnel/history.jsonl");
    EXPECT_TRUE(history.warnings.empty());
    // The history has one entry for each item, in the order they were cleaned and not in that of
    // the command line, so the Trash comes first. Both carry the same clean ID, which is how
    // entries are grouped into one clean.
    ASSERT_EQ(history.entries.size(), 2u);
    const HistoryEntry& emptied = history.entries[0];
    const HistoryEntry& moved = history.entries[1];
    EXPECT_EQ(emptied.outcome, "cleaned");
    EXPECT_EQ(emptied.category, "trash");
    EXPECT_EQ(moved.path, (home / ".android/avd/Pixel.avd").string());
    EXPECT_EQ(moved.action, "move to Trash");
    EXPECT_EQ(moved.outcome, "cleaned");
    EXPECT_EQ(moved.trashEntry, "Pixel.avd");
    // The bytes of a moved item are booked as trashed and not as freed, since the item still takes
    // up its space on the volume.
    EXPECT_EQ(moved.freedBytes, 0) << "freed only once the Trash is emptied";
    EXPECT_GT(moved.trashedBytes, 0);
    EXPECT_EQ(moved.program, "cli");
    EXPECT_EQ(moved.clean, emptied.clean) << "one clean";
}

// A put back that the history cannot record still goes back, and says so; the history
// then knows it put back by the entry at its place, which is the one the clean moved.
TEST_F(CleanCommand, APutBackTheHistoryCannotRecordIsSaidAndCountedAllTheSame) {
    const auto avd = home / ".android/avd/Pixel.avd";
    ASSERT_EQ(sorvane({"clean", number(".android/avd/Pixel.avd"), "--yes"}).status, 0);
    json listed = json::parse(sorvane({"history", "--json"}).out);
    const std::string id = listed["cleans"][0]["items"][0]["id"];
    EXPECT_GT(listed["trashedBytes"].get<std::int64_t>(), 0);
    // The immutable flag makes the file refuse writing even to root, which removing write
    // permission would not. It is set only after the clean has written its entry and the ID has
    // been read from it.
    test::Immutable pinned(home / ".local/share/varnel/history.jsonl");
    if (!pinned)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    const auto restored = sorvane({"restore", id});
    // The status speaks for the item, not for the record: it is back in its place, so the command
    // succeeds and the trouble with the history is only a message on standard error.
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_TRUE(std::filesystem::exists(avd / "disk.img"));
    EXPECT_NE(restored.err.find("The clean history could not be written ("), std::string::npos)
        << restored.err;
    EXPECT_TRUE(restored.err.ends_with("), so it does not say this item was put back.\n"))
        << restored.err;
    pinned.clear();
    listed = json::parse(sorvane({"history", "--json"}).out);
    // The entry still says the item went to the Trash, since nothing could be added to it. The
    // totals nevertheless leave it out, so they come from looking at the disk as well as from the
    // file.
    EXPECT_EQ(listed["trashedBytes"], 0);
    EXPECT_EQ(listed["freedBytes"], 0) << "nothing was freed";
    EXPECT_EQ(listed["cleans"][0]["items"][0]["putBack"], true);
}

// What a clean moved to the Trash goes back by the ID `history` shows, as a file manager
// puts it back: the Trash as GIO lists it has it before and not after. Refused, with
// nothing changed, while its place is taken, while a clean runs, and once it is back.
TEST_F(CleanCommand, WhatACleanMovedToTheTrashGoesBackByItsID) {
    const auto avd = home / ".android/avd/Pixel.avd";
    const auto trashed = home / ".local/share/Trash/files/Pixel.avd";
    ASSERT_EQ(sorvane({"clean", number(".android/avd/Pixel.avd"), "--yes"}).status, 0);
    // `gio` reaches the Trash through a service on the session bus, so it runs in a bus session of
    // its own, with the test's home. Its list gives the name in the Trash and the original path,
    // an independent view of what the clean recorded.
    const auto gioTrash = [this] {
        const auto listed =
            test::runProcess({"/usr/bin/dbus-run-session", "--", "gio", "trash", "--list"},
                             {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
        EXPECT_EQ(listed.status, 0) << listed.err;
        return listed.out;
    };
    EXPECT_EQ(gioTrash(), "trash:///Pixel.avd\t" + avd.string() + "\n");

    const auto history = sorvane({"history"});
    std::smatch found;
    // The ID is eight hexadecimal digits. It is taken from the text a user would copy and then
    // compared with the JSON, so both outputs have to name the same item.
    ASSERT_TRUE(std::regex_search(
        history.out, found, std::regex("\n    in the Trash: sorvane restore ([0-9a-f]{8})\n")))
        << history.out;
    const std::string id = found[1];
    const json listed = json::parse(sorvane({"history", "--json"}).out);
    EXPECT_EQ(listed["cleans"][0]["items"][0]["id"], id);
    EXPECT_EQ(listed["cleans"][0]["items"][0]["inTrash"], true);

    // Writing this file creates the emulator's folder anew, so its old place is taken. Restoring
    // must neither overwrite nor merge with it, and the folder is removed again before the next
    // case.
    test::writeFile(avd / "new.img", "made since");
    auto refused = sorvane({"restore", id});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "\u2717 Pixel.avd: Something else is at " + avd.string() +
                               " now, so it stays in the Trash. Nothing was changed.\n");
    std::filesystem::remove_all(avd);
    {
        // Restoring takes the same lock as cleaning, so it cannot put an item back while a clean
        // may be emptying the Trash. The lock ends with the block, and the check after it confirms
        // that neither refusal touched the item.
        const auto lock = CleanLock::tryAcquire(home / ".local/share/varnel", "sorvane-app");
        ASSERT_TRUE(std::holds_alternative<CleanLock>(lock));
        refused = sorvane({"restore", id});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "A clean is running (sorvane-app, process " +
                                   std::to_string(::getpid()) +
                                   "). Wait for it to finish, then try again. Nothing was "
                                   "changed.\n");
    }
    EXPECT_TRUE(std::filesystem::exists(trashed / "disk.img"));

    const auto restored = sorvane({"restore", id});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "\u2713 Pixel.avd: put back at ~/.android/avd/Pixel.avd\n");
    // The content is compared with the 5000 bytes the fixture wrote. The file made in between must
    // be gone and the original back, not just some folder of that name.
    EXPECT_EQ(test::readFile(avd / "disk.img"), std::string(5000, 'c'));
    EXPECT_EQ(gioTrash(), "") << "no longer in the Trash";
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/Trash/info/Pixel.avd.trashinfo"));
    EXPECT_EQ(sorvane({"history"}).out.find("in the Trash:"), std::string::npos);
    EXPECT_EQ(json::parse(sorvane({"history", "--json"}).out)["cleans"][0]["items"][0]["inTrash"],
              false);

    // Each ID gets its own line, so one that cannot be restored does not hide what happened to the
    // others. The first was valid and is used up; the second has the right form but belongs to no
    // item, which makes this a failure with status 1 and not wrong usage.
    const auto again = sorvane({"restore", id, "0000abcd"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "\u2717 Pixel.avd: It\u2019s no longer in the Trash: the Trash was "
                         "emptied, or it was put back already. Nothing was changed.\n"
                         "\u2717 0000abcd: No item in the history has this ID.\n");
    // These are wrong before the history matters: no ID at all, something that does not have the
    // form of an ID, and an option the command does not know. All give status 2 and name the
    // subcommand.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"restore"}, {"restore", "Pixel.avd"}, {"restore", "--all"}}) {
        const auto usage = sorvane(wrong);
        EXPECT_EQ(usage.status, 2) << wrong.back();
        EXPECT_TRUE(usage.err.starts_with("sorvane restore: ")) << usage.err;
    }
    EXPECT_EQ(test::readFile(avd / "disk.img"), std::string(5000, 'c'));
}

// Only what the clean moved to the Trash goes back: a link to /etc put under its name since
// would make ~/.android/avd/Pixel.avd lead out of the home folder.
TEST_F(CleanCommand, RestorePutsBackOnlyWhatTheCleanMovedToTheTrash) {
    const auto avd = home / ".android/avd/Pixel.avd";
    const auto trashed = home / ".local/share/Trash/files/Pixel.avd";
    ASSERT_EQ(sorvane({"clean", number(".android/avd/Pixel.avd"), "--yes"}).status, 0);
    // The history is asked anew on every call, because `inTrash` is worked out from what is on
    // disk at that moment and changes here without a new entry in the history.
    const auto item = [this] {
        return json::parse(sorvane({"history", "--json"}).out)["cleans"][0]["items"][0];
    };
    const std::string id = item()["id"];
    // The item is moved out of the home but stays in the same temporary folder, so a plain rename
    // does. Its information file under `info` remains, which makes the link that takes its name
    // look like a complete Trash entry.
    std::filesystem::rename(trashed, dir / "moved");
    std::filesystem::create_directory_symlink("/etc", trashed);
    EXPECT_EQ(item()["inTrash"], false);

    const auto refused = sorvane({"restore", id});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "\u2717 Pixel.avd: What is in the Trash under its name is a link, which "
                           "no clean moves there, so it was left alone. Nothing was changed.\n");
    // `symlink_status` looks at the link itself and does not follow it. A plain `exists` would
    // answer for the target and could report nothing here although a dangling link had been put in
    // place.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(avd)));
    EXPECT_TRUE(std::filesystem::is_symlink(trashed));
}

// Part of an item removed is neither a tick nor a cross; the machine-readable outcome
// and summary say so, with what went.
TEST_F(CleanCommand, APartialRemovalIsItsOwnOutcome) {
    const auto pinned = home / "Library/Caches/com.example.app/pinned";
    // The file has to be written before the flag is set, as nothing can write it afterwards. The
    // clean can then remove everything in the folder except this one file, and the folder itself
    // has to stay because it is not empty.
    test::writeFile(pinned, "x");
    test::Immutable immutable(pinned);
    if (!immutable)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    const auto text = sorvane({"clean", number("Library/Caches/com.example.app"), "--yes"});
    // The flag is taken off again as soon as the command has ended, ahead of the checks, so the
    // temporary folder can be removed whatever they find.
    immutable.clear();
    EXPECT_EQ(text.status, 1) << "something is left";
    EXPECT_NE(text.out.find("\u25D0 com.example.app: Part of it was removed; 1 item could not be "
                            "removed and is still there (operation not permitted). ("),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(" freed)"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Nothing was changed"), std::string::npos) << text.out;

    // What went is measured against the scan's figure: scanned again first.
    test::writeFile(home / "Library/Caches/com.example.app/again.db", std::string(3000, 'a'));
    const auto rescanned = sorvane({"scan", "--min-size", "0", "--json"});
    ASSERT_EQ(rescanned.status, 0) << rescanned.err;
    report = ScanStore::decode(rescanned.out);
    test::Immutable again(pinned);
    const auto machine =
        sorvane({"clean", number("Library/Caches/com.example.app"), "--yes", "--json"});
    again.clear();
    json outcome, summary;
    std::istringstream lines(machine.out);
    for (std::string line; std::getline(lines, line);) {
        // The keys at the top level tell the lines apart. The summary has a "partial" count too,
        // but inside its own object, so it is not taken for an outcome.
        const json object = json::parse(line);
        if (object.contains("partial"))
            outcome = object;
        if (object.contains("summary"))
            summary = object["summary"];
    }
    // The defaults are the opposite of what is expected, so a field that is absent fails the check
    // instead of passing it. "Partial" is a third result beside the other two: the outcome is not
    // a success, and the summary counts it under neither succeeded nor failed.
    EXPECT_EQ(outcome.value("partial", false), true) << machine.out;
    EXPECT_EQ(outcome.value("succeeded", true), false);
    EXPECT_GT(outcome.value("freedBytes", 0), 0);
    EXPECT_EQ(summary.value("partial", 0), 1) << machine.out;
    EXPECT_EQ(summary.value("succeeded", 1), 0);
    EXPECT_EQ(summary.value("failed", 1), 0);
}

namespace {

class CleanOnAFullVolume : public ::testing::TestWithParam<test::ScratchVolume::Kind> {
protected:
    // Runs before each test, ahead of any volume being made, so that the mounts are made only once
    // they have been isolated.
    void SetUp() override { test::ScratchVolume::isolateMounts(); }
};

std::int64_t freeBytes(const std::filesystem::path& path) {
    // The structure starts zeroed, so a failed call gives 0 bytes along with the recorded failure
    // and not a random figure. Block counts are in units of f_frsize, so that is the factor to
    // use.
    struct statvfs volume {};
    EXPECT_EQ(::statvfs(path.c_str(), &volume), 0);
    // Root's reserve counts: root cleans here, and it is what a full volume lacks.
    return static_cast<std::int64_t>(volume.f_bfree) * static_cast<std::int64_t>(volume.f_frsize);
}

} // namespace

// A full home volume is when a clean is needed most: nothing it writes before it frees space
// may need a block. The lock is taken, the Trash emptied (which frees nothing here, so its
// line of the history cannot be written) and the cache removed; the history misses one
// item, which is said once.
TEST_P(CleanOnAFullVolume, FreesSpaceAndSaysOnceWhatTheHistoryMisses) {
    // Declared before the volume, which is made inside it: objects are destroyed in reverse order,
    // so the volume goes first and the folder is removed only afterwards.
    const test::TempDir dir;
    std::string whyNot;
    const auto volume = test::ScratchVolume::make(GetParam(), dir.path(), whyNot);
    if (!volume)
        GTEST_SKIP() << "no " << test::ScratchVolume::name(GetParam()) << " volume: " << whyNot;
    const auto home = *volume / "home";
    const auto cache = home / "Library/Caches/com.example.app";
    const auto trash = home / ".local/share/Trash";
    test::writeFile(cache / "cache.db", std::string(1'500'000, 'c'));
    // An empty file gives the Trash something to empty that holds no data. Its removal therefore
    // leaves the volume as full as before, and the line for the history still finds no room.
    test::writeFile(trash / "files/empty.txt", "");
    std::filesystem::create_directories(trash / "info");
    ScanReport report;
    report.scannedAt = std::chrono::system_clock::now();
    // The size stored for the cache is its 1'500'000 bytes rounded up to blocks of 4096: 367
    // blocks, or 1'503'232 bytes. The Trash is listed as 0 bytes, in keeping with the empty file
    // in it.
    report.findings = {Finding("trash", FindingKind::knownLocation, "Trash", trash.string(), 0, 0,
                               std::nullopt, Risk::careful, CleanupAction::deleteContents()),
                       Finding("user-caches", FindingKind::knownLocation, "com.example.app",
                               cache.string(), 1'503'232, 1'503'232, std::nullopt, Risk::safe,
                               CleanupAction::delete_())};
    const auto data = home / ".local/share/varnel";
    // The report has to be saved before the volume is filled, since it needs room itself. The free
    // space is measured after the filling, so that the difference further down is the work of the
    // clean alone.
    ScanStore::save(report, data / "last-scan.json");
    ASSERT_TRUE(volume->fill()) << "the volume could not be filled";
    const std::int64_t before = freeBytes(volume->path());

    const auto cleaned = test::runProcess({test::sorvaneExecutable(), "clean", "1", "2", "--yes"},
                                          {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    EXPECT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_TRUE(std::filesystem::is_empty(trash / "files"));
    // The bound lies about 100 kB below the size of the cache, which leaves room for what the
    // command writes once there is space again, such as the history.
    EXPECT_GE(freeBytes(volume->path()) - before, 1'400'000);
    const auto history = data / "history.jsonl";
    EXPECT_EQ(cleaned.err, "The clean history could not be written (" + history.string() +
                               ": No space left on device), so 1 of this clean\u2019s 2 items is "
                               "missing from it.\n");
    const CleanHistory::Contents kept = CleanHistory::read(history);
    EXPECT_TRUE(kept.warnings.empty());
    // A line that could not be written must not leave a fragment behind: the file reads without
    // warnings and holds just the second item. The one for the Trash is missing for good, as the
    // message said.
    ASSERT_EQ(kept.entries.size(), 1u);
    EXPECT_EQ(kept.entries[0].path, cache.string()) << "written once the cache was gone";
}

INSTANTIATE_TEST_SUITE_P(Volumes, CleanOnAFullVolume,
                         ::testing::Values(test::ScratchVolume::Kind::ext4,
                                           test::ScratchVolume::Kind::tmpfs),
                         [](const ::testing::TestParamInfo<test::ScratchVolume::Kind>& info) {
                             // GoogleTest makes this part of the test's name, which must be unique
                             // and consist of letters, digits and underscores. A new kind of
                             // volume needs a name that keeps to that.
                             return std::string(test::ScratchVolume::name(info.param));
                         });
