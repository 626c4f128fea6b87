// The rules behind the shared controls that are not drawing: the disk bar's segment
// widths (Bars), the threshold controls' texts (Thresholds), counts (Texts), the sort
// orders (SortOrders) and the clean sheet's texts (SheetTexts).

#include "Bars.h"
#include "SheetTexts.h"
#include "SortOrders.h"
#include "Texts.h"
#include "Thresholds.h"

#include <QVariantList>

#include <gtest/gtest.h>

#include <vector>

using namespace sorvane;

namespace {

std::vector<double> widths(const QVariantList& bytes, double width) {
    std::vector<double> result;
    for (const QVariant& w : Bars::diskSegmentWidths(bytes, width))
        result.push_back(w.toDouble());
    return result;
}

// Turns a QString into UTF-8, which gtest prints readably when a comparison fails and which
// compares directly with the string literals in the cases.
std::string text(const QString& s) {
    return s.toStdString();
}

} // namespace

TEST(DiskSegmentWidths, ShareTheSpaceLeftByTheGaps) {
    struct Case {
        const char* what;
        QVariantList bytes;
        // The whole bar, gaps included. An empty segment keeps its gaps: in {1.0, 0.0} over 52 the
        // first gets 50, not 52.
        double width;
        std::vector<double> widths;
    };
    // Each gap takes 2, so four segments in 106 share 106 - 3 * 2 = 100. The minimum of 4 is added
    // on top rather than taken from the others: 206 leaves 200, the two large segments still get
    // 100 each, and the widths add up to 204. In a bar of 3 the gaps alone need 4, and each filled
    // segment falls back to its minimum. A negative count weighs nothing in the sum, so the 10
    // bytes beside it get the full 50.
    const Case cases[] = {
        {"shares of 102 minus one gap", {30.0, 70.0}, 102, {30, 70}},
        {"four segments leave three gaps", {1e9, 1e9, 1e9, 1e9}, 106, {25, 25, 25, 25}},
        {"all empty: nothing but gaps", {0.0, 0.0, 0.0, 0.0}, 300, {0, 0, 0, 0}},
        {"a few bytes still show 4 wide", {1e12, 3.0, 0.0, 1e12}, 206, {100, 4, 0, 100}},
        {"one byte counts as a whole", {1.0}, 50, {50}},
        {"a sum of 1 counts as 1", {1.0, 0.0}, 52, {50, 0}},
        {"negative bytes draw nothing", {-5e9, 10.0}, 52, {0, 50}},
        {"narrower than the gaps", {5.0, 5.0, 5.0}, 3, {4, 4, 4}},
        {"no segments", {}, 100, {}},
    };
    for (const Case& c : cases) {
        const auto got = widths(c.bytes, c.width);
        // Has to stop the test on a mismatch, because the loop below indexes both vectors by the
        // length of the first.
        ASSERT_EQ(got.size(), c.widths.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.widths[i], 1e-6) << c.what << ", segment " << i;
    }
}

TEST(ThresholdTexts, NameTheChosenThreshold) {
    struct Case {
        // An invalid QVariant and one holding nullptr, the form a null from QML takes, both mean
        // that no threshold is set.
        QVariant days;
        const char* custom;
        const char* chip;
        const char* accessible;
    };
    // 14 and 90 are worded in weeks and months and leave the custom segment at its prompt. Another
    // number, such as 45, is worded in days and becomes the custom segment's title.
    const Case cases[] = {
        {QVariant(), "Custom\u2026", "Any age", "Any age, filter"},
        {QVariant::fromValue(nullptr), "Custom\u2026", "Any age", "Any age, filter"},
        {14, "Custom\u2026", "Unused 2 weeks+", "Unused for 2 weeks or more, filter"},
        {90, "Custom\u2026", "Unused 3 months+", "Unused for 3 months or more, filter"},
        {45, "45 days", "Unused 45 days+", "Unused for 45 days or more, filter"},
        {1, "1 days", "Unused 1 days+", "Unused for 1 days or more, filter"},
    };
    for (const Case& c : cases) {
        const std::string what = text(c.days.toString());
        EXPECT_EQ(text(Thresholds::customSegmentTitle(c.days)), c.custom) << what;
        EXPECT_EQ(text(Thresholds::filterChipText(c.days)), c.chip) << what;
        EXPECT_EQ(text(Thresholds::filterChipAccessibleName(c.days)), c.accessible) << what;
    }
}

