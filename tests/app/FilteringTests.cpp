// Filtering, sorting, grouping and selection of the app model, on reports made here so
// that every date, size and shared group is exact.

#include "AppTestSupport.h"

#include <chrono>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

// Reads the clock on each call, so two dates asked for with the same number of days differ by the
// moment between the calls: the item made first counts as very slightly older. Ages in these tests
// are kept well away from the thresholds, so this drift does not move an item across one.
Date daysAgo(int days) {
    return std::chrono::system_clock::now() - days * 24h;
}

// The path is built from category and name, and an id such as
// "project-artifacts|/home/me/project-artifacts/b" contains both, so names must be unique within a
// category. Both byte arguments get the same value, which means nothing is shared; a test about
// sharing lowers exclusiveBytes afterwards. Without a lastActivity the item is undated, and by
// default it is safe and deletable.
Finding item(const std::string& category, const std::string& name, std::int64_t bytes,
             std::optional<Date> lastActivity, Risk risk = Risk::safe,
             CleanupAction action = CleanupAction::delete_()) {
    return Finding(category, FindingKind::knownLocation, name, "/home/me/" + category + "/" + name,
                   bytes, bytes, lastActivity, risk, std::move(action));
}

// The flag has three states: true for a category with dates, false for one without, and nullopt,
// which the ordering test gives to docker to show that it is not treated like false.
CategoryInfo category(const std::string& id, std::optional<bool> tracksActivity = true) {
    return CategoryInfo{id, id + " title", id + " explained", std::nullopt, tracksActivity};
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
std::vector<std::string> names(const FindingList& list) {
    std::vector<std::string> result;
    for (const Finding* f : list)
        result.push_back(f->title);
    return result;
}

// A model whose scans hand back `report`, each with a new scan time.
class Filtering : public ::testing::Test {
protected:
    test::ModelPlace place;
    // May be changed after start(), but the model sees the change at its next scan, when the scan
    // function copies it. It is declared before `model` and so destroyed after it, which matters
    // because the scan function reads it through `this`.
    ScanReport report;
    std::unique_ptr<CleanerModel> model;

    // Fill `report` before calling this: the first scan runs here and the tests read its results
    // straight away. Preferences that matter to a test are set afterwards, on the model.
    void start() {
        auto options = place.options();
        options.scanFunction = [this](const ScanOptions&, ToolRunning&, const Scanner::Progress&,
                                      std::stop_token) {
            ScanReport fresh = report;
            fresh.scannedAt = std::chrono::system_clock::now();
            return fresh;
        };
        model = std::make_unique<CleanerModel>(options);
        test::scanAndWait(*model);
    }

    // Two categories of 40 and 20 bytes: one dated (an old and a new item), one without dates.
    void twoCategories() {
        report.categories = {category("xcode-derived-data"), category("npm-cache", false)};
        report.findings = {item("xcode-derived-data", "a", 30, daysAgo(200)),
                           item("npm-cache", "npm", 20, std::nullopt),
                           item("xcode-derived-data", "b", 10, daysAgo(5))};
    }

    // A copy: the model's own lists go with the next change of threshold or sort order.
    FindingList list(const std::string& categoryID) { return model->categoryFindings(categoryID); }
};

} // namespace

