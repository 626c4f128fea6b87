// The app's figures of a clean against the volume's own free space: the live figure, the
// done view's, the History page's, and the Trash finding as items leave the Trash by Put
// Back, by the command line's restore and by emptying it.

#include "AppTestSupport.h"

#include "scan/ScratchVolume.h"

#include <nlohmann/json.hpp>

#include <sys/statvfs.h>

using namespace sorvane;
using test::MiB;

namespace {

// Metadata a clean writes (the history, the Trash's info files, folders).
constexpr double slack = 8 * 4096;

class TrashFigures : public ::testing::Test {
protected:
    void SetUp() override {
        test::ScratchVolume::isolateMounts();
        std::string whyNot;
        volume =
            test::ScratchVolume::make(test::ScratchVolume::Kind::ext4, place.dir.path(), whyNot);
        if (!volume)
            GTEST_SKIP() << "no ext4 volume: " << whyNot;
        home = *volume / "home";
        std::filesystem::create_directories(home);
    }
    void TearDown() override { model.reset(); }

    void start() {
        auto options = place.options();
        options.home = home.string();
        // Where the command line keeps its report and history, so both share them.
        options.scanFile = home / ".local/share/varnel/last-scan.json";
        model = std::make_unique<CleanerModel>(options);
        testers = std::make_unique<test::ModelTesters>(*model);
        test::scanAndWait(*model);
    }

    std::int64_t freeBytes() const {
        volume->sync();
        struct statvfs fs {};
        EXPECT_EQ(::statvfs(volume->path().c_str(), &fs), 0);
        return static_cast<std::int64_t>(fs.f_bfree) * static_cast<std::int64_t>(fs.f_frsize);
    }

    // Cleans what is selected and waits for the scan that follows; gives the change of
    // the volume's free space.
    std::int64_t cleanSelection() {
        const int scans = model->scanSession()->completedScans();
        model->cleanSession()->beginReview();
        const std::int64_t before = freeBytes();
        model->cleanSession()->start();
        EXPECT_TRUE(
            test::waitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; }));
        const std::int64_t measured = freeBytes() - before;
        EXPECT_TRUE(test::waitFor([&] {
            return model->scanSession()->completedScans() > scans &&
                   !model->scanSession()->isScanning();
        }));
        return measured;
    }

    const Finding* trashFinding() const {
        for (const Finding* f : model->allFindings())
            if (f->categoryID == "trash")
                return f;
        return nullptr;
    }
    double listedBytes() const {
        return model->listsFor(QString())->property("totalBytes").toDouble();
    }

    std::string itemKey(const std::string& title) const {
        HistoryListModel* cleans = model->history()->cleanModel();
        for (int row = 0; row < cleans->rowCount(); ++row) {
            auto* items = qvariant_cast<HistoryItemListModel*>(
                cleans->index(row).data(HistoryListModel::ItemsRole));
            for (int i = 0; items && i < items->rowCount(); ++i)
                if (items->index(i)
                        .data(HistoryItemListModel::TitleRole)
                        .toString()
                        .toStdString() == title)
                    return items->index(i)
                        .data(HistoryItemListModel::KeyRole)
                        .toString()
                        .toStdString();
        }
        ADD_FAILURE() << "no item " << title;
        return {};
    }

    test::ModelPlace place;
    std::unique_ptr<test::ScratchVolume> volume;
    std::filesystem::path home;
    std::unique_ptr<CleanerModel> model;
    std::unique_ptr<test::ModelTesters> testers;
};

} // namespace

