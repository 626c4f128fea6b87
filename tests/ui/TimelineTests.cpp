// The activity timeline's scale and markers, over contexts that come from a real model's
// finding list.

#include "FindingListModel.h"
#include "FindingLists.h"
#include "ReportFixture.h"
#include "Timeline.h"

#include <QDateTime>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace sorvane;

// Pins the timeline's scale at known ages, then the clamped positions and order of the axis
// labels. Position is measured from the leading edge, so it shrinks as the age grows.
TEST(TimelineScale, PutsTodayAtTheEndAndEighteenMonthsAtTheStart) {
    const double w = 600;
    struct Case {
        double days;
        double expected;
    };
    // The values fit a square-root scale, width * (1 - sqrt(days / 540)), clamped at both ends.
    // For 14 days: sqrt(14 / 540) is about 0.161, and 0.839 * 600 gives 503.39. Recent ages
    // therefore get more room than old ones.
    const Case cases[] = {
        {0, 600},     {-3, 600},     // a date in the future sits at today
        {540, 0},     {2000, 0},     // 18 months and older at the leading edge
        {14, 503.39}, {180, 253.59}, // about 84% and 42% of the width
        {135, 300},                  // a quarter of the span is half the width
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Timeline::position(c.days, w), c.expected, 0.01) << c.days << " days";
    // The same ages at another width give the same fractions, so the scale depends on the width
    // only as a factor.
    EXPECT_NEAR(Timeline::position(14, 1000) / 1000, 0.839, 0.001);
    EXPECT_NEAR(Timeline::position(180, 1000) / 1000, 0.423, 0.001);

    // Axis labels stay 16 from either end.
    EXPECT_EQ(Timeline::labelPosition(540, w), 16);
    EXPECT_EQ(Timeline::labelPosition(0, w), w - 16);
    // 30 days lies at about 458.6 of 600, between the limits 16 and 584, so the label keeps the
    // scale's own position.
    EXPECT_NEAR(Timeline::labelPosition(30, w), Timeline::position(30, w), 1e-9);
    QStringList labels;
    for (const QVariant& tick : Timeline::axisLabels())
        labels.append(tick.toMap().value("label").toString());
    EXPECT_EQ(labels, (QStringList{"18 mo", "1 yr", "6 mo", "3 mo", "1 mo", "today"}));
}

namespace {

// A typed copy of one marker's map, so that the checks below can compare plain fields.
struct Marker {
    std::string label;
    double days;
    std::string colorRole;
    bool isWinner;
    std::string help;
};

// Keeps the order of the list, which is the drawing order. A key missing from a map reads as an
// empty string, 0 or false.
std::vector<Marker> markersOf(const QVariantList& list) {
    std::vector<Marker> result;
    for (const QVariant& v : list) {
        const QVariantMap m = v.toMap();
        result.push_back({m.value("label").toString().toStdString(), m.value("days").toDouble(),
                          m.value("colorRole").toString().toStdString(),
                          m.value("isWinner").toBool(), m.value("help").toString().toStdString()});
    }
    return result;
}

// An invalid daysAgo or context leaves its key out of the description, which keeps "no date" apart
// from a date 0 days ago.
QVariantMap finding(const QString& title, const QVariant& daysAgo, const QVariant& context) {
    QVariantMap m{{"category", "project-artifacts"},
                  {"title", title},
                  {"bytes", 1e9},
                  {"kind", "projectArtifact"}};
    if (daysAgo.isValid())
        m.insert("daysAgo", daysAgo);
    if (context.isValid())
        m.insert("context", context);
    return m;
}

} // namespace