TEST_F(Filtering, VisibleFindingsFollowTheThresholdAndTheSortOrder) {
    report.categories = {category("xcode-derived-data")};
    // Sizes fall from item to item, so size order equals the order written here. They add up to
    // 170 bytes, or 165 without the report-only "locked", which is listed with the others but left
    // out of the byte totals.
    report.findings = {
        item("xcode-derived-data", "old-big", 50, daysAgo(200)),
        item("xcode-derived-data", "recent", 40, daysAgo(30)),
        item("xcode-derived-data", "old-small", 30, daysAgo(100)),
        item("xcode-derived-data", "undated-big", 20, std::nullopt),
        item("xcode-derived-data", "oldest-careful", 15, daysAgo(400), Risk::careful),
        item("xcode-derived-data", "undated-small", 10, std::nullopt),
        item("xcode-derived-data", "locked", 5, daysAgo(300), Risk::review,
             CleanupAction::reportOnly("committed to git")),
    };
    start();
    const FindingList all = list("xcode-derived-data");
    ASSERT_EQ(all.size(), 7u);

    // `days` of nullopt means no threshold: then undated findings stand among the matching ones
    // and `undated` is empty. With a threshold they are neither matching nor hidden but listed
    // apart.
    struct Case {
        std::optional<int> days;
        FindingSort sort;
        std::vector<std::string> matching;
        std::vector<std::string> undated;
        std::int64_t matchingBytes;
    };
    // At 90 days "recent" (30 days) drops out, and the bytes are 50 + 30 + 15 = 95, with the 5 of
    // "locked" not counted. By oldest the ages run 400, 300, 200, 100, 30, and findings without a
    // date come after all dated ones.
    const std::vector<Case> cases{
        {std::nullopt,
         FindingSort::size,
         {"old-big", "recent", "old-small", "undated-big", "oldest-careful", "undated-small",
          "locked"},
         {},
         165},
        {90,
         FindingSort::size,
         {"old-big", "old-small", "oldest-careful", "locked"},
         {"undated-big", "undated-small"},
         95},
        {90,
         FindingSort::oldest,
         {"oldest-careful", "locked", "old-big", "old-small"},
         {"undated-big", "undated-small"},
         95},
        {std::nullopt,
         FindingSort::oldest,
         {"oldest-careful", "locked", "old-big", "old-small", "recent", "undated-big",
          "undated-small"},
         {},
         165},
    };
    // The cases share one model, so each also checks the step from the settings before it; a list
    // left over from the previous case would show up as a wrong order or a wrong sum.
    for (const Case& c : cases) {
        model->preferences()->setUnusedDays(c.days);
        model->preferences()->setSortOrder(c.sort);
        // A reference to a list the model owns, so it must be read before the next turn of the
        // loop changes the threshold or the sort order.
        const auto& visible = model->visibleFindings(all);
        EXPECT_EQ(names(visible.matching), c.matching) << c.days.value_or(0);
        EXPECT_EQ(names(visible.undated), c.undated) << c.days.value_or(0);
        EXPECT_EQ(model->matchingBytes(all), c.matchingBytes) << "report-only never counts";
        EXPECT_EQ(model->totalBytes(all), 165);
    }

    // The last case left the threshold off. With 90 days four findings match, and they split three
    // ways: two safe ones can be selected in one go, "oldest-careful" is reported separately, and
    // "locked" belongs to neither list.
    model->preferences()->setUnusedDays(90);
    EXPECT_EQ(names(model->selectableMatches(all)),
              (std::vector<std::string>{"old-big", "old-small"}));
    EXPECT_EQ(names(model->carefulMatches(all)), (std::vector<std::string>{"oldest-careful"}));

    // The preview measures a candidate threshold without touching the caches.
    const auto before = model->cacheStatistics();
    // Past 150 days lie old-big (50), oldest-careful (15) and the report-only locked, which is not
    // counted: 2 findings, 65 bytes. Careful findings do count here, unlike in
    // selectableMatches().
    EXPECT_EQ(model->thresholdPreview(150, all), (CleanerModel::ThresholdPreview{2, 65}));
    // At 14 days "recent" and "old-small" join: 50 + 40 + 30 + 15 = 135 bytes in 4 findings.
    // Undated findings count at neither threshold.
    EXPECT_EQ(model->thresholdPreview(14, all), (CleanerModel::ThresholdPreview{4, 135}));
    EXPECT_EQ(model->cacheStatistics(), before);

    // What a category screen binds to.
    model->preferences()->setSortOrder(FindingSort::size);
    FindingLists* lists = model->listsFor("xcode-derived-data");
    test::ModelTesters testers(*model);
    testers.add(lists);
    // The counts must account for all seven findings: 4 matching, 2 undated and 1 hidden. The
    // report-only finding is included in this count although matchingBytes leaves out its 5 bytes.
    EXPECT_EQ(lists->matchingCount(), 4);
    EXPECT_EQ(lists->undatedCount(), 2);
    EXPECT_EQ(lists->hiddenCount(), 1) << "used more recently than the threshold";
    EXPECT_EQ(lists->selectableMatchCount(), 2);
    EXPECT_EQ(lists->carefulMatchCount(), 1);
    EXPECT_EQ(lists->property("matchingBytes").toDouble(), 95.0);
    // The two safe matches, 50 + 30; the 15 bytes of the careful one are part of matchingBytes but
    // not of this sum.
    EXPECT_EQ(lists->property("selectableMatchBytes").toDouble(), 80.0);
    EXPECT_EQ(lists->thresholdPreview(150).value("count").toInt(), 2);
    const QModelIndex first = lists->matching()->index(0);
    EXPECT_EQ(first.data(FindingListModel::TitleRole).toString(), "old-big");
    EXPECT_EQ(first.data(FindingListModel::RiskRole).toString(), "safe");
    EXPECT_TRUE(first.data(FindingListModel::LastActivityRole).toDateTime().isValid());
    const QModelIndex locked = lists->matching()->index(3);
    EXPECT_FALSE(locked.data(FindingListModel::SelectableRole).toBool());
    EXPECT_EQ(locked.data(FindingListModel::ActionRole).toString(), "reportOnly");
    // For a finding without a date the role returns an invalid QVariant, not a variant holding an
    // empty date, so a view can test for its absence.
    EXPECT_FALSE(lists->undated()->index(0).data(FindingListModel::LastActivityRole).isValid());
}

