// The clean flow of the app model: review, the real cleaner on a background thread, live
// figures, stopping, the result and the rescan after it.

#include "AppTestSupport.h"

#include "clean/CleanHistory.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using namespace sorvane;
using test::MiB;

namespace {

// Shared setup of the tests below. A test fills place.home with files, calls start() to build the
// model and scan that home, selects findings, and then drives the clean session through review,
// clean and result. The model keeps a scan function that points back at this fixture, and
// recordLiveBytes() connects its signals to the vectors at the end, so the model has to go before
// they do.
class CleanFlow : public ::testing::Test {
protected:
    test::ModelPlace place;
    // Counts scans as they begin: 1 after start(), 2 once the rescan after a clean has begun. It
    // is atomic so that the scan function can count on whichever thread runs it while a test polls
    // the value.
    std::atomic<int> scans = 0;
    std::unique_ptr<CleanerModel> model;

    // Destroys the model while the whole fixture is still alive. Members are destroyed in reverse
    // order of declaration, so without this the two vectors below would go before the model whose
    // signals write to them. Where a test has already reset the model, this does nothing.
    void TearDown() override { model.reset(); }

    // The real scanner, counted.
    void start() {
        auto options = place.options();
        // Wraps the real scanner instead of replacing it, so the findings come from the files on
        // disk. The lambda captures the fixture, which must therefore outlive the model.
        options.scanFunction = [this](const ScanOptions& scanOptions, ToolRunning& runner,
                                      const Scanner::Progress& progress, std::stop_token stop) {
            // Counted before the scan runs, so scans == 2 alone does not mean that the second
            // report is there. That is why the waits also ask for isScanning() to be false.
            ++scans;
            return Scanner(scanOptions, runner).scan(progress, std::move(stop));
        };
        model = std::make_unique<CleanerModel>(options);
        test::scanAndWait(*model);
    }

    // Builds the key that a finding's id() gives: the category, a bar, then the path, as in
    // "npm-cache|<home>/.npm/_cacache". It has to match exactly, since status() is asked with it
    // and a wait on a key that matches no item would run until its timeout.
    std::string id(const std::string& categoryID, const std::filesystem::path& path) {
        return categoryID + "|" + path.string();
    }

    // Keeps the order of the session's items, which is the order they are cleaned in, so comparing
    // the result checks the order as well as the choice.
    std::vector<std::string> cleanItemPaths() {
        std::vector<std::string> paths;
        for (const Finding& f : model->cleanSession()->items())
            paths.push_back(f.path);
        return paths;
    }

    // One status for each item, in item order. An item the session holds no status for reads as
    // pending, so this cannot tell a missing entry from one set to pending.
    std::vector<ItemStatus> statuses() {
        std::vector<ItemStatus> list;
        for (const Finding& f : model->cleanSession()->items())
            list.push_back(model->cleanSession()->status(f.id()).value_or(ItemStatus::pending));
        return list;
    }

    // start() returns while the clean is still running; the wait then lets queued calls run, which
    // is how progress reaches the session. It ends at the done phase, not after the rescan that
    // may follow, so a test that needs the fresh report waits for that separately.
    void cleanAndWait() {
        model->cleanSession()->start();
        ASSERT_TRUE(
            test::waitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; }));
    }

    // Records every value `liveFreedBytes` takes from now on, and the pair of live
    // figures each time the cleaned count changes.
    void recordLiveBytes() {
        // Starts from empty records, so changes made before this call do not count. Call it once
        // per model: a second call would connect again and record each change twice.
        liveBytes_.clear();
        liveFigures_.clear();
        // The model is the context object of both connections, so they end when it is destroyed.
        QObject::connect(model->cleanSession(), &CleanSession::liveFreedBytesChanged, model.get(),
                         [this] { liveBytes_.push_back(model->cleanSession()->liveFreedBytes()); });
        QObject::connect(model->cleanSession(), &CleanSession::liveFreedCleanedCountChanged,
                         model.get(), [this] {
                             // Reads the bytes at the moment the count changes, which checks the
                             // order of the two updates. If the count were announced before the
                             // bytes were added, the first pair would be {1, 0} instead of {1,
                             // size of the first item}.
                             liveFigures_.emplace_back(
                                 model->cleanSession()->liveFreedCleanedCount(),
                                 model->cleanSession()->liveFreedBytes());
                         });
    }
    std::vector<std::int64_t> liveBytes_;
    std::vector<std::pair<int, std::int64_t>> liveFigures_;
};

} // namespace

