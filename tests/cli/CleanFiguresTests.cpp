// What a clean says it freed and moved to the Trash, checked against the volume's own free
// space: the plan, the clean's summary, its JSON and the history, through a put-back and an
// emptying of the Trash.

#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "scan/ScratchVolume.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <sys/statvfs.h>

using namespace sorvane;
using nlohmann::json;

namespace {

// Metadata a clean writes (the history, the Trash's info files, folders) and what a
// measurement cannot see of it.
constexpr std::int64_t slack = 8 * 4096;
constexpr std::int64_t MB = 1'000'000;

class CleanFigures : public ::testing::Test {
protected:
    void SetUp() override {
        test::ScratchVolume::isolateMounts();
        std::string whyNot;
        volume = test::ScratchVolume::make(test::ScratchVolume::Kind::ext4, dir.path(), whyNot);
        if (!volume)
            GTEST_SKIP() << "no ext4 volume: " << whyNot;
        home = *volume / "home";
    }

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    }

    ScanReport scan() {
        volume->sync();
        const auto scanned = sorvane({"scan", "--min-size", "0", "--json"});
        EXPECT_EQ(scanned.status, 0) << scanned.err;
        return ScanStore::decode(scanned.out);
    }

    // Free blocks, root's reserve included, with everything written out first.
    std::int64_t freeBytes() const {
        volume->sync();
        struct statvfs fs {};
        EXPECT_EQ(::statvfs(volume->path().c_str(), &fs), 0);
        return static_cast<std::int64_t>(fs.f_bfree) * static_cast<std::int64_t>(fs.f_frsize);
    }

    // The clean's lines: one per item, then the summary.
    struct Cleaned {
        std::int64_t measured = 0; // the volume's free space after less before
        std::int64_t itemsFreed = 0;
        std::int64_t itemsTrashed = 0;
        json summary;
    };
    Cleaned clean(const std::vector<std::string>& numbers) {
        std::vector<std::string> arguments{"clean"};
        arguments.insert(arguments.end(), numbers.begin(), numbers.end());
        arguments.insert(arguments.end(), {"--yes", "--json"});
        Cleaned cleaned;
        const std::int64_t before = freeBytes();
        const auto run = sorvane(arguments);
        cleaned.measured = freeBytes() - before;
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            const json object = json::parse(line);
            if (object.contains("succeeded")) {
                EXPECT_TRUE(object["succeeded"].get<bool>()) << line;
                cleaned.itemsFreed += object["freedBytes"].get<std::int64_t>();
                cleaned.itemsTrashed += object["trashedBytes"].get<std::int64_t>();
            }
            if (object.contains("summary"))
                cleaned.summary = object["summary"];
        }
        return cleaned;
    }

    json history() {
        const auto listed = sorvane({"history", "--json"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        return json::parse(listed.out);
    }

    test::TempDir dir;
    std::unique_ptr<test::ScratchVolume> volume;
    std::filesystem::path home;
};

} // namespace

