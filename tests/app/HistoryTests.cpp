// The app's history of cleans over the real history file, Trash and command line: the
// cleans of either program newest first and followed live, putting back from the Trash
// and its refusals, and lines written while another program writes stay whole.

#include "AppTestSupport.h"

#include "clean/CleanHistory.h"
#include "clean/CleanLock.h"
#include "clean/TrashRestore.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <set>
#include <variant>

using namespace sorvane;
using test::MiB;

namespace {

class History : public ::testing::Test {
protected:
    test::ModelPlace place;
    std::unique_ptr<CleanerModel> model;
    std::unique_ptr<test::ModelTesters> testers;
    // Where the command line keeps its report and history for this home.
    std::filesystem::path data = place.home / ".local/share/varnel";
    std::filesystem::path file = data / "history.jsonl";

    void SetUp() override {
        auto options = place.options();
        options.scanFile = data / "last-scan.json";
        model = std::make_unique<CleanerModel>(options);
        testers = std::make_unique<test::ModelTesters>(*model);
        testers->add(cleans());
    }
    void TearDown() override {
        testers.reset();
        model.reset();
    }

    HistorySession& history() { return *model->history(); }
    HistoryListModel* cleans() { return model->history()->cleanModel(); }
    QVariant clean(int row, int role) { return cleans()->data(cleans()->index(row), role); }
    HistoryItemListModel* items(int row) {
        return qvariant_cast<HistoryItemListModel*>(clean(row, HistoryListModel::ItemsRole));
    }
    QVariant item(int row, int itemRow, int role) {
        HistoryItemListModel* list = items(row);
        return list ? list->data(list->index(itemRow), role) : QVariant();
    }

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", place.home.string()}, {"XDG_DATA_HOME", ""}});
    }
    // Scans with the command line and cleans the emulator, which goes to the Trash.
    void cleanTheEmulatorWithTheCommandLine() {
        const auto scanned = sorvane({"scan", "--min-size", "0", "--json"});
        ASSERT_EQ(scanned.status, 0) << scanned.err;
        const std::string number =
            test::itemNumber(ScanStore::decode(scanned.out), place.home / ".android/avd/Pixel.avd");
        ASSERT_FALSE(number.empty());
        const auto cleaned = sorvane({"clean", number, "--yes"});
        ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    }