// Takes one session through its phases without running the cleaner: nothing selected, confirm,
// statuses set by hand in the cleaner's place, closed, and last a review refused because a scan is
// running.
TEST_F(CleanFlow, ReviewCopiesTheSelectionInReportOrderOnlyWhenIdle) {
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData";
    // The sizes put the unselected cache folder, 12 MiB, between the two selected ones of 13 and
    // 11 MiB, so the review has to leave out an item from the middle of the size order.
    test::makeAllocatedFile(derived / "App1/x", 13 * MiB);
    test::makeAllocatedFile(place.home / "Library/Caches/com.example.one/x", 12 * MiB);
    test::makeAllocatedFile(derived / "App2/x", 11 * MiB);
    start();
    test::ModelTesters testers(*model);
    QSignalSpy phase(model->cleanSession(), &CleanSession::phaseChanged);

    model->cleanSession()->beginReview();
    EXPECT_EQ(model->cleanSession()->phase(), std::nullopt) << "nothing is selected";
    EXPECT_EQ(phase.count(), 0);

    // The smaller folder is selected first. The review must still list App1 before App2, which
    // shows that the order comes from the report and not from the order of the clicks.
    model->selection()->toggle(*test::findingAt(*model, derived / "App2"));
    model->selection()->toggle(*test::findingAt(*model, derived / "App1"));
    model->cleanSession()->beginReview();
    EXPECT_EQ(model->cleanSession()->phase(), CleanPhase::confirm);
    EXPECT_EQ(model->cleanSession()->property("phase").toString(), "confirm");
    EXPECT_EQ(cleanItemPaths(),
              (std::vector<std::string>{(derived / "App1").string(), (derived / "App2").string()}));
    EXPECT_EQ(statuses(), std::vector<ItemStatus>(2, ItemStatus::pending));
    EXPECT_EQ(model->cleanSession()->itemModel()->rowCount(), 2);
    EXPECT_EQ(
        model->cleanSession()->itemModel()->index(0).data(FindingListModel::StatusRole).toString(),
        "pending");
    EXPECT_EQ(model->selection()->count(), 2) << "the selection stays";
    EXPECT_FALSE(model->cleanSession()->hasResult());
    EXPECT_EQ(model->cleanSession()->plannedBytes(), model->selection()->bytes());

    // finishedCount counts finished items, not running ones; equal assignments are silent.
    QSignalSpy statusChanges(model->cleanSession(), &CleanSession::itemStatusChanged);
    model->cleanSession()->setItemStatus(model->cleanSession()->items()[0].id(),
                                         ItemStatus::running);
    model->cleanSession()->setItemStatus(model->cleanSession()->items()[0].id(),
                                         ItemStatus::running);
    model->cleanSession()->setPhase(CleanPhase::confirm);
    model->cleanSession()->setItems(model->cleanSession()->items());
    // Two equal calls give one change. The phase count also stays at the 1 that beginReview()
    // caused, so setting the same phase and the same items again announced no new phase.
    EXPECT_EQ(statusChanges.count(), 1);
    EXPECT_EQ(phase.count(), 1);
    EXPECT_EQ(
        model->cleanSession()->itemModel()->index(0).data(FindingListModel::StatusRole).toString(),
        "running");
    EXPECT_EQ(model->cleanSession()->finishedCount(), 0);
    EXPECT_EQ(model->cleanSession()->runningId().toStdString(),
              model->cleanSession()->items()[0].id());
    model->cleanSession()->setItemStatus(model->cleanSession()->items()[0].id(),
                                         ItemStatus::skipped);
    EXPECT_EQ(model->cleanSession()->runningId(), "") << "nothing runs once it has finished";
    model->cleanSession()->setItemStatus(model->cleanSession()->items()[1].id(),
                                         ItemStatus::cleaned);
    // A skipped item is finished too, so the count is 2, while the live figures take in the
    // cleaned item alone: a count of 1 and the bytes of items()[1].
    EXPECT_EQ(model->cleanSession()->finishedCount(), 2);
    EXPECT_EQ(model->cleanSession()->liveFreedCleanedCount(), 1);
    EXPECT_EQ(model->cleanSession()->liveFreedBytes(),
              model->cleanSession()->items()[1].exclusiveBytes);

    // Closing the sheet ends the flow without removing anything.
    model->cleanSession()->close();
    EXPECT_EQ(model->cleanSession()->phase(), std::nullopt);
    EXPECT_TRUE(model->cleanSession()->items().empty());
    EXPECT_TRUE(model->cleanSession()->itemStatus().empty());
    EXPECT_EQ(model->cleanSession()->liveFreedBytes(), 0);
    EXPECT_TRUE(std::filesystem::exists(derived / "App1/x"));

    // A scan running: no review. The old report stays visible, so something can be selected.
    model->scanSession()->scan();
    model->selection()->toggle(*test::findingAt(*model, derived / "App1"));
    model->cleanSession()->beginReview();
    EXPECT_EQ(model->cleanSession()->phase(), std::nullopt);
    ASSERT_TRUE(test::waitFor([&] { return !model->scanSession()->isScanning(); }));
}