TEST(ThresholdTexts, PreviewLineNamesItsScope) {
    // The last argument picks the scope named at the end. Sizes use decimal units, 4.2e9 bytes
    // giving 4.20 GB, and an empty match reads 0 MB instead of dropping the size.
    EXPECT_EQ(text(Thresholds::matchesText(3, 4.2e9, true)),
              "Matches 3 items \u00b7 4.20 GB across all categories");
    EXPECT_EQ(text(Thresholds::matchesText(1, 350e6, false)),
              "Matches 1 item \u00b7 350 MB in this category");
    EXPECT_EQ(text(Thresholds::matchesText(0, 0, false)),
              "Matches 0 items \u00b7 0 MB in this category");
}

// One takes the singular, every other count the plural, zero included.
TEST(CountTexts, OneIsSingular) {
    EXPECT_EQ(text(Texts::itemCount(1)), "1 item");
    EXPECT_EQ(text(Texts::itemCount(0)), "0 items");
    EXPECT_EQ(text(Texts::itemCount(21)), "21 items");
    // The caller passes both forms, as a plural like "categories" cannot be made by adding an s.
    EXPECT_EQ(text(Texts::counted(1, "category", "categories")), "1 category");
    EXPECT_EQ(text(Texts::counted(14, "category", "categories")), "14 categories");
}

TEST(SortOrders, ListEveryOrderWithItsLabel) {
    // Comparing whole lists pins the order of the keys as well as their presence.
    EXPECT_EQ(SortOrders::all(), (QStringList{"size", "oldest"}));
    EXPECT_EQ(text(SortOrders::label("size")), "Size");
    EXPECT_EQ(text(SortOrders::label("oldest")), "Oldest first");
    // An unknown key gives an empty label, not the key itself.
    EXPECT_EQ(text(SortOrders::label("name")), "");
}