TEST_F(Filtering, SelectionSkipsReportOnlyFindingsAndKeepsReportOrder) {
    report.categories = {category("project-artifacts"), category("worktrees")};
    report.findings = {
        item("project-artifacts", "a", 40, daysAgo(200)),
        item("worktrees", "locked", 30, daysAgo(200), Risk::careful,
             CleanupAction::reportOnly("has uncommitted changes")),
        item("project-artifacts", "b", 20, daysAgo(10), Risk::review),
        item("project-artifacts", "c", 10, std::nullopt),
    };
    start();
    model->preferences()->setUnusedDays(std::nullopt);
    const FindingList locked = list("worktrees");
    // Its 30 bytes cannot be freed by a clean, so a report-only finding adds nothing to a total.
    EXPECT_EQ(model->totalBytes(locked), 0);
    // Tries the three ways into the selection, by list, by finding and by id, since each of them
    // has to refuse a report-only finding.
    model->selection()->select(locked);
    model->selection()->toggle(*locked.front());
    model->selection()->toggle(QString::fromStdString(locked.front()->id()));
    EXPECT_TRUE(model->selection()->ids().empty()) << "report-only findings are never selected";

    QSignalSpy selection(model->selection(), &Selection::changed);
    const FindingList artifacts = list("project-artifacts");
    // Handed over as c, then a, yet read back as a, c: the selection follows the order of the
    // report and not the order of picking. The bytes are 40 + 10 = 50.
    model->selection()->select(FindingList{artifacts[2], artifacts[0]});
    EXPECT_EQ(names(model->selection()->findings()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(model->selection()->countIn(artifacts), 2);
    EXPECT_EQ(model->selection()->bytes(), 50);
    model->selection()->select(artifacts); // b joins; a and c are already in
    // One notification for the earlier call and one for this one. A call that adds two findings,
    // as the first did, still notifies once.
    EXPECT_EQ(selection.count(), 2);
    model->selection()->select(artifacts);
    EXPECT_EQ(selection.count(), 2) << "nothing new, no notification";

    // b is selected by now, so the toggle takes it out again, this time through its id.
    model->selection()->toggle(QStringLiteral("project-artifacts|/home/me/project-artifacts/b"));
    EXPECT_EQ(names(model->selection()->findings()), (std::vector<std::string>{"a", "c"}));
    // An id that no finding has is ignored: the count stays at 2 and nothing is added under that
    // id.
    model->selection()->toggle(QStringLiteral("project-artifacts|/nowhere"));
    EXPECT_EQ(model->selection()->count(), 2);
    // The list also holds the report-only finding, which was never selected; deselecting such a
    // finding does no harm to the rest.
    model->selection()->deselect(model->allFindings());
    EXPECT_TRUE(model->selection()->ids().empty());
    EXPECT_EQ(model->selection()->bytes(), 0);

    // The category screen's buttons act on the matching rows only.
    model->preferences()->setUnusedDays(90);
    FindingLists* lists = model->listsFor("project-artifacts");
    lists->selectMatching();
    EXPECT_EQ(names(model->selection()->findings()), (std::vector<std::string>{"a"}))
        << "b is hidden by the threshold and c is undated";
    EXPECT_TRUE(lists->matchesSelected());
    lists->deselectMatches();
    EXPECT_EQ(model->selection()->count(), 0);
    FindingLists* overview = model->listsFor("");
    overview->selectSafe();
    EXPECT_EQ(names(model->selection()->findings()), (std::vector<std::string>{"a"}));

    // A stricter threshold hides selected findings without deselecting them.
    model->selection()->select(artifacts);
    model->preferences()->setUnusedDays(365);
    EXPECT_EQ(model->selection()->count(), 3);
    // selectedCount() covers the whole category, shown or not, while matchingSelectedCount()
    // covers the matching rows. At 365 days nothing matches, as a is 200 days old, so the two give
    // 3 and 0.
    EXPECT_EQ(lists->selectedCount(), 3);
    EXPECT_EQ(lists->matchingSelectedCount(), 0);
}

// What a running program used when scanned is never picked by "Select safe" or the
// banner's "Select them", and its row says which program; it can still be picked by hand.
TEST_F(Filtering, TheQuickPicksLeaveOutWhatIsInUse) {
    report.categories = {category("project-artifacts")};
    report.findings = {item("project-artifacts", "served", 40, daysAgo(200)),
                       item("project-artifacts", "idle", 20, daysAgo(200))};
    // A process id and a program name, the two parts that the notice of the row shows further
    // down. Both items are otherwise equally safe and old, so this entry alone decides which one
    // the quick picks leave out.
    report.findings[0].inUse = {{4242, "node"}};
    start();
    model->preferences()->setUnusedDays(90);
    FindingLists* lists = model->listsFor("project-artifacts");
    lists->selectSafe();
    EXPECT_EQ(names(model->selection()->findings()), (std::vector<std::string>{"idle"}));
    // Empties the selection so that the second quick pick has to find "idle" by itself and cannot
    // pass on what the first one left behind.
    model->selection()->deselect(model->allFindings());
    lists->selectMatches();
    EXPECT_EQ(names(model->selection()->findings()), (std::vector<std::string>{"idle"}));
    // Index 0 is "served". A toggle of a single finding does not look at inUse, so it joins "idle"
    // and the count becomes 2.
    model->selection()->toggle(*list("project-artifacts")[0]);
    EXPECT_EQ(model->selection()->count(), 2) << "chosen by hand, it is the user's call";

    FindingListModel* rows = lists->rows();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(
        rows->index(0).data(FindingListModel::NoticeRole).toString(),
        "In use by node (PID 4242) when scanned. A clean leaves it alone while it is in use.");
    EXPECT_EQ(rows->index(1).data(FindingListModel::NoticeRole).toString(), "");
}

TEST_F(Filtering, SharedStorageCountsOnceWhenEverySharerIsSelected) {
    report.categories = {category("bun-cache", false), category("project-artifacts")};
    // item() sets equal sizes, so the part held alone is lowered by hand: the cache is 100 = 10
    // alone + 90 shared, and node_modules is 95 = 5 alone + 90 shared. The same sharedFiles entry
    // on both is what ties them together.
    Finding cache = item("bun-cache", "cache", 100, std::nullopt);
    cache.exclusiveBytes = 10;
    cache.sharedFiles = SharedFiles({{0, 1, 2, 90}});
    Finding modules = item("project-artifacts", "node_modules", 95, daysAgo(200));
    modules.exclusiveBytes = 5;
    modules.sharedFiles = SharedFiles({{0, 1, 2, 90}});
    report.findings = {cache, modules};
    start();
    // References into the model's own findings. They serve for the whole test because no further
    // scan replaces the report.
    const Finding& a = *model->allFindings()[0];
    const Finding& b = *model->allFindings()[1];

    QSignalSpy bytes(model->selection(), &Selection::bytesChanged);
    model->selection()->toggle(a);
    EXPECT_EQ(model->selection()->bytes(), 10) << "only what the cache holds alone";
    // With both sharers selected the shared part is freed as well: 10 + 5 + 90 = 105, not 100 + 95
    // = 195.
    model->selection()->toggle(b);
    EXPECT_EQ(model->selection()->bytes(), 105) << "both copies: the shared 90 bytes once";
    EXPECT_EQ(model->selection()->property("bytes").toDouble(), 105.0);
    model->selection()->toggle(a);
    // Without the cache the 90 bytes would stay on disk again, so the sum falls to what
    // node_modules holds alone. Each of the three toggles changed the sum, hence three signals.
    EXPECT_EQ(model->selection()->bytes(), 5);
    EXPECT_EQ(bytes.count(), 3);
    // A total over a list follows the same rule as the selection: both sharers are in the list, so
    // the shared bytes count once.
    EXPECT_EQ(model->totalBytes(model->allFindings()), 105);
}

TEST_F(Filtering, GroupsAndSectionsComeInDisplayOrder) {
    report.categories = {category("xcode-derived-data"),
                         category("python-venvs"),
                         category("go-modules"),
                         category("npm-cache", false),
                         category("snapshots"),
                         category("docker", std::nullopt),
                         category("trash")};
    // Written out of category order on purpose of the test: groups must be sorted by their sums,
    // neither by the order of the categories nor by that of the findings. "trash" gets no finding.
    report.findings = {
        item("npm-cache", "npm", 1000, std::nullopt),
        item("xcode-derived-data", "derived", 500, daysAgo(200)),
        item("docker", "docker", 300, daysAgo(10)),
        item("go-modules", "go", 250, daysAgo(200)),
        item("python-venvs", "venv", 200, daysAgo(200)),
        item("snapshots", "snapshot", 100, daysAgo(200)),
    };
    start();
    test::ModelTesters testers(*model);
    const auto groupIDs = [this] {
        std::vector<std::string> ids;
        for (const CategoryGroup& g : model->groups())
            ids.push_back(g.id());
        return ids;
    };
    const auto sectionTitles = [this] {
        std::vector<std::string> titles;
        for (const SidebarSection& s : model->sidebarSections())
            titles.emplace_back(title(s.kind));
        return titles;
    };

    model->preferences()->setUnusedDays(std::nullopt);
    EXPECT_EQ(groupIDs(), (std::vector<std::string>{"npm-cache", "xcode-derived-data", "docker",
                                                    "go-modules", "python-venvs", "snapshots"}))
        << "by size; the empty trash is left out";
    // One large group before two smaller ones of a lesser total; snapshots is not in the
    // table and goes to "System & apps".
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"JavaScript", "Apple", "Other languages",
                                                         "Docker & tools", "System & apps"}));
    // Covers npm-cache, which is marked as having no dates. docker, whose flag is nullopt, is not
    // included.
    EXPECT_EQ(model->sharedCacheSummary(), (CleanerModel::SharedCacheSummary{1, 1000}));

    model->preferences()->setUnusedDays(90);
    // Now matching bytes decide: 500, 250, 200, 100, and 0 for docker, whose item is 10 days old.
    // docker still stands before npm-cache, because nullopt does not make it a category without
    // dates.
    EXPECT_EQ(groupIDs(),
              (std::vector<std::string>{"xcode-derived-data", "go-modules", "python-venvs",
                                        "snapshots", "docker", "npm-cache"}))
        << "undated categories after every tracked one, however large";
    // Sections do not follow the order of the groups: npm-cache is the last group, yet its section
    // JavaScript stays in front. Docker & tools drops behind System & apps, as 0 bytes match there
    // against 100.
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"JavaScript", "Apple", "Other languages",
                                                         "System & apps", "Docker & tools"}));

    // The same through the list models QML binds to.
    GroupListModel* groups = model->groupModel();
    ASSERT_EQ(groups->rowCount(), 6);
    const QModelIndex docker = groups->index(groups->rowOf("docker"));
    // Shown bytes follow the threshold and total bytes do not, so the row keeps its 300 bytes
    // while nothing in it matches.
    EXPECT_EQ(docker.data(GroupListModel::ShownBytesRole).toDouble(), 0.0);
    EXPECT_TRUE(docker.data(GroupListModel::DimmedRole).toBool()) << "nothing matches";
    EXPECT_EQ(docker.data(GroupListModel::TotalBytesRole).toDouble(), 300.0);
    const QModelIndex npm = groups->index(groups->rowOf("npm-cache"));
    EXPECT_TRUE(npm.data(GroupListModel::DimmedRole).toBool()) << "no dates";
    EXPECT_EQ(npm.data(GroupListModel::SectionTitleRole).toString(), "JavaScript");
    EXPECT_FALSE(groups->index(0).data(GroupListModel::DimmedRole).toBool());
    SectionListModel* sections = model->sectionModel();
    ASSERT_EQ(sections->rowCount(), 5);
    const QModelIndex languages = sections->index(2);
    EXPECT_EQ(languages.data(SectionListModel::TitleRole).toString(), "Other languages");
    // go-modules 250 + python-venvs 200, both 200 days old and so fully matching at 90 days.
    EXPECT_EQ(languages.data(SectionListModel::BytesRole).toDouble(), 450.0);
    EXPECT_EQ(languages.data(SectionListModel::CategoryIdsRole).toStringList(),
              (QStringList{"go-modules", "python-venvs"}));
    EXPECT_TRUE(sections->index(0).data(SectionListModel::WithoutDatesRole).toBool());
    EXPECT_EQ(model->property("sharedCacheBytes").toDouble(), 1000.0);
}