// What is removed outright goes first, the tools after it: the failing tool comes last.
TEST_F(CleanFlow, ThreeItemsWhereTheToolFails) {
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData/App1";
    const auto modules = place.home / "go/pkg/mod";
    const auto caches = place.home / "Library/Caches/com.example.one";
    // By size the order would be 13, 12, 11 MiB, with the go cache second. The review is expected
    // to put it third, because a tool cleans it and the two folders are removed directly.
    test::makeAllocatedFile(derived / "x", 13 * MiB);
    test::makeAllocatedFile(modules / "x", 12 * MiB);
    test::makeAllocatedFile(caches / "x", 11 * MiB);
    test::writeExecutable(place.bin / "go", "echo 'go: modcache is locked' >&2\nexit 1\n");
    start();
    test::ModelTesters testers(*model);
    model->selection()->select(model->allFindings());
    // The items were just written: a threshold hides them, and they are cleaned anyway.
    model->preferences()->setUnusedDays(90);
    ASSERT_EQ(model->listsFor("")->matchingCount(), 0);
    model->cleanSession()->beginReview();
    ASSERT_EQ(cleanItemPaths(),
              (std::vector<std::string>{derived.string(), caches.string(), modules.string()}));
    // Sizes and title are noted before the clean starts, so the expected live figures rest on what
    // the review showed: first, then first + second, with nothing added for the tool's item.
    const std::int64_t first = model->cleanSession()->items()[0].exclusiveBytes;
    const std::int64_t second = model->cleanSession()->items()[1].exclusiveBytes;
    const std::string toolItem = model->cleanSession()->items()[2].title;
    recordLiveBytes();
    QSignalSpy cleaning(model->cleanSession(), &CleanSession::isCleaningChanged);

    model->cleanSession()->start();
    EXPECT_TRUE(model->cleanSession()->isCleaning());
    EXPECT_EQ(model->cleanSession()->phase(), CleanPhase::cleaning);
    ASSERT_TRUE(test::waitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; }));

    EXPECT_EQ(statuses(), (std::vector<ItemStatus>{ItemStatus::cleaned, ItemStatus::cleaned,
                                                   ItemStatus::skipped}));
    EXPECT_EQ(liveBytes_, (std::vector<std::int64_t>{first, first + second}))
        << "the live figure grows after the first and the second item only";
    EXPECT_EQ(liveFigures_,
              (std::vector<std::pair<int, std::int64_t>>{{1, first}, {2, first + second}}));
    EXPECT_EQ(model->cleanSession()->finishedCount(), 3);
    // On when the clean starts and off when it ends; the items in between must not toggle it.
    EXPECT_EQ(cleaning.count(), 2);
    EXPECT_EQ(test::text(model->cleanSession()->message()), "Cleaning " + toolItem);
    ASSERT_TRUE(model->cleanSession()->result());
    const CleanResult& result = *model->cleanSession()->result();
    EXPECT_FALSE(result.wasStopped);
    ASSERT_EQ(result.outcomes.size(), 3u);
    EXPECT_EQ(result.cleanedOutcomes().size(), 2u);
    ASSERT_EQ(result.skippedOutcomes().size(), 1u);
    EXPECT_EQ(result.skippedOutcomes()[0].finding.path, modules.string());
    EXPECT_EQ(result.deletedFindings().size(), 2u);
    EXPECT_TRUE(result.trashedFindings().empty());
    EXPECT_GT(result.freeBefore, 0);
    // The freed figure is the change in free space, held at zero or above. Other programs may use
    // up more than the clean frees: with 100 before and 90 after, it is 0 and not -10.
    EXPECT_EQ(result.freedBytes, std::max<std::int64_t>(0, result.freeAfter - result.freeBefore));
    EXPECT_EQ(model->cleanSession()->skippedOutcomeModel()->rowCount(), 1);
    EXPECT_EQ(model->cleanSession()->outcomeModel()->rowCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(derived));
    EXPECT_TRUE(std::filesystem::exists(modules / "x"));
    EXPECT_FALSE(std::filesystem::exists(caches));
    // The history lies beside the scan file. It gets an entry for each item in cleaning order, the
    // skipped one included, with "app" as the program that cleaned.
    const CleanHistory::Contents history =
        CleanHistory::read(CleanHistory::fileBeside(model->scanSession()->scanFile()));
    std::vector<std::string> lines;
    for (const HistoryEntry& e : history.entries)
        lines.push_back(e.program + " " + e.outcome + " " + e.path);
    EXPECT_EQ(lines, (std::vector<std::string>{"app cleaned " + derived.string(),
                                               "app cleaned " + caches.string(),
                                               "app skipped " + modules.string()}));

    // A fresh report follows, without the removed items.
    ASSERT_TRUE(test::waitFor([&] { return scans == 2 && !model->scanSession()->isScanning(); }));
    // Of the three findings, the go cache is the one left, since its tool failed. The review
    // opened further down therefore has a single pending item.
    EXPECT_EQ(model->scanSession()->findingCount(), 1);
    EXPECT_FALSE(model->cleanSession()->hasTask());
    EXPECT_EQ(model->cleanSession()->phase(), CleanPhase::done)
        << "the done view stays during the rescan";

    // Closed and opened again: pending statuses and no result.
    model->cleanSession()->close();
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    EXPECT_EQ(statuses(), std::vector<ItemStatus>{ItemStatus::pending});
    EXPECT_FALSE(model->cleanSession()->hasResult());
    EXPECT_EQ(model->cleanSession()->liveFreedBytes(), 0);
    EXPECT_EQ(model->cleanSession()->liveFreedCleanedCount(), 0);
}

