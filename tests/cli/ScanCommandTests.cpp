#include "model/ScanStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;
using nlohmann::json;

namespace {

class ScanCommand : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir / "home";

    void SetUp() override {
        test::writeFile(home / ".npm/_cacache/blob", std::string(3 << 20, 'n'));
        test::writeFile(home / "Developer/app1/package.json", "{}");
        test::writeFile(home / "Developer/app1/node_modules/big.js", std::string(2 << 20, 'm'));
        test::writeFile(home / "Developer/app1/node_modules/small.js", "x");
        // The runner finds tools in ~/.local/bin whatever the login shell says.
        fakeTool("xcrun", "exit 0\n");
        fakeTool("tmutil", "echo com.apple.TimeMachine.one.local\n");
    }

    void fakeTool(const std::string& name, const std::string& body) {
        test::writeExecutable(home / ".local/bin" / name, body);
    }

    std::filesystem::path saved() const { return home / ".local/share/varnel/last-scan.json"; }

    std::map<std::string, std::string> environment() const {
        return {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}};
    }

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, environment());
    }
};

} // namespace

TEST_F(ScanCommand, JsonOutputIsTheSavedReport) {
    const auto scanned = sorvane({"scan", "--json", "--min-size", "1"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    ASSERT_TRUE(std::filesystem::exists(saved()));
    EXPECT_EQ(scanned.out, test::readFile(saved()));
    const ScanReport report = ScanStore::decode(scanned.out);
    std::vector<std::string> paths;
    for (const Finding& f : report.findings)
        paths.push_back(f.path);
    // Largest first; the snapshot is never measured and stays whatever the minimum size.
    EXPECT_EQ(paths, (std::vector<std::string>{(home / ".npm/_cacache").string(),
                                               (home / "Developer/app1/node_modules").string(),
                                               "snapshot:com.apple.TimeMachine.one.local"}));
    EXPECT_EQ(report.categories.size(), 31u);

    // `list` shows the same findings, numbered in the same order.
    const auto listed = sorvane({"list"});
    ASSERT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("\n1  "), std::string::npos) << listed.out;
    EXPECT_LT(listed.out.find("npm cache"), listed.out.find("app1"));
}

TEST_F(ScanCommand, TableRootsAndMinimumSize) {
    std::filesystem::create_directories(dir / "elsewhere");
    test::writeFile(dir / "elsewhere/tool/Cargo.toml", "");
    test::writeFile(dir / "elsewhere/tool/target/debug/bin", std::string(1 << 20, 't'));
    const auto scanned =
        sorvane({"scan", "--root", (dir / "elsewhere").string(), "--min-size", "0"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_NE(scanned.out.find("tool"), std::string::npos) << scanned.out;
    EXPECT_EQ(scanned.out.find("app1"), std::string::npos) << "only the given root is searched";
    EXPECT_NE(scanned.out.find("Can be freed: "), std::string::npos);

    const auto big = sorvane({"scan", "--min-size", "100"});
    ASSERT_EQ(big.status, 0);
    EXPECT_EQ(big.out.find("npm cache"), std::string::npos) << "3 MB is under 100 MB";
}

TEST_F(ScanCommand, RowsOfOneProjectSayWhichFolderTheyAre) {
    test::writeFile(home / "Developer/app1/dist/bundle.js", std::string(1 << 20, 'd'));
    const auto scanned = sorvane({"scan", "--min-size", "0"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    for (const char* row : {"app1 \u00B7 node_modules", "app1 \u00B7 dist"})
        EXPECT_NE(scanned.out.find(row), std::string::npos) << scanned.out;
    // Within a usual terminal width.
    std::istringstream lines(scanned.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("app1") != std::string::npos) {
            EXPECT_LE(line.size(), 100u) << line;
        }
    }
}

TEST_F(ScanCommand, BadCommandLines) {
    const auto unknown = sorvane({"scan", "--yes"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "sorvane scan: unknown flag --yes. Known flags for scan: --min-size, "
                           "--root, --json, --help.\n");
    const auto negative = sorvane({"scan", "--min-size", "-5"});
    EXPECT_EQ(negative.status, 2);
    EXPECT_NE(negative.err.find("got '-5'"), std::string::npos);
    EXPECT_EQ(sorvane({"scan", "--root"}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(saved()));
}

TEST_F(ScanCommand, FailedSaveIsAWarningNotAFailure) {
    test::writeFile(home / ".local/share/varnel", "a file where the folder should be");
    const auto scanned = sorvane({"scan"});
    EXPECT_EQ(scanned.status, 0);
    EXPECT_TRUE(scanned.err.starts_with("This scan could not be saved (")) << scanned.err;
    EXPECT_TRUE(scanned.err.ends_with("). The command-line `clean` would use an older scan.\n"))
        << scanned.err;
    EXPECT_NE(scanned.out.find("Can be freed: "), std::string::npos) << "the report is still shown";
}

TEST_F(ScanCommand, InterruptStopsTheScanAndSavesNothing) {
    // A tool that hangs keeps the scan busy until the signal arrives; Ctrl-C, a terminal
    // hanging up and a plain kill all stop the tool's process group and save nothing.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const auto started = dir / ("xcrun-started-" + std::to_string(signal));
        const auto pidFile = dir / ("xcrun-pid-" + std::to_string(signal));
        fakeTool("xcrun", "echo $$ > '" + pidFile.string() + "'\ntouch '" + started.string() +
                              "'\nexec sleep 60\n");
        const auto interrupted = test::interruptSorvane({"scan"}, home, started, {signal});
        EXPECT_TRUE(std::filesystem::exists(started)) << signal;
        EXPECT_EQ(interrupted.status, 130) << signal;
        EXPECT_FALSE(std::filesystem::exists(saved())) << signal;
        const pid_t tool = std::stoi(test::readFile(pidFile));
        EXPECT_TRUE(test::processEnded(tool)) << "the tool was left running after " << signal;
    }
}

// A folder to search must be named: an empty value names none, and a relative one needs
// the current folder it is relative to. `size` takes its paths by the same rule.
TEST_F(ScanCommand, RootsThatNameNoFolderAreUsageErrors) {
    // Runs the command in a current folder that the shell deleted just before.
    const auto inDeletedFolder = [this](std::vector<std::string> arguments) {
        std::filesystem::create_directories(dir / "gone");
        arguments.insert(arguments.begin(),
                         {"/bin/sh", "-c", "cd \"$1\" && rmdir \"$1\" && shift && exec \"$@\"",
                          "sh", (dir / "gone").string(), test::sorvaneExecutable()});
        return test::runProcess(arguments, environment());
    };
    struct Case {
        const char* name;
        test::ProcessOutput result;
        const char* message;
    };
    const Case cases[] = {
        {"an empty --root", sorvane({"scan", "--root", ""}),
         "sorvane scan: --root needs a folder; an empty value names none.\n"},
        {"an empty --root after a good one",
         sorvane({"scan", "--root", dir.path().string(), "--root", ""}),
         "sorvane scan: --root needs a folder; an empty value names none.\n"},
        {"a relative --root in a deleted folder", inDeletedFolder({"scan", "--root", "projects"}),
         "sorvane scan: --root \u201Cprojects\u201D is relative, but the current folder cannot be "
         "found (it may have been deleted); give an absolute path.\n"},
        {"an empty path to size", sorvane({"size", ""}),
         "sorvane size: an empty path names nothing.\n"},
        {"a relative path to size in a deleted folder", inDeletedFolder({"size", "."}),
         "sorvane size: \u201C.\u201D is relative, but the current folder cannot be found (it may "
         "have been deleted); give an absolute path.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.status, 2);
        EXPECT_EQ(c.result.err, c.message);
        EXPECT_TRUE(c.result.out.empty()) << c.result.out;
    }
    EXPECT_FALSE(std::filesystem::exists(saved())) << "no scan ran";

    // Where the current folder exists, a relative root is found in it.
    test::writeFile(dir / "elsewhere/tool/Cargo.toml", "");
    test::writeFile(dir / "elsewhere/tool/target/debug/bin", std::string(1 << 20, 't'));
    const auto relative = test::runProcess(
        {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir.path().string(),
         test::sorvaneExecutable(), "scan", "--root", "elsewhere", "--min-size", "0", "--json"},
        environment());
    ASSERT_EQ(relative.status, 0) << relative.err;
    std::vector<std::string> paths;
    for (const Finding& f : ScanStore::decode(relative.out).findings)
        paths.push_back(f.path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), (dir / "elsewhere/tool/target").string()),
              paths.end());
}

// `sorvane scan | head -c0` and the like: a reader that has gone is no reason to die of
// SIGPIPE. The command says on standard error that its output was cut short, and fails.
TEST_F(ScanCommand, OutputNobodyReadsEndsInAFailureNotASignal) {
    ASSERT_EQ(sorvane({"scan", "--min-size", "0"}).status, 0);
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"scan", "--json"},
                                               {"scan"},
                                               {"list"},
                                               {"list", "--json"},
                                               {"size", dir.path().string()},
                                               {"--help"}}) {
        std::vector<std::string> arguments{test::sorvaneExecutable()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const auto result = test::runWithOutputReader(arguments, environment(), {});
        SCOPED_TRACE(arguments[1] + (command.size() > 1 ? " " + command[1] : ""));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Standard output was closed before everything was written.\n");
    }
    EXPECT_TRUE(std::filesystem::exists(saved())) << "the scan was saved all the same";
}
