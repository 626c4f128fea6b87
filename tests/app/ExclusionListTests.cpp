// The app's exclusions list over the real file and the real scanner: entries added and
// removed here and by hand, "Never Show This" and taking it back, and the scan after each
// change leaving out what the list keeps.

#include "AppTestSupport.h"

#include "model/Exclusions.h"

using namespace sorvane;
using test::MiB;

namespace {

std::vector<std::string> paths(const CleanerModel& model) {
    std::vector<std::string> list;
    for (const Finding* f : model.allFindings())
        list.push_back(f->path);
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

TEST(ExclusionListTest, NeverShowThisScansAgainWithoutTheItemAndCanBeTakenBack) {
    test::ModelPlace place;
    const std::string shop = (place.home / "Library/Caches/com.example.shop").string();
    const std::string blog = (place.home / "Library/Caches/com.example.blog").string();
    test::makeAllocatedFile(std::filesystem::path(shop) / "x", 12 * MiB);
    test::makeAllocatedFile(std::filesystem::path(blog) / "x", 11 * MiB);
    CleanerModel model(place.options());
    test::ModelTesters testers(model);
    ExclusionList& list = *model.exclusions();
    testers.add(&list);
    test::scanAndWait(model);
    ASSERT_EQ(paths(model), (std::vector<std::string>{blog, shop}));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(test::text(list.shownFile()), (place.dir / "exclusions").string())
        << "outside the home folder it is shown as it is";

    const int scansBefore = model.scanSession()->completedScans();
    EXPECT_EQ(test::text(list.neverShow(QString::fromStdString(shop))), "");
    EXPECT_EQ(test::text(list.undoable()), "~/Library/Caches/com.example.shop");
    EXPECT_EQ(test::readFile(place.dir / "exclusions"), "~/Library/Caches/com.example.shop\n");
    ASSERT_TRUE(test::waitFor([&] { return model.scanSession()->completedScans() > scansBefore; }));
    EXPECT_EQ(paths(model), std::vector<std::string>{blog});
    EXPECT_EQ(model.scanSession()->excludedCount(), 1);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(test::text(list.data(list.index(0), ExclusionList::EntryRole).toString()),
              "~/Library/Caches/com.example.shop");

    list.undo();
    EXPECT_EQ(test::text(list.undoable()), "");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(test::readFile(place.dir / "exclusions"), "");
    ASSERT_TRUE(test::waitFor([&] { return paths(model).size() == 2; }));
    EXPECT_EQ(model.scanSession()->excludedCount(), 0);
}

// Entries typed in the window: good ones are added once, bad ones say why; a change of
// the file made elsewhere (the command line, an editor) shows up with its warnings.
TEST(ExclusionListTest, EntriesFromTheWindowAndFromTheFile) {
    test::ModelPlace place;
    CleanerModel model(place.options());
    ExclusionList& list = *model.exclusions();
    test::ModelTesters testers(model);
    testers.add(&list);
    QSignalSpy edited(&list, &ExclusionList::edited);
    EXPECT_EQ(test::text(list.add("~/work/**/node_modules")), "");
    EXPECT_EQ(test::text(list.add(" ~/work/**/node_modules ")), "") << "already there";
    EXPECT_EQ(test::text(list.add("work/relative")),
              "\u201Cwork/relative\u201D is not an absolute path, ~/\u2026 or a pattern on one.");
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(list.data(list.index(0), ExclusionList::PatternRole).toBool());

    // Written as an editor writes it, maybe seen half-way: what counts is where it ends.
    test::writeFile(place.dir / "exclusions", "~/work/**/node_modules\n/srv/cache\nbad\n");
    ASSERT_TRUE(test::waitFor([&] { return list.count() == 2 && list.warnings().size() == 1; }));
    EXPECT_TRUE(list.warnings().front().startsWith("Line 3 of "))
        << test::text(list.warnings().front());
    EXPECT_EQ(edited.count(), 1) << "a change made elsewhere is no edit of the window's";

    EXPECT_EQ(test::text(list.remove("/srv/cache")), "");
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(test::readFile(place.dir / "exclusions"), "~/work/**/node_modules\nbad\n");
    EXPECT_EQ(edited.count(), 2);
}

// A list file that cannot be read may keep anything: the window says so and leaves the
// file alone, and the app's clean starts on nothing and removes nothing.
TEST(ExclusionListTest, AListThatCannotBeReadStopsEveryClean) {
    test::ModelPlace place;
    const auto cache = place.home / "Library/Caches/com.example.shop";
    test::makeAllocatedFile(cache / "x", 12 * MiB);
    std::filesystem::create_directories(place.dir / "exclusions");
    CleanerModel model(place.options());
    test::ModelTesters testers(model);
    ExclusionList& list = *model.exclusions();
    testers.add(&list);
    test::scanAndWait(model);
    ASSERT_EQ(paths(model), std::vector<std::string>{cache.string()});
    const std::string cannot = "The exclusions list " + (place.dir / "exclusions").string() +
                               " cannot be read (it is a "
                               "folder)";
    ASSERT_EQ(list.warnings().size(), 1);
    EXPECT_EQ(test::text(list.warnings().front()),
              cannot + ", so scans leave out nothing it names and cleans refuse to start until it "
                       "is fixed or removed.");
    EXPECT_EQ(test::text(list.add("~/Library/Caches")),
              cannot + ", so it was left as it is: fix or remove the file.");
    EXPECT_TRUE(std::filesystem::is_directory(place.dir / "exclusions"));

    model.selection()->toggle(*test::findingAt(model, cache));
    model.cleanSession()->beginReview();
    model.cleanSession()->start();
    ASSERT_TRUE(test::waitFor([&] { return model.cleanSession()->phase() == CleanPhase::done; }));
    ASSERT_TRUE(model.cleanSession()->result());
    ASSERT_EQ(model.cleanSession()->result()->outcomes.size(), 1u);
    const CleanupOutcome& outcome = model.cleanSession()->result()->outcomes[0];
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, cannot + ", so nothing is cleaned: fix or remove the file.");
    EXPECT_TRUE(std::filesystem::exists(cache / "x"));
}