TEST_F(CleanFlow, RiskGroupsListCarefulFirstAndLeaveOutEmptyOnes) {
    const auto archive = place.home / "Library/Developer/Xcode/Archives/2025-01-05";
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData";
    // The two safe folders hold 26 MiB together and the archive 13 MiB, yet the careful row must
    // come first. So neither the bytes nor the number of items can be what orders the rows.
    test::makeAllocatedFile(derived / "App1/x", 14 * MiB);
    test::makeAllocatedFile(archive / "App.xcarchive/x", 13 * MiB);
    test::makeAllocatedFile(derived / "App2/x", 12 * MiB);
    start();
    // Reads the rows through the model's roles, as a view would. The byte counts arrive as
    // doubles, which hold whole numbers of this size exactly, so comparing them with == is sound.
    const auto groups = [&] {
        std::vector<std::tuple<std::string, int, double>> list;
        const RiskGroupListModel* rows = model->cleanSession()->riskGroupModel();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row);
            list.emplace_back(index.data(RiskGroupListModel::RiskRole).toString().toStdString(),
                              index.data(RiskGroupListModel::CountRole).toInt(),
                              index.data(RiskGroupListModel::BytesRole).toDouble());
        }
        return list;
    };
    EXPECT_TRUE(groups().empty()) << "no clean items";

    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    ASSERT_EQ(model->cleanSession()->items().size(), 3u);
    const Finding* a1 = test::findingAt(*model, derived / "App1");
    const Finding* a2 = test::findingAt(*model, derived / "App2");
    const Finding* ar = test::findingAt(*model, archive);
    // findingAt() gives null when no finding has the path, so the pointers are checked before the
    // expected rows read from them.
    ASSERT_TRUE(a1 && a2 && ar);
    EXPECT_EQ(groups(), (std::vector<std::tuple<std::string, int, double>>{
                            {"careful", 1, double(ar->exclusiveBytes)},
                            {"safe", 2, double(a1->exclusiveBytes + a2->exclusiveBytes)}}));
}