// A 40 MiB emulator and two 11 MiB archives go to the Trash, 12 MiB of dependencies are
// removed. Every figure of the app says what the volume says: 12 MiB freed, 62 MiB in the
// Trash. One archive put back here, the other by the command line: the Trash finding and
// the totals follow at once. Emptying the Trash frees the emulator, once.
TEST_F(TrashFigures, FollowTheVolumeThroughPutBackRestoreAndEmptying) {
    const auto avd = home / ".android/avd/Pixel.avd";
    const auto january = home / "Library/Developer/Xcode/Archives/2026-01-05";
    const auto february = home / "Library/Developer/Xcode/Archives/2026-02-05";
    const auto modules = home / "Developer/app/node_modules";
    test::makeAllocatedFile(avd / "disk.img", 40 * MiB);
    test::makeAllocatedFile(january / "App.xcarchive/App", 11 * MiB);
    test::makeAllocatedFile(february / "App.xcarchive/App", 11 * MiB);
    test::writeFile(home / "Developer/app/package.json", "{}");
    test::makeAllocatedFile(modules / "dep.bin", 12 * MiB);
    start();
    std::int64_t toTrash = 0;
    for (const auto& path : {avd, january, february, modules}) {
        const Finding* f = test::findingAt(*model, path);
        ASSERT_TRUE(f);
        model->selection()->toggle(*f);
        if (path != modules)
            toTrash += f->exclusiveBytes;
    }
    const std::int64_t removed = test::findingAt(*model, modules)->exclusiveBytes;
    CleanSession* session = model->cleanSession();

    const std::int64_t measured = cleanSelection();
    EXPECT_NEAR(double(measured), double(removed), slack);
    ASSERT_TRUE(session->result());
    EXPECT_NEAR(double(session->result()->freedBytes), double(measured), slack);
    EXPECT_EQ(session->property("trashedBytes").toDouble(), double(toTrash));
    EXPECT_EQ(session->liveFreedBytes(), removed) << "what went to the Trash is not freed yet";

    HistorySession* history = model->history();
    history->follow();
    ASSERT_TRUE(test::waitFor([&] { return history->cleanCount() == 1; }));
    EXPECT_EQ(history->freedBytes(), removed);
    EXPECT_EQ(history->trashedBytes(), toTrash);
    EXPECT_EQ(history->cleanModel()->index(0).data(HistoryListModel::TrashedBytesRole).toDouble(),
              double(toTrash));
    EXPECT_TRUE(test::text(history->summary()).ends_with(" in the Trash still"))
        << test::text(history->summary());

    // The scan after the clean lists the Trash with all three in it.
    const Finding* trash = trashFinding();
    ASSERT_TRUE(trash);
    EXPECT_NEAR(double(trash->exclusiveBytes), double(toTrash), slack);

    // Put Back: the Trash finding and the totals follow without a scan.
    const int scans = model->scanSession()->completedScans();
    const double listed = listedBytes();
    const double trashBefore = double(trash->exclusiveBytes);
    QSignalSpy finished(history, &HistorySession::putBackFinished);
    history->putBack(QString::fromStdString(itemKey("2026-01-05")));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(finished.at(0).at(1).toString(), QString());
    ASSERT_TRUE(test::waitFor([&] {
        const Finding* now = trashFinding();
        return now && double(now->exclusiveBytes) < trashBefore - 10 * MiB;
    })) << "the Trash finding did not follow the put back";
    EXPECT_NEAR(double(trashFinding()->exclusiveBytes), trashBefore - 11 * MiB, slack);
    EXPECT_NEAR(listedBytes(), listed - 11 * MiB, slack);
    EXPECT_EQ(model->scanSession()->completedScans(), scans) << "no scan";
    ASSERT_TRUE(test::waitFor([&] { return history->trashedBytes() < toTrash; }));
    const std::int64_t januaryBytes = toTrash - history->trashedBytes();
    EXPECT_NEAR(double(januaryBytes), 11.0 * MiB, slack);

    // The command line's restore: the same, seen in the Trash.
    const nlohmann::json listedHistory =
        nlohmann::json::parse(test::runProcess({test::sorvaneExecutable(), "history", "--json"},
                                               {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}})
                                  .out);
    std::string id;
    for (const nlohmann::json& item : listedHistory["cleans"][0]["items"])
        if (item["title"] == "2026-02-05")
            id = item["id"];
    ASSERT_FALSE(id.empty());
    const auto restored = test::runProcess({test::sorvaneExecutable(), "restore", id},
                                           {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    ASSERT_TRUE(test::waitFor([&] {
        const Finding* now = trashFinding();
        return now && double(now->exclusiveBytes) < trashBefore - 21 * MiB;
    })) << "the Trash finding did not follow the command line";
    EXPECT_NEAR(double(trashFinding()->exclusiveBytes), trashBefore - 22 * MiB, slack);
    EXPECT_EQ(model->scanSession()->completedScans(), scans) << "no scan";
    ASSERT_TRUE(test::waitFor([&] { return history->trashedBytes() < toTrash - januaryBytes; }));
    const std::int64_t emulator = history->trashedBytes();
    EXPECT_NEAR(double(emulator), 40.0 * MiB, slack);

    // Emptying the Trash frees the emulator, counted once.
    model->selection()->clear();
    model->selection()->toggle(*trashFinding());
    const std::int64_t emptied = cleanSelection();
    EXPECT_NEAR(double(emptied), double(emulator), 2 * slack);
    EXPECT_NEAR(double(session->result()->freedBytes), double(emptied), slack);
    EXPECT_EQ(session->property("trashedBytes").toDouble(), 0.0);
    ASSERT_TRUE(test::waitFor([&] { return history->cleanCount() == 2; }))
        << "two cleans, however close together";
    ASSERT_TRUE(test::waitFor([&] { return history->trashedBytes() == 0; }));
    EXPECT_NEAR(double(history->freedBytes()), double(measured + emptied), 2 * slack);
    EXPECT_FALSE(trashFinding()) << "an empty Trash is not listed";
}
