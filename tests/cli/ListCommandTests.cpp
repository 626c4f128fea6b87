#include "model/ScanStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

class ListCommand : public ::testing::Test {
protected:
    test::TempDir home;

    std::filesystem::path reportPath() const { return home / "data" / "varnel" / "last-scan.json"; }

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
        r.categories = {{"npm-cache", "npm cache", "Packages.", std::nullopt, std::nullopt}};
        Finding big = finding("npm-cache", "npm cache", "/h/.npm/_cacache", 4'200'000'000,
                              4'200'000'000, Risk::safe, CleanupAction::moveToTrash());
        big.lastActivity = std::chrono::system_clock::now() - 45 * 24h;
        Finding sharing =
            finding("project-artifacts", "web \u00B7 node_modules", "/h/src/web/node_modules",
                    2'000'000'000, 500'000'000, Risk::review, CleanupAction::delete_());
        sharing.metadata["inGit"] = "true";
        Finding unreadable =
            finding("logs", "Logs", "/h/logs", 0, 0, Risk::safe, CleanupAction::moveToTrash());
        unreadable.metadata["unreadable"] = "true";
        Finding snapshot = finding("snapshots", "Snapshot", "/snap", 9'000'000'000, 9'000'000'000,
                                   Risk::careful, CleanupAction::reportOnly("Managed elsewhere."));
        r.findings = {big, sharing, unreadable, snapshot};
        r.warnings = {"A location could not be read."};
        return r;
    }
};

} // namespace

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
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
    EXPECT_NE(unknown.err.find("list"), std::string::npos);

    EXPECT_EQ(sorvane({"list", "--bogus"}).status, 2);
}

TEST_F(ListCommand, MissingOrUnreadableReports) {
    const auto none = sorvane({"list"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "No saved scan. Run `sorvane scan` first.\n");

    for (const std::string& garbage : std::vector<std::string>{
             "", "{", "not json at all", "{\"scannedAt\":1}", std::string("\xff\xfe\x00\x01", 4)}) {
        test::writeFile(reportPath(), garbage);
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

    auto lineWith = [&out](const std::string& needle) {
        const auto at = out.find(needle);
        if (at == std::string::npos)
            return std::string();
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
    const std::string logs = lineWith("Logs");
    EXPECT_NE(logs.find("unknown"), std::string::npos) << logs;
    EXPECT_NE(lineWith("Snapshot").find("report only"), std::string::npos);
    EXPECT_TRUE(lineWith("Snapshot").starts_with("4 "));
    // Sizes are right-aligned: the size column ends at the same place on every line.
    EXPECT_EQ(lineWith("npm cache").find("GB"), lineWith("Snapshot").find("GB"));
    EXPECT_NE(out.find("A location could not be read."), std::string::npos);
    // Actionable findings only: 4.20 GB + 500 MB, never the report-only snapshot.
    EXPECT_NE(out.find("Can be freed: 4.70 GB"), std::string::npos) << out;
}