TEST_F(Filtering, CachesAreRebuiltOnlyWhenTheirKeyChanges) {
    twoCategories();
    start();
    // Goes through each cached value once, so that the counters before and after a call tell what
    // had to be rebuilt. It returns the selected bytes, which are cached too.
    const auto readEverything = [this] {
        for (const CategoryGroup& group : model->groups()) {
            model->visibleFindings(group.findings);
            model->matchingBytes(group.findings);
            model->totalBytes(group.findings);
        }
        model->sidebarSections();
        model->sharedCacheSummary();
        return model->selection()->bytes();
    };
    readEverything();
    const auto first = model->cacheStatistics();
    readEverything();
    EXPECT_EQ(model->cacheStatistics(), first) << "every second read comes from the caches";

    // A checked box recomputes the selected bytes and nothing else.
    model->selection()->toggle(*model->allFindings()[0]);
    EXPECT_EQ(readEverything(), 30);
    // Expects the earlier counters with a single one raised. Comparing the whole structure makes
    // any other rebuild fail the test as well. The 30 bytes are those of "a", the first finding.
    auto expected = first;
    ++expected.selectedBytesBuilds;
    EXPECT_EQ(model->cacheStatistics(), expected);

    // A changed sort order, threshold or scan discards every derived list at once.
    for (int change = 0; change < 3; ++change) {
        const auto before = model->cacheStatistics();
        if (change == 0)
            model->preferences()->setSortOrder(FindingSort::oldest);
        else if (change == 1)
            model->preferences()->setUnusedDays(30);
        else
            test::scanAndWait(*model);
        readEverything();
        const auto after = model->cacheStatistics();
        EXPECT_EQ(after.generations, before.generations + 1) << change;
        EXPECT_EQ(after.groupBuilds, before.groupBuilds + 1) << change;
        // One visible list for each of the two categories, hence two builds for one generation.
        EXPECT_EQ(after.visibleBuilds, before.visibleBuilds + 2) << change;
    }
    EXPECT_EQ(model->selection()->count(), 0) << "the scan emptied the selection";
}

