/*
 * Checks how byte counts, age limits, ages, dates and category ids become short texts. Sizes and
 * ages are tested with tables whose rows sit on both sides of the points where the unit, the
 * decimals or the wording changes. Ages are measured against a given now, so the clock has no
 * influence. Calendar days also depend on the time zone of the process, so their test sets TZ and
 * puts it back at the end.
 */
#include "model/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace sorvane;
using namespace std::chrono_literals;

TEST(TextFormat, Bytes) {
    struct Case {
        std::int64_t bytes;
        const char* full;
        const char* shortText;
    };
    // Units are decimal. The full form already rounds 999'999'999 up to 1.00 GB, while the short
    // one stays in MB until a full billion. The short form picks its decimals before rounding:
    // 9.99 GB gives "10.0", but 10 GB gives "10".
    for (const Case& c : std::vector<Case>{
             {-5, "0 MB", "0 MB"},
             {0, "0 MB", "0 MB"},
             {400'000, "0 MB", "0 MB"},
             {350'000'000, "350 MB", "350 MB"},
             {999'999'999, "1.00 GB", "1000 MB"},
             {1'000'000'000, "1.00 GB", "1.0 GB"},
             {4'200'000'000, "4.20 GB", "4.2 GB"},
             {9'990'000'000, "9.99 GB", "10.0 GB"},
             {10'000'000'000, "10.00 GB", "10 GB"},
             {99'999'999'999, "100.0 GB", "100 GB"},
             {100'000'000'000, "100.0 GB", "100 GB"},
             {123'456'000'000, "123.5 GB", "123 GB"},
         }) {
        EXPECT_EQ(formatBytes(c.bytes), c.full) << c.bytes;
        EXPECT_EQ(formatBytesShort(c.bytes), c.shortText) << c.bytes;
    }
    EXPECT_EQ(splitBytes(4'200'000'000), (std::pair<std::string, std::string>{"4.20", "GB"}));
    EXPECT_EQ(splitBytes(0), (std::pair<std::string, std::string>{"0", "MB"}));
}

TEST(TextFormat, ThresholdLabels) {
    EXPECT_EQ(thresholdLabel(std::nullopt), "Any age");
    EXPECT_EQ(thresholdLabel(14), "2 weeks");
    EXPECT_EQ(thresholdLabel(30), "1 month");
    EXPECT_EQ(thresholdLabel(90), "3 months");
    EXPECT_EQ(thresholdLabel(180), "6 months");
    // 45 days is no whole number of weeks or months, so the label keeps the exact days instead of
    // rounding.
    EXPECT_EQ(thresholdLabel(45), "45 days");
}

TEST(TextFormat, Ages) {
    const Date now = dateFromUnix(1'800'000'000);
    struct Case {
        std::chrono::hours ago;
        const char* shortText;
        const char* longText;
        int bucket;
    };
    // Ages count whole days, and a future date reads as today. Weeks are days / 7 up to 59, months
    // days / 30 up to 729, then years days / 365: 200 days is 6 months. Buckets change at 14, 30
    // and 90 days whatever the wording, so 29 and 30 days are both "4w" but fall in buckets 1 and
    // 2.
    for (const Case& c : std::vector<Case>{
             {-48h, "today", "today", 0},
             {23h, "today", "today", 0},
             {25h, "1d", "yesterday", 0},
             {13 * 24h, "13d", "13 days ago", 0},
             {14 * 24h, "2w", "2 weeks ago", 1},
             {29 * 24h, "4w", "4 weeks ago", 1},
             {30 * 24h, "4w", "4 weeks ago", 2},
             {45 * 24h, "6w", "6 weeks ago", 2},
             {59 * 24h, "8w", "8 weeks ago", 2},
             {60 * 24h, "2mo", "2 months ago", 2},
             {90 * 24h, "3mo", "3 months ago", 3},
             {200 * 24h, "6mo", "6 months ago", 3},
             {729 * 24h, "24mo", "24 months ago", 3},
             {730 * 24h, "2y", "2 years ago", 3},
             {800 * 24h, "2y", "2 years ago", 3},
         }) {
        const Date date = now - c.ago;
        EXPECT_EQ(shortAge(date, now), c.shortText) << c.ago.count();
        EXPECT_EQ(longAge(date, now), c.longText) << c.ago.count();
        EXPECT_EQ(ageBucket(date, now), c.bucket) << c.ago.count();
    }
}

// Days in local time, in English whatever the locale, with the year only when it is
// another one; the history's summary line.
TEST(TextFormat, DaysAndTheFreedSummary) {
    const char* zone = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards zone only
    // tells whether TZ was set at all.
    const std::string saved = zone ? zone : "";
    ::setenv("TZ", "CET-1", 1); // one hour east of UTC, with no zone files needed
    ::tzset();
    const Date now = dateFromUnix(1'800'000'000);      // 15 January 2027, 09:00 local time
    const Date march = dateFromUnix(1'804'600'000);    // 9 March 2027, 14:46
    // In UTC this is still 31 December 2025, 23:50, so the expected day and year prove that local
    // time is used.
    const Date lastYear = dateFromUnix(1'767'225'000); // 1 January 2026, 00:50
    EXPECT_EQ(localDay(march, now, false), "9 March");
    EXPECT_EQ(localDay(march, now, true), "9 March, 14:46");
    EXPECT_EQ(localDay(lastYear, now, true), "1 January 2026, 00:50");
    EXPECT_EQ(freedSummary(12'400'000'000, 9, march, now),
              "Freed 12.40 GB in 9 cleans since 9 March");
    // A count of one takes the singular "clean", and SmallestUnit::byte keeps 512 bytes visible.
    EXPECT_EQ(freedSummary(512, 1, lastYear, now, SmallestUnit::byte),
              "Freed 512 B in 1 clean since 1 January 2026");
    // An unset TZ is removed again, since an empty value is not the same as none. The checks above
    // do not stop the test when they fail, so this restore still runs; an ASSERT there could skip
    // it.
    if (zone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(TextFormat, CategoryTokens) {
    EXPECT_EQ(categoryToken("project-artifacts"), "dir");
    EXPECT_EQ(categoryToken("dot-cache"), "~/.");
    EXPECT_EQ(categoryToken("snapshots"), "apfs");
    EXPECT_EQ(categoryToken("yarn-cache"), "yn");
    // An id with no token of its own is cut to its first three characters, or kept whole if
    // shorter.
    EXPECT_EQ(categoryToken("mystery"), "mys");
    EXPECT_EQ(categoryToken("ab"), "ab");
    // Characters are counted, not bytes: in UTF-8 these three take five bytes, and a cut after
    // three bytes would lose the last letter.
    EXPECT_EQ(categoryToken("\u00E9t\u00E9-x"), "\u00E9t\u00E9");
}
