#include "model/ScanStore.h"
#include "scan/ProjectTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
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
    EXPECT_EQ(unknown.err, "sorvane scan: unknown option \u201C--yes\u201D. Known options for "
                           "scan: --min-size, --root, --exclude, --json, --help.\n");
    const auto negative = sorvane({"scan", "--min-size", "-5"});
    EXPECT_EQ(negative.status, 2);
    EXPECT_NE(negative.err.find("got \u201C-5\u201D"), std::string::npos) << negative.err;
    EXPECT_EQ(sorvane({"scan", "--root"}).status, 2);
    const auto optionAsRoot = sorvane({"scan", "--root", "--json"});
    EXPECT_EQ(optionAsRoot.status, 2);
    EXPECT_EQ(optionAsRoot.err,
              "sorvane scan: --root needs a folder, got the option \u201C--json\u201D (a folder "
              "of that name is ./--json).\n");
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

// A home anyone could have filled (an unpacked tarball in ~/Downloads, a cloned
// repository): repositories whose configuration names programs for git to run and a
// missing object to fetch, and FIFOs where git and the scan read. The scan starts no
// program, writes nothing into a repository and is held by no FIFO.
TEST(HostileHome, AScanRunsNothingARepositoryNamesAndNoSpecialFileHoldsIt) {
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no strace";
    test::TempDir dir;
    const std::filesystem::path home = dir / "home";
    const std::filesystem::path markers = dir / "markers";
    std::filesystem::create_directories(markers);
    // git in the home folder the scan gets, so that nothing of the real one reaches it.
    const auto git = [&](const std::filesystem::path& folder, std::vector<std::string> arguments) {
        return test::git(folder, std::move(arguments), std::nullopt, {{"HOME", home.string()}});
    };
    const auto marker = [&](const char* name) { return (markers / name).string(); };

    // A repository with build output in it, a linked worktree with a changed file, and a
    // configuration that names a filter, a file-system monitor, hooks and a promisor
    // remote whose ssh command and upload-pack are programs; its HEAD commit is missing.
    const std::filesystem::path repo = home / "Downloads/evil";
    test::writeFile(repo / "package.json", "{}");
    test::writeFile(repo / ".gitattributes", "* filter=x\n");
    git(home / "Downloads", {"init", "-q", "evil"});
    git(repo, {"add", "."});
    git(repo, {"commit", "-qm", "first"});
    test::writeFile(repo / "node_modules/left-pad/index.js", "module.exports = 1;\n");
    git(repo, {"worktree", "add", "-q", "--detach", (home / "Downloads/evil-wt").string()});
    test::writeFile(home / "Downloads/evil-wt/package.json", "{\"changed\": true}");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"filter.x.clean", "sh -c 'touch " + marker("filter") + "; cat'"},
             {"filter.x.smudge", "sh -c 'touch " + marker("smudge") + "; cat'"},
             {"core.fsmonitor", "touch " + marker("fsmonitor")},
             {"core.hooksPath", markers.string()},
             {"core.sshCommand", "touch " + marker("ssh")},
             {"remote.origin.url", "ssh://example.invalid/evil.git"},
             {"remote.origin.uploadpack", "touch " + marker("uploadpack")},
             {"remote.origin.promisor", "true"},
             {"remote.origin.partialclonefilter", "blob:none"},
             {"core.repositoryformatversion", "1"},
             {"extensions.partialClone", "origin"}})
        git(repo, {"config", key, value});
    test::writeExecutable(markers / "post-checkout", "touch " + marker("hook") + "\n");
    const std::string head = git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
    std::filesystem::remove(repo / ".git/objects" / head.substr(0, 2) / head.substr(2));
    const std::string config = test::readFile(repo / ".git/config");

    // FIFOs where git and the scan read: a repository's HEAD, a worktree's ".git" file,
    // an ignore file, a backup's property list.
    const std::filesystem::path fifoRepo = home / "Developer/stuck";
    test::writeFile(fifoRepo / "package.json", "{}");
    git(home / "Developer", {"init", "-q", "stuck"});
    test::writeFile(fifoRepo / "node_modules/a.js", "a");
    test::writeFile(fifoRepo / "src/x.js", "x");
    std::filesystem::remove(fifoRepo / ".git/HEAD");
    const std::filesystem::path backup =
        home / "Library/Application Support/MobileSync/Backup/0000-1111";
    std::filesystem::create_directories(backup);
    std::filesystem::create_directories(home / "Developer/fake-wt");
    for (const std::filesystem::path& fifo :
         {fifoRepo / ".git/HEAD", fifoRepo / "src/.gitignore", backup / "Info.plist",
          home / "Developer/fake-wt/.git"})
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;

    const std::filesystem::path trace = dir / "trace";
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options =
        (sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "") + "detect_leaks=0";
    const auto started = std::chrono::steady_clock::now();
    const auto scanned =
        test::runProcess({strace, "-f", "-qq", "-e", "trace=execve", "-o", trace.string(),
                          test::sorvaneExecutable(), "scan", "--min-size", "0", "--json"},
                         {{"HOME", home.string()},
                          {"XDG_DATA_HOME", ""},
                          {"PATH", (dir / "no-tools").string()},
                          {"ASAN_OPTIONS", options}});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_LT(took, std::chrono::seconds(120)) << "a FIFO held the scan";
    const ScanReport report = ScanStore::decode(scanned.out);
    bool foundBuildOutput = false;
    for (const Finding& finding : report.findings)
        foundBuildOutput = foundBuildOutput || finding.path == (repo / "node_modules").string();
    EXPECT_TRUE(foundBuildOutput) << scanned.out;

    // One program started: the scan itself.
    std::vector<std::string> programs;
    std::istringstream lines(test::readFile(trace));
    for (std::string line; std::getline(lines, line);)
        if (line.find("execve(") != std::string::npos && line.ends_with("= 0"))
            programs.push_back(line);
    EXPECT_EQ(programs.size(), 1u) << test::readFile(trace);
    for (const char* name : {"filter", "smudge", "fsmonitor", "ssh", "uploadpack", "hook"})
        EXPECT_FALSE(std::filesystem::exists(markers / name)) << name << " ran";
    EXPECT_EQ(test::readFile(repo / ".git/config"), config) << "the scan wrote into a repository";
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