// A folder removed outright, then four tools; the stop comes while the first tool runs.
TEST_F(CleanFlow, StopDuringTheSecondOfFiveItems) {
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData";
    const auto npm = place.home / ".npm/_cacache";
    const auto yarn = place.home / "Library/Caches/Yarn";
    const auto go = place.home / "go/pkg/mod";
    const auto bun = place.home / ".bun/install/cache";
    // The sizes fall from 15 to 11 MiB to fix the cleaning order: the folder that is removed
    // directly, then the tools' items from largest to smallest, npm, yarn, go, bun.
    test::makeAllocatedFile(derived / "App1/x", 15 * MiB);
    test::makeAllocatedFile(npm / "index/x", 14 * MiB);
    test::makeAllocatedFile(yarn / "x", 13 * MiB);
    test::makeAllocatedFile(go / "x", 12 * MiB);
    test::makeAllocatedFile(bun / "x", 11 * MiB);
    const auto started = place.dir / "npm-started";
    // Touching the file tells the test that the tool is really running. With exec, sleep takes the
    // place of the shell, so there is one process to stop and no child left behind. If the stop
    // did not reach it, it would end by itself after 30 seconds with status 0.
    test::writeExecutable(place.bin / "npm", "touch '" + started.string() + "'\nexec sleep 30\n");
    start();
    test::ModelTesters testers(*model);
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    ASSERT_EQ(model->cleanSession()->items().size(), 5u);
    ASSERT_EQ(model->cleanSession()->items()[1].path, npm.string());
    QSignalSpy stopping(model->cleanSession(), &CleanSession::isStoppingChanged);

    // A stop with no clean running must leave nothing behind. If it were remembered, the clean
    // started next would be cancelled before its first item.
    model->cleanSession()->stop();
    EXPECT_FALSE(model->cleanSession()->isStopping()) << "nothing runs yet";
    model->cleanSession()->start();
    const std::string npmID = id("npm-cache", npm);
    ASSERT_TRUE(test::waitFor([&] {
        // Both conditions are needed. The status can turn to running before the script has got as
        // far as touching its file, and the file alone does not show that the session has heard of
        // the running item.
        return model->cleanSession()->status(npmID) == ItemStatus::running &&
               std::filesystem::exists(started);
    }));
    EXPECT_EQ(model->cleanSession()->finishedCount(), 1);

    // While the clean runs, neither a review nor a second clean starts.
    const auto items = model->cleanSession()->items();
    model->cleanSession()->beginReview();
    model->cleanSession()->start();
    EXPECT_EQ(model->cleanSession()->phase(), CleanPhase::cleaning);
    EXPECT_EQ(model->cleanSession()->items(), items);

    model->cleanSession()->stop();
    // The repeated stop must change nothing; the signal count at the end of the test would show
    // it.
    model->cleanSession()->stop();
    EXPECT_TRUE(model->cleanSession()->isStopping());
    ASSERT_TRUE(test::waitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; }));

    ASSERT_TRUE(model->cleanSession()->result());
    const CleanResult& result = *model->cleanSession()->result();
    EXPECT_TRUE(result.wasStopped);
    EXPECT_TRUE(model->cleanSession()->wasStopped());
    EXPECT_EQ(statuses(), (std::vector<ItemStatus>{ItemStatus::cleaned, ItemStatus::skipped,
                                                   ItemStatus::skipped, ItemStatus::skipped,
                                                   ItemStatus::skipped}));
    ASSERT_EQ(result.outcomes.size(), 5u);
    // The items the clean never reached get an outcome as well, with the same message as the tool
    // that was interrupted, so the result still accounts for all five.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(result.outcomes[i].message, "cancelled") << i;
    EXPECT_FALSE(std::filesystem::exists(derived / "App1"));
    for (const auto& left : {npm / "index/x", yarn / "x", go / "x", bun / "x"})
        EXPECT_TRUE(std::filesystem::exists(left)) << left;
    EXPECT_EQ(model->cleanSession()->liveFreedBytes(), result.outcomes[0].finding.exclusiveBytes);

    // A stopped clean is followed by a scan too.
    ASSERT_TRUE(test::waitFor([&] { return scans == 2 && !model->scanSession()->isScanning(); }));
    EXPECT_EQ(model->scanSession()->findingCount(), 4);
    EXPECT_FALSE(model->cleanSession()->isStopping());
    // One change when the first effective stop() came and one when the clean was over. The stop
    // before the start and the repeated one added none.
    EXPECT_EQ(stopping.count(), 2);
}

TEST_F(CleanFlow, HardLinkedStorageCountsOnceInTheSelectionAndTheLiveFigure) {
    const auto a = place.home / "Developer/a";
    const auto b = place.home / "Developer/b";
    test::writeFile(a / "package.json", "{}");
    test::writeFile(b / "package.json", "{}");
    test::makeAllocatedFile(a / "node_modules/pkg/blob", 12 * MiB);
    std::filesystem::create_directories(b / "node_modules/pkg");
    // Gives the 12 MiB blob a second name. Its storage is freed only when both names are gone, so
    // removing one project's folder frees next to nothing and removing both frees 12 MiB, not 24.
    std::filesystem::create_hard_link(a / "node_modules/pkg/blob", b / "node_modules/pkg/blob");
    start();
    const Finding* first = test::findingAt(*model, a / "node_modules");
    const Finding* second = test::findingAt(*model, b / "node_modules");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->sharedFiles);
    ASSERT_EQ(first->sharedFiles->entries.size(), 1u);
    const std::int64_t shared = first->sharedFiles->entries[0].bytes;
    EXPECT_GE(shared, 12 * MiB);
    EXPECT_LT(first->exclusiveBytes, MiB) << "the blob belongs to both";

    model->selection()->toggle(*first);
    EXPECT_EQ(model->selection()->bytes(), first->exclusiveBytes)
        << "one copy frees nothing shared";
    model->selection()->toggle(*second);
    EXPECT_EQ(model->selection()->bytes(), first->exclusiveBytes + second->exclusiveBytes + shared)
        << "both copies free the shared bytes once";

    model->cleanSession()->beginReview();
    // The figures checked after the clean come from the session's items, which stay until close().
    // The pointers first and second belong to the report from before the clean, and a rescan
    // brings a new one.
    const auto& items = model->cleanSession()->items();
    ASSERT_EQ(items.size(), 2u);
    recordLiveBytes();
    cleanAndWait();
    const std::int64_t alone = items[0].exclusiveBytes;
    // The shared bytes arrive with the second removal, when the last link goes. Adding them at the
    // first would promise space that is still in use, and adding them at both would count the blob
    // twice.
    EXPECT_EQ(liveFigures_, (std::vector<std::pair<int, std::int64_t>>{
                                {1, alone}, {2, alone + items[1].exclusiveBytes + shared}}))
        << "the second removal frees the shared bytes";
    EXPECT_FALSE(std::filesystem::exists(a / "node_modules"));
    EXPECT_FALSE(std::filesystem::exists(b / "node_modules"));
}