TEST(CustomDays, ReadsWholeNumbersClampedAndKeepsTheLastValueOtherwise) {
    struct Case {
        const char* typed;
        int fallback;
        int days;
    };
    // Numbers are held to 1 to 999, so 5000 gives 999 and -3 gives 1. Text that is not wholly a
    // number, such as "12d" or "4.5", is neither cut short nor rounded but gives the fallback. The
    // fallback passes through the same limits: an empty field after 2000 gives 999.
    const Case cases[] = {
        {"45", 7, 45},   {" 120 ", 7, 120}, {"5000", 7, 999}, {"999", 7, 999},
        {"0", 7, 1},     {"-3", 7, 1},      {"", 60, 60},     {"abc", 60, 60},
        {"4.5", 60, 60}, {"12d", 60, 60},   {"", 2000, 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thresholds::customDays(QString::fromUtf8(c.typed), c.fallback), c.days)
            << '"' << c.typed << "\" after " << c.fallback;
}

TEST(CleanSheetTexts, FollowTheCountsAndTheFigures) {
    // A row's note: none for safe items, else the first that is not about reinstalling.
    EXPECT_EQ(text(SheetTexts::confirmNote(
                  "careful", {"Reinstall with sdkmanager.", "Committed to git: 2 files."})),
              "Committed to git: 2 files.");
    // Both notes count as being about reinstalling, so none is left to show and the result is
    // empty.
    EXPECT_EQ(
        text(SheetTexts::confirmNote("review", {"Rebuilt on the next build.", "Reinstalls."})), "");
    EXPECT_EQ(text(SheetTexts::confirmNote("safe", {"Has local changes."})), "");

    EXPECT_EQ(text(SheetTexts::acknowledgement(1)), "I\u2019ve checked this item and want it gone");
    EXPECT_EQ(text(SheetTexts::acknowledgement(3)),
              "I\u2019ve checked these 3 items and want them gone");
    // Only what was left wholly alone is said to be unchanged.
    struct Left {
        // An item is counted in one of the two: skipped when nothing of it was touched, partial
        // when some of it was removed.
        int skipped, partial;
        const char* heading;
        const char* note;
    };
    // With both kinds present, neither single note would be true of all the items, so the text
    // points to what each item says.
    for (const Left& c :
         {Left{1, 0, "1 item was skipped", "nothing was changed for it"},
          Left{2, 0, "2 items were skipped", "nothing was changed for them"},
          Left{0, 1, "1 item was cleaned in part", "what could not be removed is still there"},
          Left{2, 1, "2 items were skipped and 1 cleaned in part",
               "each says what is still there"}}) {
        EXPECT_EQ(text(SheetTexts::skippedHeading(c.skipped, c.partial)), c.heading);
        EXPECT_EQ(text(SheetTexts::skippedNote(c.skipped, c.partial)), c.note);
    }
    EXPECT_EQ(text(SheetTexts::doneOverline(false, 2, 3)), "DONE \u00b7 2 OF 3 CLEANED");
    EXPECT_EQ(text(SheetTexts::doneOverline(true, 0, 1)), "STOPPED \u00b7 0 OF 1 CLEANED");
    // The optional fourth argument counts items cleaned in part. They stay out of the cleaned
    // figure, hence 0 of 1 beside 1 in part.
    EXPECT_EQ(text(SheetTexts::doneOverline(false, 0, 1, 1)),
              "DONE \u00b7 0 OF 1 CLEANED \u00b7 1 IN PART");
}

TEST(CleanSheetTexts, ExplainAGainBelowTheEstimateOnlyBeyondOneGigabyte) {
    // The first argument is the estimate, the second what was really gained. Here 5e9 - 1e9 = 4e9
    // is missing, well past the limit. The expected size goes through formatBytes so that this
    // test does not depend on its format.
    EXPECT_EQ(text(SheetTexts::estimateNote(5e9, 1e9)),
              "The deleted items were estimated at " + text(Texts::formatBytes(5e9)) +
                  ". Data another copy still uses, such as a local Time Machine snapshot, is "
                  "freed only when that copy goes.");
    EXPECT_EQ(text(SheetTexts::estimateNote(1.5e9, 1e9)), "");
    EXPECT_EQ(text(SheetTexts::estimateNote(2e9, 1e9)), "") << "exactly 1,000,000,000 is no more";
    // One byte past the limit is enough. Doubles hold whole numbers of this size exactly, so the
    // difference is not lost to rounding.
    EXPECT_NE(text(SheetTexts::estimateNote(2e9 + 1, 1e9)), "");
    EXPECT_EQ(text(SheetTexts::estimateNote(0, 0)), "");
}

// The review says what goes to the Trash apart: it is freed only once the Trash is emptied.
TEST(CleanSheetTexts, TheReviewSaysWhatWaitsForTheTrashApart) {
    const auto bold = [](double bytes) {
        return "<font color=\"#123456\"><b>" + text(Texts::formatBytes(bytes)) + "</b></font>";
    };
    const QString strong = QStringLiteral("#123456");
    EXPECT_EQ(text(SheetTexts::reviewSubtitle(5e9, 0, strong)),
              "Frees about " + bold(5e9) + ". Review what happens to each one.");
    // The first figure is the total with the Trash included, so what is freed now is 5e9 - 4e9 =
    // 1e9.
    EXPECT_EQ(text(SheetTexts::reviewSubtitle(5e9, 4e9, strong)),
              "Frees about " + bold(1e9) + " now \u00b7 " + bold(4e9) +
                  " more once the Trash is emptied. Review what happens to each one.");
    // When everything goes to the Trash the first part stays, with a figure of zero.
    EXPECT_EQ(text(SheetTexts::reviewSubtitle(4e9, 4e9, strong)),
              "Frees about " + bold(0) + " now \u00b7 " + bold(4e9) +
                  " more once the Trash is emptied. Review what happens to each one.");
}

TEST(CleanSheetTexts, SayWhereTheCleanedItemsWent) {
    struct Case {
        // Part of cleaned, not in addition to it: 2 trashed of 5 cleaned means 3 were deleted
        // outright, which adds "the rest deleted". When the two are equal that ending is left out.
        int trashed;
        double trashedBytes;
        int cleaned;
        std::string summary;
    };
    const std::string size = text(Texts::formatBytes(2.5e9));
    const Case cases[] = {
        {0, 0, 3, "Deleted permanently \u00b7 regenerated by their tools"},
        {0, 0, 0, "Nothing was removed"},
        {1, 2.5e9, 1, "1 item (" + size + ") moved to Trash, freed when you empty it"},
        {2, 2.5e9, 2, "2 items (" + size + ") moved to Trash, freed when you empty it"},
        {2, 2.5e9, 5,
         "2 items (" + size + ") moved to Trash, freed when you empty it \u00b7 the rest deleted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(SheetTexts::cleanedSummary(c.trashed, c.trashedBytes, c.cleaned)), c.summary)
            << c.trashed << " of " << c.cleaned;
}
