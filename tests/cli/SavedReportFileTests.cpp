#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sorvane;

// What stands at the saved report's place need not be a file: neither `list` nor `clean`
// may wait on it or read it without end.
TEST(SavedReportFile, ListAndCleanRefuseWhatIsNotARegularFile) {
    test::TempDir home;
    const auto report = home / "data" / "varnel" / "last-scan.json";
    std::filesystem::create_directories(report.parent_path());
    auto run = [&](const std::vector<std::string>& arguments) {
        // `timeout` ends a command that hangs, so a hang fails the test instead of stalling it.
        std::vector<std::string> command{"/usr/bin/timeout", "30", test::sorvaneExecutable()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::runProcess(
            command, {{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "data").string()}});
    };
    const std::string expected = "The saved scan could not be read (\u201C" + report.string() +
                                 "\u201D is not a regular file).\n";
    for (const char* kind : {"FIFO", "link to /dev/zero"}) {
        std::filesystem::remove(report);
        if (kind[0] == 'F')
            ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", report);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"list"}, {"list", "--json"}, {"clean", "1", "--yes"}}) {
            const auto refused = run(arguments);
            EXPECT_EQ(refused.status, 1) << kind << " " << arguments[0];
            EXPECT_EQ(refused.err, expected) << kind << " " << arguments[0];
            EXPECT_TRUE(refused.out.empty()) << refused.out;
        }
    }
}