// A 40 MB emulator and archives of 4 MB and 2 MB go to the Trash, 10 MB of dependencies
// are removed: every figure says 10 MB freed and 46 MB in the Trash, as the volume does.
// The emulator put back, and the small archive put back by hand as a file manager does,
// leave the Trash figure; emptying the Trash frees the other archive once, in the clean
// that empties it.
TEST_F(CleanFigures, AgreeWithTheVolumeThroughPutBackAndEmptying) {
    test::writeFile(home / ".android/avd/Pixel.avd/disk.img", std::string(40 * MB, 'a'));
    test::writeFile(home / "Library/Developer/Xcode/Archives/2026-12-01/App.xcarchive/App",
                    std::string(4 * MB, 'x'));
    test::writeFile(home / "Library/Developer/Xcode/Archives/2026-11-01/App.xcarchive/App",
                    std::string(2 * MB, 'y'));
    test::writeFile(home / "Developer/app/package.json", "{}");
    test::writeFile(home / "Developer/app/node_modules/dep.bin", std::string(10 * MB, 'n'));
    ScanReport report = scan();
    const auto number = [&report, this](const char* relative) {
        const std::string found = test::itemNumber(report, home / relative);
        EXPECT_FALSE(found.empty()) << relative;
        return found;
    };
    const std::vector<std::string> chosen{number(".android/avd/Pixel.avd"),
                                          number("Library/Developer/Xcode/Archives/2026-12-01"),
                                          number("Library/Developer/Xcode/Archives/2026-11-01"),
                                          number("Developer/app/node_modules")};

    // The plan, before anything is done.
    std::vector<std::string> planning{"clean"};
    planning.insert(planning.end(), chosen.begin(), chosen.end());
    const auto plannedText = sorvane(planning);
    planning.push_back("--json");
    const json plan = json::parse(sorvane(planning).out);
    const std::int64_t planFrees = plan["freedBytes"];
    const std::int64_t planTrashes = plan["trashedBytes"];
    EXPECT_NEAR(planFrees, 10 * MB, slack);
    EXPECT_NEAR(planTrashes, 46 * MB, slack);
    EXPECT_NE(plannedText.out.find("Removing them frees " +
                                   freesText(planFrees, planTrashes, SmallestUnit::byte) + ".\n"),
              std::string::npos)
        << plannedText.out;
    EXPECT_NE(plannedText.out.find(" more once the Trash is emptied."), std::string::npos);

    const Cleaned first = clean(chosen);
    EXPECT_NEAR(first.measured, 10 * MB, slack);
    EXPECT_NEAR(first.itemsFreed, first.measured, slack);
    EXPECT_EQ(first.itemsFreed, planFrees);
    EXPECT_EQ(first.itemsTrashed, planTrashes);
    EXPECT_NEAR(first.summary["freedBytes"].get<std::int64_t>(), first.measured, slack);
    EXPECT_EQ(first.summary["trashedBytes"], planTrashes);

    json listed = history();
    EXPECT_EQ(listed["freedBytes"], first.itemsFreed);
    EXPECT_EQ(listed["trashedBytes"], planTrashes);
    ASSERT_EQ(listed["cleans"].size(), 1u);
    EXPECT_EQ(listed["cleans"][0]["trashedBytes"], planTrashes);
    auto summaryLine = [this] {
        const auto text = sorvane({"history"}).out;
        return text.substr(0, text.find('\n'));
    };
    EXPECT_TRUE(summaryLine().starts_with(
        "Freed " + formatBytes(first.itemsFreed, SmallestUnit::byte) + " in 1 clean since "))
        << summaryLine();
    EXPECT_TRUE(summaryLine().ends_with(" \u00B7 " + formatBytes(planTrashes, SmallestUnit::byte) +
                                        " in the Trash still."))
        << summaryLine();

    // The emulator goes back: it leaves the Trash figure and frees nothing. So does the
    // small archive, moved back by hand with no line in the history.
    std::string avdID;
    std::int64_t avdBytes = 0, byHand = 0;
    for (const json& item : listed["cleans"][0]["items"]) {
        if (item["title"] == "Pixel.avd") {
            avdID = item["id"];
            avdBytes = item["trashedBytes"];
        }
        if (item["title"] == "2026-11-01")
            byHand = item["trashedBytes"];
    }
    ASSERT_GT(byHand, 0) << listed.dump(2);
    const auto trash = home / ".local/share/Trash";
    std::filesystem::rename(trash / "files/2026-11-01",
                            home / "Library/Developer/Xcode/Archives/2026-11-01");
    std::filesystem::remove(trash / "info/2026-11-01.trashinfo");
    ASSERT_FALSE(avdID.empty()) << listed.dump(2);
    std::int64_t before = freeBytes();
    const auto restored = sorvane({"restore", avdID});
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_NEAR(freeBytes() - before, 0, slack);
    listed = history();
    EXPECT_EQ(listed["freedBytes"], first.itemsFreed);
    EXPECT_EQ(listed["trashedBytes"], planTrashes - avdBytes - byHand);
    for (const json& item : listed["cleans"][0]["items"])
        EXPECT_EQ(item.value("putBack", false),
                  item["title"] == "Pixel.avd" || item["title"] == "2026-11-01")
            << item.dump();
    EXPECT_NE(sorvane({"history"}).out.find("Pixel.avd: put back\n"), std::string::npos);

    // Emptying the Trash frees the archive, counted once: by the clean that empties it.
    report = scan();
    const Cleaned emptying = clean({number(".local/share/Trash")});
    EXPECT_NEAR(emptying.measured, 4 * MB, slack);
    EXPECT_NEAR(emptying.itemsFreed, emptying.measured, slack);
    EXPECT_EQ(emptying.itemsTrashed, 0);
    listed = history();
    EXPECT_EQ(listed["trashedBytes"], 0);
    EXPECT_NEAR(listed["freedBytes"].get<std::int64_t>(), first.measured + emptying.measured,
                2 * slack);
    EXPECT_TRUE(summaryLine().starts_with(
        "Freed " + formatBytes(first.itemsFreed + emptying.itemsFreed, SmallestUnit::byte) +
        " in 2 cleans since "))
        << summaryLine();
    EXPECT_TRUE(summaryLine().ends_with(
        "since " +
        localDay(std::chrono::system_clock::now(), std::chrono::system_clock::now(), false) + "."))
        << "nothing in the Trash still: " << summaryLine();
}