TEST_F(CleanFlow, FreedBytesAreTheMeasuredChangeOfFreeSpace) {
    // The home gets a volume of its own, so that nothing else changes its free space.
    if (::mount("sorvane-test", place.home.c_str(), "tmpfs", 0, "size=128m") != 0)
        GTEST_SKIP() << "the kernel refused to mount a tmpfs here: " << std::strerror(errno);
    // Unmounts when the test's scope ends, also when a failed ASSERT returns early. MNT_DETACH
    // takes the volume out of the folder tree at once, even if something still has a file open on
    // it.
    struct Unmount {
        std::filesystem::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{place.home};
    const auto archive = place.home / "Library/Developer/Xcode/Archives/2025-01-05";
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData/App1";
    test::makeAllocatedFile(archive / "App.xcarchive/x", 12 * MiB);
    test::makeAllocatedFile(derived / "x", 11 * MiB);
    start();

    // Moving to the Trash on the same volume frees nothing.
    model->selection()->toggle(*test::findingAt(*model, archive));
    model->cleanSession()->beginReview();
    cleanAndWait();
    ASSERT_TRUE(model->cleanSession()->result());
    EXPECT_EQ(model->cleanSession()->result()->freedBytes, 0);
    // Not an equality: the folders and records the Trash creates take some space themselves, so
    // free space may drop slightly. The freed figure is held at zero for that case.
    EXPECT_LE(model->cleanSession()->result()->freeAfter,
              model->cleanSession()->result()->freeBefore);
    ASSERT_EQ(model->cleanSession()->result()->trashedFindings().size(), 1u);
    EXPECT_EQ(model->cleanSession()->result()->trashedFindings()[0].path, archive.string());
    EXPECT_EQ(model->cleanSession()->trashedCount(), 1);
    const Finding trashed = model->cleanSession()->result()->trashedFindings()[0];
    EXPECT_EQ(model->cleanSession()->property("trashedBytes").toDouble(),
              double(trashed.exclusiveBytes));
    EXPECT_EQ(model->cleanSession()->property("deletedBytes").toDouble(), 0.0);
    EXPECT_TRUE(model->cleanSession()
                    ->outcomeModel()
                    ->index(0)
                    .data(OutcomeListModel::TrashedRole)
                    .toBool());
    EXPECT_EQ(
        model->cleanSession()->outcomeModel()->index(0).data(OutcomeListModel::ExclusiveBytesRole),
        double(trashed.exclusiveBytes));
    // The Trash lies inside the test's home because main() unsets XDG_DATA_HOME. That also puts it
    // on the same volume as the archive, which the zero above depends on.
    EXPECT_TRUE(std::filesystem::exists(place.home / ".local/share/Trash/files/2025-01-05"));
    ASSERT_TRUE(test::waitFor([&] { return scans == 2 && !model->scanSession()->isScanning(); }));

    // Deleting frees what the item took.
    model->cleanSession()->close();
    const Finding* item = test::findingAt(*model, derived);
    ASSERT_TRUE(item);
    // Copied out now, because the item pointer belongs to the report that the rescan after this
    // clean replaces.
    const std::int64_t size = item->allocatedBytes;
    const std::int64_t exclusive = item->exclusiveBytes;
    model->selection()->toggle(*item);
    model->cleanSession()->beginReview();
    cleanAndWait();
    // Measured free space need not match the scanned size to the byte. The 64 KiB allowed is tiny
    // beside the 11 MiB removed, so a figure that missed the file would still fail.
    EXPECT_NEAR(double(model->cleanSession()->result()->freedBytes), double(size), 64.0 * 1024);
    EXPECT_EQ(model->cleanSession()->result()->deletedFindings().size(), 1u);
    EXPECT_EQ(model->cleanSession()->property("deletedBytes").toDouble(), double(exclusive));
    EXPECT_EQ(model->cleanSession()->property("trashedBytes").toDouble(), 0.0);
    // The third scan: the one in start(), one after the move to the Trash and one after the
    // deletion.
    ASSERT_TRUE(test::waitFor([&] { return scans == 3 && !model->scanSession()->isScanning(); }));
    // Done here and not left to TearDown(), which runs after the test's local objects are gone.
    // The model would then outlive the volume its home is on.
    model.reset();
}

TEST_F(CleanFlow, QuittingDuringACleanStopsTheToolAndLeavesTheRest) {
    const auto npm = place.home / ".npm/_cacache";
    const auto go = place.home / "go/pkg/mod";
    test::makeAllocatedFile(npm / "index/x", 13 * MiB);
    test::makeAllocatedFile(go / "x", 12 * MiB);
    const auto started = place.dir / "npm-started";
    test::writeExecutable(place.bin / "npm", "touch '" + started.string() + "'\nexec sleep 30\n");
    start();
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    model->cleanSession()->start();
    ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(started); }));

    const auto before = std::chrono::steady_clock::now();
    model.reset();
    // The limit is well below the 30 seconds the fake npm sleeps, so destroying the model has to
    // stop the tool; waiting for it to end by itself would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_TRUE(std::filesystem::exists(npm / "index/x"));
    EXPECT_TRUE(std::filesystem::exists(go / "x")) << "never started";
    QCoreApplication::processEvents(); // the gone model's queued calls are dropped
}

