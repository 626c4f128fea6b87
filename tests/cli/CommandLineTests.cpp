// The command line around the commands: help for each command, the version, the exit
// statuses in the help, and what the shell completions ask for.

#include "Cli.h"

#include "model/ScanStore.h"
#include "scan/Catalog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

class CommandLine : public ::testing::Test {
protected:
    test::TempDir home;

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.path().string()},
                                            {"XDG_DATA_HOME", (home / "data").string()}});
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
};

TEST_F(CommandLine, HelpNamesACommandToShowItsHelp) {
    for (const char* command : {"scan", "list", "clean", "size"}) {
        const auto own = sorvane({command, "--help"});
        const auto viaHelp = sorvane({"help", command});
        EXPECT_EQ(viaHelp.status, 0) << command;
        EXPECT_TRUE(viaHelp.out.starts_with(std::string("Usage: sorvane ") + command))
            << viaHelp.out;
        EXPECT_EQ(viaHelp.out, own.out) << command;
        EXPECT_TRUE(viaHelp.err.empty()) << viaHelp.err;
    }
    const std::string general = sorvane({"--help"}).out;
    for (const std::vector<std::string>& same :
         {std::vector<std::string>{}, {"-h"}, {"help"}, {"help", "help"}, {"help", "--help"}}) {
        const auto shown = sorvane(same);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.out, general);
    }
}

TEST_F(CommandLine, HelpOfAnUnknownCommandIsAUsageError) {
    const auto unknown = sorvane({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, cli::exitUsage);
    EXPECT_TRUE(unknown.out.empty());
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("scan, list, clean, size, history, restore, exclude, help"), std::string::npos)
        << unknown.err;

    const auto two = sorvane({"help", "scan", "list"});
    EXPECT_EQ(two.status, cli::exitUsage);
    EXPECT_TRUE(two.out.empty());
}

TEST_F(CommandLine, ShortVersionOptionIsTheLongOne) {
    const auto longForm = sorvane({"--version"});
    const auto shortForm = sorvane({"-V"});
    EXPECT_EQ(shortForm.status, 0);
    EXPECT_EQ(shortForm.out, longForm.out);
    EXPECT_EQ(shortForm.out, "sorvane 0.2.1\n");
}

TEST_F(CommandLine, HelpExplainsEveryExitStatus) {
    const std::vector<std::string> help = lines(sorvane({"--help"}).out);
    const auto section = std::find(help.begin(), help.end(), "Exit status:");
    ASSERT_NE(section, help.end());
    std::vector<int> documented;
    // "  STATUS  MEANING", its continuation lines indented further.
    for (auto line = section + 1; line != help.end() && line->starts_with("  "); ++line) {
        std::istringstream words(*line);
        if (int status; std::isdigit(static_cast<unsigned char>((*line)[2])) && words >> status) {
            std::string meaning;
            std::getline(words, meaning);
            EXPECT_GT(meaning.size(), 10u) << *line;
            documented.push_back(status);
        }
    }
    EXPECT_EQ(documented, (std::vector<int>{cli::exitOK, cli::exitFailure, cli::exitUsage,
                                            cli::exitInterrupted}));
}

TEST_F(CommandLine, CompletionsGetEveryCategoryIdFromTheCatalog) {
    const auto offered = sorvane({"__complete", "categories"});
    ASSERT_EQ(offered.status, 0);
    std::vector<std::string> ids;
    for (const std::string& line : lines(offered.out)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_GT(line.size(), tab + 1) << "no description: " << line;
        ids.push_back(line.substr(0, tab));
    }
    std::vector<std::string> expected;
    for (const CategoryInfo& category : Catalog::allCategories())
        expected.push_back(category.id);
    EXPECT_EQ(ids, expected);
}

TEST_F(CommandLine, CompletionsOfferTheSavedScansCleanableItemNumbers) {
    const auto none = sorvane({"__complete", "items"});
    EXPECT_EQ(none.status, cli::exitFailure);
    EXPECT_TRUE(none.out.empty());
    EXPECT_TRUE(none.err.empty()) << "a completion must not write over the command line";

    auto finding = [](std::string title, std::string path, CleanupAction action) {
        return Finding("npm-cache", FindingKind::knownLocation, std::move(title), std::move(path),
                       3'000'000, 3'000'000, std::nullopt, Risk::safe, std::move(action));
    };
    ScanReport report;
    report.scannedAt = std::chrono::system_clock::now() - 1h;
    report.categories = Catalog::allCategories();
    report.findings = {finding("npm cache", "/h/.npm/_cacache", CleanupAction::moveToTrash()),
                       finding("Snapshot", "/snap", CleanupAction::reportOnly("Elsewhere.")),
                       finding("tab\there", "/h/odd", CleanupAction::delete_())};
    ScanStore::save(report, home / "data" / "varnel" / "last-scan.json");

    const auto offered = sorvane({"__complete", "items"});
    ASSERT_EQ(offered.status, 0) << offered.err;
    const std::vector<std::string> offeredLines = lines(offered.out);
    ASSERT_EQ(offeredLines.size(), 2u) << offered.out;
    EXPECT_TRUE(offeredLines[0].starts_with("1\t")) << offeredLines[0];
    EXPECT_NE(offeredLines[0].find("npm cache"), std::string::npos) << offeredLines[0];
    // The report-only finding is left out; a title's tab cannot split the line.
    EXPECT_TRUE(offeredLines[1].starts_with("3\t")) << offeredLines[1];
    EXPECT_EQ(std::count(offeredLines[1].begin(), offeredLines[1].end(), '\t'), 1);

    EXPECT_EQ(sorvane({"__complete", "numbers"}).status, cli::exitUsage);
    EXPECT_EQ(sorvane({"__complete"}).status, cli::exitUsage);
}

} // namespace