// Goes from a described report through the model's list roles to the markers, covering a finding
// with several signals, one with just a last activity, and two without dates.
TEST(TimelineMarkers, OneMarkerPerDatedSignalWithTheWinnerLast) {
    ReportFixture fixture;
    const QVariantMap description{
        {"categories", QVariantList{QVariantMap{{"id", "project-artifacts"}}}},
        {"unusedDays", QVariant()},
        {"findings", QVariantList{
                         // The manifest won; the last commit is older than 18 months, the folder
                         // change lies at the same place as the manifest.
                         finding("signals", 3,
                                 QVariantMap{{"source", "manifest"},
                                             {"repositoryPath", "~/src/app"},
                                             {"lastCommitDaysAgo", 800.5},
                                             {"gitActivityDaysAgo", 40.25},
                                             {"manifestDaysAgo", 3},
                                             {"manifestName", "package.json"},
                                             {"folderDaysAgo", 3}}),
                         finding("newest file", 12.5, {}),
                         finding("undated", {}, {}),
                         finding("no signals", {}, QVariantMap{{"source", "folder"}}),
                     }}};
    CleanerModel* model = fixture.model(description);
    // With any age every finding is in the matching list.
    FindingListModel* list = model->listsFor("project-artifacts")->matching();
    // Looks a finding up by title, so the test does not depend on the list's order. ASSERT macros
    // cannot be used in a function that returns a value, hence ADD_FAILURE and a pair of invalid
    // variants.
    const auto roles = [&](const char* title) {
        FindingListModel* l = list;
        for (int row = 0; row < l->rowCount(); ++row) {
            const QModelIndex index = l->index(row);
            if (index.data(FindingListModel::TitleRole).toString() == QLatin1String(title))
                return std::pair(index.data(FindingListModel::ContextRole),
                                 index.data(FindingListModel::LastActivityRole));
        }
        ADD_FAILURE() << "no finding " << title;
        return std::pair(QVariant(), QVariant());
    };
    // One clock reading serves all the calls below. The tolerance of 0.01 days is about 14
    // minutes, which leaves room for the time the test itself takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    auto [context, last] = roles("signals");
    const auto markers = markersOf(Timeline::markers(context, last, now));
    // Stops here on a wrong count, because the lines below index up to markers[3].
    ASSERT_EQ(markers.size(), 4u);
    EXPECT_EQ(markers[0].label, "last commit");
    // The described age is 800.5 days. The cap gives exactly 540, so no tolerance is needed.
    EXPECT_EQ(markers[0].days, 540) << "older signals stop at 540 days";
    EXPECT_EQ(markers[0].colorRole, "safe");
    EXPECT_EQ(markers[0].help, "last commit: 540 days ago");
    EXPECT_EQ(markers[1].label, "git activity");
    EXPECT_NEAR(markers[1].days, 40.25, 0.01) << "days are not rounded";
    EXPECT_EQ(markers[1].colorRole, "review");
    // Only the text rounds: 40.25 days reads as 40, while the marker's own position keeps the
    // fraction.
    EXPECT_EQ(markers[1].help, "git activity: 40 days ago");
    EXPECT_EQ(markers[2].label, "folder change");
    EXPECT_EQ(markers[2].colorRole, "accent");
    EXPECT_FALSE(markers[2].isWinner);
    EXPECT_EQ(markers[3].label, "manifest change") << "the winner is drawn last, on top";
    EXPECT_EQ(markers[3].colorRole, "textSecondary");
    EXPECT_TRUE(markers[3].isWinner);
    EXPECT_NEAR(markers[3].days, 3, 0.01);

    // Dates in the future sit at today.
    const auto early = markersOf(Timeline::markers(context, last, now.addDays(-10)));
    // Seen from ten days earlier, the manifest's date lies 7 days ahead, and that negative age
    // becomes 0.
    EXPECT_EQ(early[3].days, 0);

    std::tie(context, last) = roles("newest file");
    // Without a context the last activity alone supplies the marker, which then counts as the
    // winner.
    ASSERT_TRUE(context.isNull());
    const auto newest = markersOf(Timeline::markers(context, last, now));
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].label, "Newest file");
    EXPECT_NEAR(newest[0].days, 12.5, 0.01);
    EXPECT_EQ(newest[0].colorRole, "accent");
    EXPECT_TRUE(newest[0].isWinner);

    std::tie(context, last) = roles("undated");
    EXPECT_TRUE(Timeline::markers(context, last, now).isEmpty());
    std::tie(context, last) = roles("no signals");
    // Unlike the undated finding, this one has a context, but a source without any date yields no
    // marker.
    ASSERT_FALSE(context.isNull());
    EXPECT_TRUE(Timeline::markers(context, last, now).isEmpty());
}