TEST_F(Filtering, ListModelsSignalTheRowsThatChange) {
    report.categories = {category("xcode-derived-data"), category("npm-cache", false)};
    // Sizes go down from 100 to 91, so by size row i shows item "d" + i. All of them are 200 days
    // old and stay in the list at each threshold used below.
    for (int i = 0; i < 10; ++i)
        report.findings.push_back(
            item("xcode-derived-data", "d" + std::to_string(i), 100 - i, daysAgo(200)));
    report.findings.push_back(item("npm-cache", "npm", 5, std::nullopt));
    start();
    FindingLists* lists = model->listsFor("xcode-derived-data");
    FindingLists* overview = model->listsFor("");
    test::ModelTesters testers(*model);
    testers.add(lists);
    testers.add(overview);
    ASSERT_EQ(lists->matching()->rowCount(), 10);
    ASSERT_EQ(model->groupModel()->rowCount(), 2);
    ASSERT_EQ(model->sectionModel()->rowCount(), 2);

    // The spies are attached after the row counts above were read, so signals from first filling
    // the models are not counted.
    QSignalSpy rows(lists->matching(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(lists->matching(), &QAbstractItemModel::modelReset);
    QSignalSpy groupRows(model->groupModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy groupResets(model->groupModel(), &QAbstractItemModel::modelReset);
    QSignalSpy sectionRows(model->sectionModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy counts(lists, &FindingLists::selectionChanged);

    model->selection()->toggle(*lists->matching()->rows()[3]);
    // One signal for one row. Its arguments are the first row, the last row and the roles; naming
    // just the two roles that depend on the selection spares a view from reading the others again.
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0][0].toModelIndex().row(), 3);
    EXPECT_EQ(rows[0][1].toModelIndex().row(), 3);
    EXPECT_EQ(rows[0][2].value<QList<int>>(),
              (QList<int>{FindingListModel::SelectedRole, FindingListModel::AccessibleLabelRole}));
    EXPECT_TRUE(lists->matching()->index(3).data(FindingListModel::SelectedRole).toBool());
    EXPECT_TRUE(lists->matching()
                    ->index(3)
                    .data(FindingListModel::AccessibleLabelRole)
                    .toString()
                    .endsWith(", selected"));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(groupRows.count(), 1);
    EXPECT_EQ(groupRows[0][0].toModelIndex().row(),
              model->groupModel()->rowOf("xcode-derived-data"));
    EXPECT_EQ(groupRows[0][2].value<QList<int>>(), QList<int>{GroupListModel::SelectedCountRole});
    EXPECT_EQ(groupResets.count(), 0);
    EXPECT_EQ(sectionRows.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(lists->selectedCount(), 1);

    // A changed threshold moves the shown rows of each finding list; the groups and sections
    // keep their rows and report new figures.
    groupRows.clear();
    sectionRows.clear();
    QSignalSpy sectionResets(model->sectionModel(), &QAbstractItemModel::modelReset);
    model->preferences()->setUnusedDays(30);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(groupResets.count(), 0);
    EXPECT_EQ(sectionResets.count(), 0);
    EXPECT_EQ(groupRows.count(), 1);
    EXPECT_EQ(sectionRows.count(), 1);
    // Setting the value already in force must not disturb the list.
    model->preferences()->setUnusedDays(30);
    EXPECT_EQ(resets.count(), 0);

    // After a new sort order or threshold, a change of the selection still reaches the
    // category's row (its badge), whether or not a view has read the rows since.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"sort order", [&] { model->preferences()->setSortOrder(FindingSort::oldest); }},
        {"threshold", [&] { model->preferences()->setUnusedDays(60); }},
        {"sort order back", [&] { model->preferences()->setSortOrder(FindingSort::size); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // The change itself may signal the group rows, so they are cleared after it and what
        // remains comes from the toggle. Whether that toggle selects or deselects row 0, the
        // selected count changes. The group model is read again only after it, through rowOf(), so
        // the signal cannot depend on such a read.
        groupRows.clear();
        model->selection()->toggle(*lists->matching()->rows()[0]);
        ASSERT_EQ(groupRows.count(), 1);
        EXPECT_EQ(groupRows[0][0].toModelIndex().row(),
                  model->groupModel()->rowOf("xcode-derived-data"));
        EXPECT_EQ(groupRows[0][2].value<QList<int>>(),
                  QList<int>{GroupListModel::SelectedCountRole});
    }
}

TEST_F(Filtering, GroupRowsMoveToTheNewOrderWithoutAReset) {
    // Under a threshold the dated categories come first and go by matching bytes: the big
    // recent category drops below the small stale one, and the undated one goes last.
    report.categories = {category("xcode-derived-data"), category("npm-cache", false),
                         category("gradle-cache")};
    report.findings.push_back(item("npm-cache", "npm", 500, std::nullopt));
    report.findings.push_back(item("xcode-derived-data", "recent", 300, daysAgo(1)));
    report.findings.push_back(item("gradle-cache", "stale", 100, daysAgo(400)));
    start();
    // Without a threshold the totals decide: 500, 300, 100. This is the starting order that the
    // moves below turn round.
    model->preferences()->setUnusedDays(std::nullopt);
    GroupListModel* groups = model->groupModel();
    test::ModelTesters testers(*model);
    const auto order = [groups] {
        QStringList ids;
        for (int row = 0; row < groups->rowCount(); ++row)
            ids << groups->index(row).data(GroupListModel::CategoryIdRole).toString();
        return ids.join(' ').toStdString();
    };
    ASSERT_EQ(order(), "npm-cache xcode-derived-data gradle-cache");

    QSignalSpy moves(groups, &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(groups, &QAbstractItemModel::modelReset);
    model->preferences()->setUnusedDays(90);
    EXPECT_EQ(order(), "gradle-cache xcode-derived-data npm-cache");
    EXPECT_EQ(groups->rowOf("npm-cache"), 2);
    EXPECT_EQ(groups->index(0).data(GroupListModel::ShownBytesRole).toDouble(), 100);
    EXPECT_EQ(groups->index(1).data(GroupListModel::ShownBytesRole).toDouble(), 0);
    // How many moves it takes is left to the model; what matters is that rows were moved and the
    // model was not reset, so a view keeps its state.
    EXPECT_GE(moves.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    model->preferences()->setUnusedDays(std::nullopt);
    EXPECT_EQ(order(), "npm-cache xcode-derived-data gradle-cache");
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(Filtering, BarsAreScaledToTheBiggestCategoryOfTheLatestReport) {
    twoCategories();
    start();
    GroupListModel* groups = model->groupModel();
    // xcode-derived-data has 30 + 10 = 40 bytes against the 20 of npm-cache.
    EXPECT_EQ(groups->largestTotalBytes(), 40.0) << "the whole category, not its largest item";
    QSignalSpy changes(groups, &GroupListModel::largestTotalBytesChanged);

    model->preferences()->setUnusedDays(90);
    EXPECT_EQ(groups->largestTotalBytes(), 40.0) << "a threshold changes no total";
    EXPECT_EQ(changes.count(), 0);

    // npm-cache grows to 20 + 100 = 120 and overtakes the 40. The new item reaches the model with
    // the scan, not with this line.
    report.findings.push_back(item("npm-cache", "more", 100, std::nullopt));
    test::scanAndWait(*model);
    EXPECT_EQ(groups->largestTotalBytes(), 120.0);
    EXPECT_EQ(changes.count(), 1);

    report.findings.clear();
    test::scanAndWait(*model);
    // An empty report yields 1 and not 0, so a bar length can still be divided by it.
    EXPECT_EQ(groups->largestTotalBytes(), 1.0) << "never a scale of nothing";
}

// Shown rows move to their places when the threshold or the sort order changes, so views
// can animate them; a new report, or a list nobody has read, resets.
TEST_F(Filtering, ShownRowsMoveWithTheThresholdAndTheSortOrder) {
    report.categories = {category("xcode-derived-data")};
    report.findings = {item("xcode-derived-data", "old", 10, daysAgo(300)),
                       item("xcode-derived-data", "big", 40, daysAgo(100)),
                       item("xcode-derived-data", "new", 30, daysAgo(5)),
                       item("xcode-derived-data", "undated", 20, std::nullopt)};
    start();
    model->preferences()->setUnusedDays(std::nullopt);
    FindingListModel* rows = model->listsFor("xcode-derived-data")->rows();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto titles = [rows] {
        std::vector<std::string> result;
        for (int row = 0; row < rows->rowCount(); ++row)
            result.push_back(
                rows->index(row).data(FindingListModel::TitleRole).toString().toStdString());
        return result;
    };
    // This check also reads the rows, which the changes below rely on: a list that has not been
    // read would be reset instead of having its rows moved. By size the order is 40, 30, 20, 10.
    ASSERT_EQ(titles(), (std::vector<std::string>{"big", "new", "undated", "old"}));
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy moves(rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy removals(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(rows, &QAbstractItemModel::rowsInserted);

    model->preferences()->setUnusedDays(90);
    EXPECT_EQ(titles(), (std::vector<std::string>{"big", "old", "undated"}))
        << "matching first, then the undated apart";
    // The role marks a row in the part set apart by a threshold, not just a missing date: the same
    // finding gives false further down, once the threshold is off.
    EXPECT_EQ(rows->index(2).data(FindingListModel::UndatedRole).toBool(), true);
    EXPECT_EQ(removals.count(), 1);

    model->preferences()->setSortOrder(FindingSort::oldest);
    EXPECT_EQ(titles(), (std::vector<std::string>{"old", "big", "undated"}));
    EXPECT_GE(moves.count(), 1);

    // "new" returns to row 2, between the 100 days of "big" and the undated finding, as one
    // insertion; the other rows stay.
    model->preferences()->setUnusedDays(std::nullopt);
    EXPECT_EQ(titles(), (std::vector<std::string>{"old", "big", "new", "undated"}));
    EXPECT_EQ(insertions.count(), 1);
    EXPECT_EQ(rows->index(3).data(FindingListModel::UndatedRole).toBool(), false);
    EXPECT_EQ(resets.count(), 0);

    test::scanAndWait(*model);
    EXPECT_EQ(resets.count(), 1) << "a new report's findings are new rows";
    EXPECT_EQ(titles(), (std::vector<std::string>{"old", "big", "new", "undated"}));
}

TEST_F(Filtering, LongListsResetInsteadOfMovingEveryRow) {
    report.categories = {category("xcode-derived-data")};
    // The `<=` makes one row more than the limit, the shortest list that has to reset. Sizes grow
    // with i while ages repeat after 400 items, so the two sort orders differ widely. The limit
    // must be at least 399 for "item-399", expected first at the end, to exist.
    for (std::size_t i = 0; i <= FindingListModel::maxMovedRows; ++i)
        report.findings.push_back(item("xcode-derived-data", "item-" + std::to_string(i),
                                       std::int64_t(i + 1), daysAgo(int(i % 400))));
    start();
    model->preferences()->setUnusedDays(std::nullopt);
    FindingListModel* rows = model->listsFor("xcode-derived-data")->rows();
    ASSERT_EQ(rows->rowCount(), int(FindingListModel::maxMovedRows) + 1);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy moves(rows, &QAbstractItemModel::rowsMoved);
    model->preferences()->setSortOrder(FindingSort::oldest);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(rows->index(0).data(FindingListModel::TitleRole).toString(), "item-399");
}
