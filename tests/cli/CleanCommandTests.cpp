#include "model/ScanStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;
using nlohmann::json;

namespace {

// A home folder scanned by `sorvane scan`, then cleaned by `sorvane clean`.
class CleanCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    ScanReport report;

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

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    }

    // The item number `sorvane list` gives the finding at `relative` inside the home folder.
    std::string number(const std::string& relative) const {
        for (std::size_t i = 0; i < report.findings.size(); ++i)
            if (report.findings[i].path == (home / relative).string())
                return std::to_string(i + 1);
        ADD_FAILURE() << "no finding for " << relative;
        return "0";
    }
};

} // namespace

TEST_F(CleanCommand, CleansExactlyTheChosenNumbersAndCategories) {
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
    EXPECT_NE(cleaned.out.find("Free space: "), std::string::npos);
    EXPECT_TRUE(cleaned.out.ends_with("Run `sorvane scan` to refresh the list.\n"));
}

TEST_F(CleanCommand, WithoutYesNothingChanges) {
    const auto planned = sorvane({"clean", "--risk", "safe"});
    EXPECT_EQ(planned.status, 0);
    EXPECT_EQ(planned.err, "Nothing was changed. Pass --yes to clean.\n");
    EXPECT_NE(planned.out.find("com.example.app"), std::string::npos) << planned.out;
    EXPECT_EQ(planned.out.find("Pixel.avd"), std::string::npos) << "careful is above safe";
    EXPECT_EQ(planned.out.find("v18.0.0"), std::string::npos) << "report-only is never chosen";
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/com.example.app"));
    EXPECT_TRUE(std::filesystem::exists(home / "Developer/app1/node_modules"));
}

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
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 3u) << cleaned.out;
    EXPECT_EQ(lines[0]["plan"].size(), 1u);
    EXPECT_EQ(lines[1]["id"], "user-caches|" + (home / "Library/Caches/com.other.app").string());
    EXPECT_EQ(lines[1]["succeeded"], true);
    EXPECT_EQ(lines[1]["message"], "deleted");
    EXPECT_TRUE(lines[1]["fix"].is_null());
    EXPECT_EQ(lines[2]["summary"]["succeeded"], 1);
    EXPECT_EQ(lines[2]["summary"]["failed"], 0);
}

TEST_F(CleanCommand, BadChoicesAndStaleReports) {
    const auto nothing = sorvane({"clean", "--yes"});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_EQ(nothing.err,
              "Nothing chosen: give item numbers, --category, --risk or --older-than.\n");

    const auto outside = sorvane({"clean", "999"});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("999"), std::string::npos);

    const auto flag = sorvane({"clean", "--force"});
    EXPECT_EQ(flag.status, 2);
    EXPECT_NE(flag.err.find("unknown flag --force. Known flags for clean:"), std::string::npos);

    // Unused for 30 days: every finding here is newer, and undated ones never match.
    const auto old = sorvane({"clean", "--older-than", "30", "--yes"});
    EXPECT_EQ(old.status, 0);
    EXPECT_NE(old.out.find("No finding of the saved scan matches."), std::string::npos);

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

TEST(CleanInterrupt, CtrlCStopsTheRunningToolAndCancelsTheRest) {
    test::TempDir dir;
    const auto home = dir / "home";
    const auto started = dir / "brew-started";
    // brew is not installed here, so the runner finds this one in ~/.local/bin.
    test::writeExecutable(home / ".local/bin/brew",
                          "touch '" + started.string() + "'\nexec sleep 60\n");
    test::writeFile(home / "Library/Caches/Homebrew/blob", "x");
    test::writeFile(home / "Library/Caches/later/x", "x");
    ScanReport report;
    report.scannedAt = std::chrono::system_clock::now();
    report.findings = {Finding("homebrew-cache", FindingKind::knownLocation, "Homebrew cache",
                               (home / "Library/Caches/Homebrew").string(), 1, 1, std::nullopt,
                               Risk::safe, CleanupAction::command(ToolCommand::brewCleanup, true)),
                       Finding("user-caches", FindingKind::knownLocation, "later",
                               (home / "Library/Caches/later").string(), 1, 1, std::nullopt,
                               Risk::safe, CleanupAction::delete_())};
    ScanStore::save(report, home / ".local/share/varnel/last-scan.json");

    const auto interrupted = test::interruptSorvane({"clean", "1", "2", "--yes"}, home, started);
    EXPECT_TRUE(std::filesystem::exists(started));
    EXPECT_EQ(interrupted.status, 130);
    const std::string& out = interrupted.out;
    EXPECT_NE(out.find("1 \u2717 Homebrew cache: cancelled"), std::string::npos) << out;
    EXPECT_NE(out.find("2 \u2717 later: cancelled"), std::string::npos) << out;
    EXPECT_NE(out.find("Free space: "), std::string::npos) << "the summary still comes";
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Caches/later/x"));
}