    // Puts the item back and gives the sentence it ended with ("" when it went back).
    std::string putBack(int row, int itemRow) {
        QSignalSpy finished(&history(), &HistorySession::putBackFinished);
        const QString key = item(row, itemRow, HistoryItemListModel::KeyRole).toString();
        history().putBack(key);
        EXPECT_FALSE(history().canPutBack()) << "one at a time";
        EXPECT_TRUE(item(row, itemRow, HistoryItemListModel::PuttingBackRole).toBool());
        if (!finished.wait(60'000))
            return "did not finish";
        EXPECT_EQ(finished.at(0).at(0).toString(), key);
        EXPECT_TRUE(history().canPutBack());
        return finished.at(0).at(1).toString().toStdString();
    }

    void add(const std::string& clean, const std::string& program, int daysAgo,
             const std::string& title, const std::string& outcome, std::int64_t freed,
             const std::string& message) {
        CleanHistory::append(
            file,
            test::historyLine(clean, program,
                              std::chrono::system_clock::now() - std::chrono::hours(24) * daysAgo,
                              (place.home / title).string(), title, outcome, freed, message));
    }
};

} // namespace

TEST_F(History, CleansOfEitherProgramNewestFirstFollowedLiveAndPutBackFromTheTrash) {
    using Item = HistoryItemListModel;
    add("old", "cli", 40, "shop", "cleaned", 2'000'000'000, "deleted");
    add("new", "app", 1, "blog", "cleaned", 1'000'000'000, "deleted");
    add("new", "app", 1, "api", "skipped", 0,
        "In use by node (PID 4242). Quit it, then clean again.");
    test::writeFile(file, test::readFile(file) + "{\"clean\": \"cut short\n");
    EXPECT_FALSE(history().loaded()) << "read only once the page follows it";

    QSignalSpy refreshed(&history(), &HistorySession::refreshed);
    history().follow();
    ASSERT_TRUE(refreshed.wait(60'000));
    ASSERT_EQ(history().cleanCount(), 2);
    const CleanHistory::Contents written = CleanHistory::read(file);
    const Date now = std::chrono::system_clock::now();
    EXPECT_EQ(test::text(history().summary()),
              freedSummary(3'000'000'000, 2, written.entries[0].time, now));
    EXPECT_EQ(history().warnings().size(), 1);
    EXPECT_EQ(test::text(clean(0, HistoryListModel::ProgramTextRole).toString()), "App");
    EXPECT_EQ(test::text(clean(0, HistoryListModel::DateTextRole).toString()),
              localDay(written.entries[1].time, now, true));
    EXPECT_EQ(clean(0, HistoryListModel::FreedBytesRole).toDouble(), 1e9);
    EXPECT_EQ(clean(0, HistoryListModel::ItemCountRole).toInt(), 2);
    EXPECT_EQ(test::text(clean(1, HistoryListModel::ProgramTextRole).toString()), "Command line");
    EXPECT_EQ(test::text(item(0, 1, Item::TitleRole).toString()), "api");
    EXPECT_EQ(test::text(item(0, 1, Item::OutcomeRole).toString()), "skipped");
    EXPECT_EQ(test::text(item(0, 1, Item::HomePathRole).toString()), "~/api");
    EXPECT_FALSE(item(0, 0, Item::InTrashRole).toBool()) << "deleted, never in the Trash";
    HistoryItemListModel* appItems = items(0);
    testers->add(appItems);

    // A clean of the command line shows up at the top; the other rows stay as they were.
    test::makeAllocatedFile(place.home / ".android/avd/Pixel.avd/disk.img", 1 * MiB);
    cleanTheEmulatorWithTheCommandLine();
    ASSERT_TRUE(test::waitFor([&] { return history().cleanCount() == 3; }));
    EXPECT_EQ(test::text(clean(0, HistoryListModel::ProgramTextRole).toString()), "Command line");
    EXPECT_EQ(items(1), appItems) << "a clean keeps its row and its items";
    EXPECT_EQ(test::text(item(0, 0, Item::HomePathRole).toString()), "~/.android/avd/Pixel.avd");
    EXPECT_TRUE(item(0, 0, Item::InTrashRole).toBool());
    EXPECT_TRUE(history().canPutBack());

    // Refused, with nothing changed: while a clean holds the lock, and while something
    // else is in its place.
    const auto avd = place.home / ".android/avd/Pixel.avd";
    const auto trashed = place.home / ".local/share/Trash/files/Pixel.avd";
    {
        auto lock = CleanLock::tryAcquire(data, "sorvane");
        ASSERT_TRUE(std::holds_alternative<CleanLock>(lock));
        EXPECT_EQ(putBack(0, 0), "A clean is running (sorvane, process " +
                                     std::to_string(::getpid()) +
                                     "). Wait for it to finish, then try again. Nothing was "
                                     "changed.");
    }
    std::filesystem::create_directories(avd);
    EXPECT_EQ(putBack(0, 0), "Something else is at " + avd.string() +
                                 " now, so it stays in the Trash. Nothing was changed.");
    EXPECT_EQ(test::text(item(0, 0, Item::PutBackErrorRole).toString()),
              "Something else is at " + avd.string() +
                  " now, so it stays in the Trash. Nothing was changed.");
    EXPECT_TRUE(std::filesystem::exists(trashed / "disk.img"));
    std::filesystem::remove(avd);

    EXPECT_EQ(putBack(0, 0), "");
    EXPECT_TRUE(std::filesystem::exists(avd / "disk.img"));
    EXPECT_FALSE(std::filesystem::exists(trashed));
    EXPECT_TRUE(item(0, 0, Item::PutBackRole).toBool());
    EXPECT_FALSE(item(0, 0, Item::InTrashRole).toBool());
    EXPECT_TRUE(item(0, 0, Item::PutBackErrorRole).toString().isEmpty());

    // What the command line puts back leaves the Trash here too.
    cleanTheEmulatorWithTheCommandLine();
    ASSERT_TRUE(test::waitFor(
        [&] { return history().cleanCount() == 4 && item(0, 0, Item::InTrashRole).toBool(); }));
    EXPECT_FALSE(item(1, 0, Item::InTrashRole).toBool())
        << "the same name in the Trash is the newer clean's";
    EXPECT_TRUE(item(1, 0, Item::PutBackRole).toBool());
    const nlohmann::json listed = nlohmann::json::parse(sorvane({"history", "--json"}).out);
    const auto restored =
        sorvane({"restore", listed["cleans"][0]["items"][0]["id"].get<std::string>()});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_TRUE(test::waitFor([&] { return !item(0, 0, Item::InTrashRole).toBool(); }));
    EXPECT_TRUE(test::waitFor([&] { return item(0, 0, Item::PutBackRole).toBool(); }))
        << "the command line's put back is in the history";
    EXPECT_TRUE(item(1, 0, Item::PutBackRole).toBool()) << "still put back from here";
}

// The app's clean writes its lines while another program appends its own: every line
// comes back whole. The clean's last item is a tool that starts the other writer, a real
// process, and returns once it writes, so that the two write at the same time.
TEST(HistoryWriters, TheAppsLinesAndAnotherProgramsStayWhole) {
    test::ModelPlace place;
    const auto derived = place.home / "Library/Developer/Xcode/DerivedData/App1";
    const auto caches = place.home / "Library/Caches/com.example.one";
    test::makeAllocatedFile(derived / "x", 13 * MiB);
    test::makeAllocatedFile(caches / "x", 11 * MiB);
    test::makeAllocatedFile(place.home / "go/pkg/mod/x", 12 * MiB);
    const auto file = place.dir / "data/history.jsonl";
    const auto done = place.dir / "writer-done";
    // It returns once the other writer has begun; that one writes its second half only
    // after the app's line of this item.
    test::writeExecutable(place.bin / "go",
                          "'" + QCoreApplication::applicationFilePath().toStdString() +
                              "' --append-history '" + file.string() + "' 300 '" + done.string() +
                              "' </dev/null >/dev/null 2>&1 &\n"
                              "until grep -q '\"program\":\"cli\"' '" +
                              file.string() + "' 2>/dev/null; do sleep 0.001; done\n");
    auto model = std::make_unique<CleanerModel>(place.options());
    test::scanAndWait(*model);
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    ASSERT_EQ(model->cleanSession()->items().size(), 3u);
    model->cleanSession()->start();
    EXPECT_FALSE(model->history()->canPutBack()) << "nothing is put back while it cleans";
    ASSERT_TRUE(test::waitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; }));
    EXPECT_TRUE(model->history()->canPutBack());
    ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(done); }))
        << "the other writer did not finish";

    const CleanHistory::Contents history = CleanHistory::read(file);
    EXPECT_TRUE(history.warnings.empty()) << history.warnings.front();
    std::set<std::string> others;
    std::vector<std::string> app;
    for (const HistoryEntry& e : history.entries)
        if (e.program == "app")
            app.push_back(e.path);
        else
            others.insert(e.path);
    EXPECT_EQ(app.size(), 3u);
    // Written at once: the app's last line comes among the other program's.
    ASSERT_GE(history.entries.size(), 2u);
    EXPECT_EQ(history.entries.back().program, "cli");
    EXPECT_EQ(history.entries[1].program, "app");
    EXPECT_EQ(others.size(), 300u) << "each of the other program's lines whole and once";
}

// A Trash whose info/ can't be read leaves what went there not checked: not freed, not
// offered for putting back, with why; once it reads again the item is in the Trash again.
TEST_F(History, AnItemInATrashThatCannotBeReadIsNotCheckedNorFreed) {
    using Item = HistoryItemListModel;
    test::makeAllocatedFile(place.home / ".android/avd/Pixel.avd/disk.img", 1 * MiB);
    cleanTheEmulatorWithTheCommandLine();
    QSignalSpy refreshed(&history(), &HistorySession::refreshed);
    history().follow();
    ASSERT_TRUE(refreshed.wait(60'000));
    ASSERT_EQ(history().cleanCount(), 1);
    ASSERT_TRUE(item(0, 0, Item::InTrashRole).toBool());
    const double trashed = history().trashedBytes();
    ASSERT_GT(trashed, 0);
    EXPECT_EQ(item(0, 0, Item::NotCheckedRole).toString(), QString());

    const std::filesystem::path trash = place.home / ".local/share/Trash";
    std::filesystem::rename(trash / "info", trash / "info.aside");
    test::writeFile(trash / "info", "not a folder");
    ASSERT_TRUE(
        test::waitFor([&] { return !item(0, 0, Item::NotCheckedRole).toString().isEmpty(); }));
    const std::string why = test::text(item(0, 0, Item::NotCheckedRole).toString());
    EXPECT_NE(why.find(trash.string() + "/info is not a folder"), std::string::npos) << why;
    EXPECT_FALSE(item(0, 0, Item::InTrashRole).toBool()) << "no Put Back";
    EXPECT_EQ(history().freedBytes(), 0);
    EXPECT_EQ(clean(0, HistoryListModel::FreedBytesRole).toDouble(), 0);
    EXPECT_EQ(history().trashedBytes(), trashed);
    EXPECT_EQ(test::text(item(0, 0, Item::MessageRole).toString()).find("emptied"),
              std::string::npos);

    std::filesystem::remove(trash / "info");
    std::filesystem::rename(trash / "info.aside", trash / "info");
    ASSERT_TRUE(test::waitFor([&] { return item(0, 0, Item::InTrashRole).toBool(); }));
    EXPECT_EQ(item(0, 0, Item::NotCheckedRole).toString(), QString());
    EXPECT_EQ(history().freedBytes(), 0);
}