// An item of which part stays is neither cleaned nor skipped: its own status, its own
// count, in the list of what was not wholly cleaned, and what went of it in the live figure.
TEST_F(CleanFlow, AnItemCleanedInPartHasItsOwnStatusAndCount) {
    const auto caches = place.home / "Library/Caches/com.example.one";
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData/App1";
    test::makeAllocatedFile(caches / "big", 13 * MiB);
    test::makeAllocatedFile(derived / "x", 11 * MiB);
    const auto pinned = caches / "pinned";
    test::writeFile(pinned, "x");
    test::Immutable immutable(pinned);
    // Setting the flag takes a file system that supports it and the right to do so. Without it the
    // pinned file would be deleted like the rest and the folder would count as cleaned.
    if (!immutable)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    start();
    test::ModelTesters testers(*model);
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    ASSERT_EQ(model->cleanSession()->items().size(), 2u);
    // The folder that can be removed only in part must come first, so that the second item shows
    // the clean going on after it.
    ASSERT_EQ(model->cleanSession()->items()[0].path, caches.string());
    const std::int64_t whole = model->cleanSession()->items()[1].exclusiveBytes;
    cleanAndWait();
    // The flag has done its work once the clean is over, and while it is set the pinned file keeps
    // the temporary folder from being deleted.
    immutable.clear();

    EXPECT_EQ(statuses(), (std::vector<ItemStatus>{ItemStatus::partial, ItemStatus::cleaned}));
    ASSERT_TRUE(model->cleanSession()->result());
    EXPECT_EQ(model->cleanSession()->cleanedCount(), 1);
    EXPECT_EQ(model->cleanSession()->partialCount(), 1);
    EXPECT_EQ(model->cleanSession()->finishedCount(), 2);
    const CleanupOutcome partial = model->cleanSession()->result()->partialOutcomes().at(0);
    EXPECT_GE(partial.freedBytes, 13 * MiB);
    EXPECT_TRUE(model->cleanSession()->result()->skippedOutcomes().empty())
        << "nothing was left wholly alone";
    // Listed with what was not wholly cleaned, saying so.
    ASSERT_EQ(model->cleanSession()->skippedOutcomeModel()->rowCount(), 1);
    const QModelIndex row = model->cleanSession()->skippedOutcomeModel()->index(0);
    EXPECT_TRUE(row.data(OutcomeListModel::PartialRole).toBool());
    EXPECT_EQ(row.data(OutcomeListModel::FreedBytesRole).toDouble(), double(partial.freedBytes));
    EXPECT_TRUE(test::text(row.data(OutcomeListModel::MessageRole).toString())
                    .starts_with("Part of it was removed; "));
    // Bytes and count differ on purpose: the bytes include what went from the partial item, at
    // least 13 MiB, while the count of 1 covers the wholly cleaned item.
    EXPECT_EQ(model->cleanSession()->liveFreedBytes(), whole + partial.freedBytes);
    EXPECT_EQ(model->cleanSession()->liveFreedCleanedCount(), 1);
}

// One clean at a time across the app and the command line: the app does not start while
// another clean holds the lock, and holds it, naming itself, while it cleans.
TEST_F(CleanFlow, OneCleanAtATimeWithTheCommandLine) {
    const auto caches = place.home / "Library/Caches/com.example.one";
    const auto modules = place.home / "go/pkg/mod";
    test::makeAllocatedFile(caches / "x", 11 * MiB);
    test::makeAllocatedFile(modules / "x", 12 * MiB);
    const auto started = place.bin / "started";
    const auto release = place.bin / "release";
    // The fake go reports that it has started, then looks every 20 milliseconds for the release
    // file. The test thus decides how long the clean runs and can try the lock in the meantime.
    test::writeExecutable(place.bin / "go", "touch '" + started.string() + "'\nwhile [ ! -e '" +
                                                release.string() + "' ]; do sleep 0.02; done\n");
    start();
    const std::filesystem::path folder = model->scanSession()->scanFile().parent_path();
    {
        // Plays the command line's clean by taking the lock under its name. The lock lives in this
        // variable and is given up at the end of the block. Holder and app are the same process
        // here, so the lock has to keep out a second clean within one process too, and the message
        // names the test's own process ID.
        auto held = CleanLock::tryAcquire(folder, "sorvane");
        ASSERT_TRUE(std::holds_alternative<CleanLock>(held));
        model->selection()->select(model->allFindings());
        model->cleanSession()->beginReview();
        cleanAndWait();
        EXPECT_EQ(statuses(), (std::vector<ItemStatus>{ItemStatus::skipped, ItemStatus::skipped}));
        ASSERT_TRUE(model->cleanSession()->result());
        for (const CleanupOutcome& outcome : model->cleanSession()->result()->outcomes)
            EXPECT_EQ(outcome.message, "Another clean is running (sorvane, process " +
                                           std::to_string(::getpid()) +
                                           "). Wait for it to finish, then clean again. Nothing "
                                           "was changed.");
        EXPECT_TRUE(std::filesystem::exists(caches / "x"));
        EXPECT_TRUE(std::filesystem::exists(modules / "x"));
        // Gives a rescan that might have been queued the chance to begin before the count is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(scans, 1) << "nothing changed, so nothing is scanned again";
        EXPECT_FALSE(model->cleanSession()->hasTask());
    }

    model->cleanSession()->close();
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    model->cleanSession()->start();
    ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(started); }));
    const auto whileCleaning = CleanLock::tryAcquire(folder, "sorvane");
    // Points into whileCleaning, which is a named variable for that reason; a pointer into a
    // temporary would dangle after this line.
    const auto* held = std::get_if<CleanLock::Held>(&whileCleaning);
    ASSERT_TRUE(held) << "the app holds the lock while it cleans";
    EXPECT_EQ(held->holder, "sorvane-app, process " + std::to_string(::getpid()));
    // Ends the script's loop. It exits with status 0, so its item counts as cleaned although the
    // script itself deletes nothing.
    test::writeFile(release, "");
    ASSERT_TRUE(test::waitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; }));
    EXPECT_EQ(statuses(), (std::vector<ItemStatus>{ItemStatus::cleaned, ItemStatus::cleaned}));
    // Asked as soon as the phase is done, so the app must have given up the lock by then. The lock
    // taken here is a temporary and is released at the end of the statement.
    EXPECT_TRUE(std::holds_alternative<CleanLock>(CleanLock::tryAcquire(folder, "sorvane")))
        << "the lock goes when the clean ends";
}

// A history that cannot be written never stops a clean: the result says so, once.
TEST_F(CleanFlow, AHistoryThatCannotBeWrittenIsSaidOnceInTheResult) {
    const auto caches = place.home / "Library/Caches/com.example.one";
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData/App1";
    test::makeAllocatedFile(caches / "x", 11 * MiB);
    test::makeAllocatedFile(derived / "x", 12 * MiB);
    start();
    const auto history = CleanHistory::fileBeside(model->scanSession()->scanFile());
    // A FIFO in the history's place blocks writing for whoever runs the test, which permission
    // bits would not do for root. start() has to come first, since the fixture itself does not
    // create the folder of the scan file.
    ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0) << std::strerror(errno);
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    QSignalSpy results(model->cleanSession(), &CleanSession::resultChanged);
    cleanAndWait();
    EXPECT_EQ(statuses(), (std::vector<ItemStatus>{ItemStatus::cleaned, ItemStatus::cleaned}));
    EXPECT_FALSE(std::filesystem::exists(caches));
    // Two items are cleaned, yet the result is announced once, with the warning already part of
    // it.
    EXPECT_EQ(results.count(), 1);
    EXPECT_EQ(test::text(model->cleanSession()->property("historyWarning").toString()),
              "The clean history could not be written (" + history.string() +
                  " is a FIFO, not a regular file), so this clean is missing from it.");

    // A clean the history keeps says nothing of it.
    ASSERT_TRUE(test::waitFor([&] { return scans == 2 && !model->scanSession()->isScanning(); }))
        << "a finished clean scans again";
    // With the FIFO gone, the next clean can create a regular history file. The cache folder is
    // then made anew and scanned, so that there is something to clean again.
    std::filesystem::remove(history);
    test::makeAllocatedFile(caches / "x", 11 * MiB);
    test::scanAndWait(*model);
    model->cleanSession()->close();
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    cleanAndWait();
    EXPECT_EQ(model->cleanSession()->property("historyWarning").toString(), "");
    // The one entry is from the second clean. The first clean's two items are not added later, as
    // its warning said.
    EXPECT_EQ(CleanHistory::read(history).entries.size(), 1u);
}
