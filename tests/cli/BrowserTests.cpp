// The terminal browser's screen model, without a terminal: what each key does, what the
// views show and that every frame fits its screen.

#include "browse/Browser.h"
#include "browse/Frame.h"

#include "ReportTable.h"

#include "model/TextFormat.h"
#include "scan/Catalog.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sorvane::cli::browse {
namespace {

using namespace std::chrono_literals;

// Every age in these tests is counted back from this fixed day, 1 June 2025, which is also handed
// to the browser as its present. Ages such as "13mo" therefore come out the same on whatever day
// the tests run.
const Date now = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1};
const std::string home = "/home/ana";

// Megabytes are decimal here, so 300 becomes 300'000'000 bytes, and the same number fills both
// size fields: nothing built here frees less than it occupies unless a test changes it afterwards.
// Without `daysAgo` the finding stays undated, which is not the same as old: an undated item
// matches no "unused for" threshold.
Finding finding(const std::string& category, const std::string& title, const std::string& path,
                std::int64_t megabytes, std::optional<int> daysAgo, Risk risk = Risk::safe,
                CleanupAction action = CleanupAction::delete_()) {
    const std::int64_t bytes = megabytes * 1'000'000;
    std::optional<Date> last;
    if (daysAgo)
        last = now - std::chrono::days(*daysAgo);
    return Finding(category, FindingKind::knownLocation, title, home + "/" + path, bytes, bytes,
                   last, risk, action);
}

// Three sections: JavaScript (npm 300 MB, yarn 20 MB), Docker & tools (Docker, careful,
// 500 MB), Projects (two node_modules, 120 MB and 80 MB, and one in use, 10 MB).
ScanReport sampleReport() {
    ScanReport report;
    report.scannedAt = now - 1h;
    report.volumeTotalBytes = 500'000'000'000;
    report.volumeFreeBytes = 40'000'000'000;
    report.categories = Catalog::allCategories();
    // The order of this list matters to its users although the browser sorts for itself: the line
    // below marks the last entry as in use, and the test of the clean erases the second one, the
    // npm cache. The sizes add up to 1030 MB, shown as "1.03 GB"; without the careful Docker item
    // and the one in use 520 MB remain, the sum several tests expect.
    report.findings = {
        finding("docker", "Docker", ".local/share/docker", 500, 400, Risk::careful,
                CleanupAction::command(ToolCommand::dockerPrune, false)),
        finding("npm-cache", "npm cache", ".npm/_cacache", 300, 200),
        finding("project-artifacts", "node_modules", "src/app/node_modules", 120, 10),
        finding("project-artifacts", "node_modules", "src/site/node_modules", 80, 100),
        finding("yarn-cache", "Yarn cache", ".cache/yarn", 20, std::nullopt),
        finding("project-artifacts", "node_modules", "src/live/node_modules", 10, 400),
    };
    report.findings.back().inUse = {{4242, "node"}};
    return report;
}

// A literal such as 'j' converts to char32_t but not to the enum of the overload below, so
// `press('j')` and `press(Key::enter)` each find their own function without a cast.
Key press(char32_t c) {
    return {Key::character, c, 0};
}
Key press(Key::Code code) {
    return {code, 0, 0};
}

std::string screen(const Browser& browser, std::size_t width = 100, std::size_t height = 30) {
    return plainText(browser.render(width, height));
}

// The line of the screen that holds `text`, or "".
std::string lineWith(const std::string& screenText, const std::string& text) {
    // Only the first occurrence counts, so callers pass text that comes first in the row they
    // mean. With no newline before it the line starts at 0. With none after it `end` is npos, and
    // the count computed from it is still far beyond the end, which substr cuts to what is left.
    std::size_t at = screenText.find(text);
    if (at == std::string::npos)
        return "";
    const std::size_t start = screenText.rfind('\n', at);
    const std::size_t end = screenText.find('\n', at);
    return screenText.substr(start == std::string::npos ? 0 : start + 1,
                             end - (start == std::string::npos ? 0 : start + 1));
}

// The path is 22 columns wide, so it is whole at 40 and at exactly 22. At 11 the ellipsis takes
// one column and the other ten are split into five for "~/src" and five for "dules". At 1 only the
// ellipsis fits, and at 0 nothing does.
TEST(BrowserText, FitsTextToItsColumnsCuttingTheMiddle) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string fitted;
    };
    const std::vector<Case> cases{
        {"~/src/app/node_modules", 40, "~/src/app/node_modules"},
        {"~/src/app/node_modules", 22, "~/src/app/node_modules"},
        {"~/src/app/node_modules", 11, "~/src…dules"},
        {"~/src/app/node_modules", 1, "\u2026"},
        {"~/src/app/node_modules", 0, ""},
        // Wide characters take two columns and are never split.
        {"~/\u9879\u76EE/\u4F9D\u8D56/node_modules", 12, "~/\u9879\u2026modules"},
        // What could change the terminal is shown escaped, and counted as shown.
        {"a\x1b[2Jb", 20, "a\\x1b[2Jb"},
    };
    // The wide-character case shows how unused columns move. Of 12 columns 11 remain beside the
    // ellipsis; the head could have five, but "~/" and one wide character fill four and a second
    // would need six. The tail gets the spare column and shows the seven of "modules". The second
    // check measures columns, not bytes, since those differ for such text.
    for (const Case& c : cases) {
        const std::string fitted = fitText(c.text, c.width);
        EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.width;
        EXPECT_LE(displayWidth(fitted), c.width) << c.text;
    }
    // The text is four columns wide, so aligning it right in seven puts three spaces before it. In
    // the wrapping below, "one two" takes seven of nine columns and "three" no longer fits beside
    // it; "three four" would need ten, so those two part as well.
    EXPECT_EQ(padded("4 MB", 7, true), "   4 MB");
    EXPECT_EQ(wrapped("one two three four", 9),
              (std::vector<std::string>{"one two", "three", "four"}));
}

TEST(Browser, OpensOnTheLargestCategoryBySectionAndItsLargestFinding) {
    Browser browser(home, now);
    browser.setReport(sampleReport());
    const std::string overview = screen(browser);
    // Sections by their size, largest first; categories under their section.
    EXPECT_LT(overview.find("DOCKER & TOOLS"), overview.find("JAVASCRIPT")) << overview;
    EXPECT_LT(overview.find("JAVASCRIPT"), overview.find("PROJECTS")) << overview;
    EXPECT_LT(overview.find("npm cache"), overview.find("Yarn cache")) << overview;
    EXPECT_NE(overview.find("1.03 GB can be freed"), std::string::npos) << overview;
    EXPECT_NE(lineWith(overview, "Project dependencies").find("3 items"), std::string::npos);

    browser.handle(press(Key::enter));
    EXPECT_EQ(browser.currentCategory(), "docker") << "the cursor starts on the largest";
    browser.handle(press(Key::escape));
    // Escape leaves the cursor on Docker, so three steps down go over npm cache and Yarn cache to
    // Project dependencies. Had the two headings in between been stops, the cursor would still be
    // among the JavaScript rows.
    for (int i = 0; i < 3; ++i)
        browser.handle(press('j'));
    browser.handle(press(Key::enter));
    ASSERT_EQ(browser.currentCategory(), "project-artifacts") << "headings are passed over";
    // Oldest first puts the 400-day-old one on top, but the cursor goes to the largest.
    browser.handle(press('s'));
    ASSERT_EQ(browser.sortOrder(), FindingSort::oldest);
    // The cursor is placed when a category is opened, hence the way out and back in after the new
    // order was chosen. Oldest first gives 400, 100 and 10 days, which puts the largest item, the
    // 120 MB one, in the last row.
    browser.handle(press(Key::escape));
    browser.handle(press(Key::enter));
    ASSERT_EQ(browser.rows().size(), 3u);
    EXPECT_EQ(browser.rows().front()->path, home + "/src/live/node_modules");
    EXPECT_EQ(browser.rows()[browser.rowCursor()]->allocatedBytes, 120'000'000);
    const std::string rows = screen(browser);
    const std::string live = lineWith(rows, "src/live/node_modules");
    EXPECT_NE(live.find("in use"), std::string::npos) << live;
    EXPECT_NE(live.find("13mo"), std::string::npos) << live;
}

// One browser goes through the whole test, so each part depends on the ticks, threshold and cursor
// the part before it left. That is why `u` and the full round of `t` come between the parts.
TEST(Browser, TicksOneAtATimeSafeOnesTogetherAndCarefulOnesOnlyOnceConfirmed) {
    Browser browser(home, now);
    browser.setReport(sampleReport());
    // a: the safe items the view shows: neither Docker (careful) nor the one in use.
    browser.handle(press('a'));
    EXPECT_EQ(browser.tickedCount(), 4u);
    for (const Finding& f : browser.report().findings)
        EXPECT_EQ(browser.isTicked(f), f.risk == Risk::safe && f.inUse.empty()) << f.path;
    EXPECT_NE(screen(browser).find("Ticked 4 items."), std::string::npos) << screen(browser);
    browser.handle(press(Key::resize)); // a resize keeps the notice
    EXPECT_NE(screen(browser).find("Ticked 4 items."), std::string::npos);
    // The notice and the standing total differ by little: the notice ends in a full stop after
    // "items", while the total goes on with the size, 300 + 120 + 80 + 20 = 520 MB. The cursor is
    // already at the top, so `k` has nowhere to go and Docker stays selected for the Enter further
    // down.
    browser.handle(press('k')); // the next key takes it away
    EXPECT_NE(screen(browser).find("Ticked 4 items \u00B7 520 MB"), std::string::npos)
        << screen(browser);
    browser.handle(press('u'));
    EXPECT_EQ(browser.tickedCount(), 0u);

    // A threshold of 3 months leaves the safe items unused that long: npm (200 days) and
    // one node_modules (100 days); the undated Yarn cache is not "unused".
    browser.handle(press('t'));
    browser.handle(press('t'));
    ASSERT_EQ(browser.unusedDays(), 90);
    EXPECT_NE(screen(browser).find("Unused for: 3 months"), std::string::npos);
    browser.handle(press('a'));
    EXPECT_EQ(browser.tickedCount(), 2u);
    browser.handle(press('u'));
    // Two presses led to 90 days and three more lead back to no threshold, so the cycle has five
    // stops. A stop added to it or taken away changes both loops' counts.
    for (int i = 0; i < 3; ++i)
        browser.handle(press('t'));
    ASSERT_EQ(browser.unusedDays(), std::nullopt) << "the cycle comes back to any age";

    // The careful Docker item asks first: any key but y leaves it unticked.
    browser.handle(press(Key::enter));
    ASSERT_EQ(browser.currentCategory(), "docker");
    browser.handle(press(' '));
    EXPECT_EQ(browser.tickedCount(), 0u);
    // The wider screen leaves room for the whole question on one line; the search would miss it if
    // it were cut or wrapped.
    const std::string asking = screen(browser, 200);
    EXPECT_NE(asking.find("I\u2019ve checked this item and want it gone"), std::string::npos)
        << asking;
    browser.handle(press('n'));
    EXPECT_EQ(browser.tickedCount(), 0u);
    // Docker is the only row of its category, so moving up cannot select another item. The next
    // space therefore asks about the same one again, this time to be answered with `y`.
    browser.handle(press(Key::up));
    browser.handle(press(' '));
    browser.handle(press('y'));
    EXPECT_EQ(browser.tickedCount(), 1u);
    browser.handle(press(Key::up));
    browser.handle(press(' '));
    EXPECT_EQ(browser.tickedCount(), 0u) << "unticking asks nothing";
}

TEST(Browser, TheFilterNarrowsEveryListAndEscClearsIt) {
    Browser browser(home, now);
    browser.setReport(sampleReport());
    // The capitals match "src/site", so the filter ignores case. The first Enter only ends the
    // typing and keeps the filter; the second opens the one category left. Further down, Escape
    // pressed while typing drops the filter, and the open category has its three rows back at
    // once.
    browser.handle(press('/'));
    for (char c : std::string("SITE"))
        browser.handle(press(static_cast<char32_t>(c)));
    browser.handle(press(Key::enter));
    const std::string filtered = screen(browser);
    EXPECT_EQ(filtered.find("npm cache"), std::string::npos) << filtered;
    EXPECT_NE(lineWith(filtered, "Project dependencies").find("1 item"), std::string::npos)
        << filtered;
    browser.handle(press(Key::enter));
    ASSERT_EQ(browser.rows().size(), 1u);
    EXPECT_EQ(browser.rows()[0]->path, home + "/src/site/node_modules");
    browser.handle(press('/'));
    browser.handle(press(Key::escape));
    EXPECT_EQ(browser.rows().size(), 3u);
}

TEST(Browser, AnExclusionHidesWhatItKeepsAndZUndoesItOnlyWhileItsNoticeShows) {
    Browser browser(home, now);
    browser.setReport(sampleReport());
    browser.handle(press('a'));
    for (int i = 0; i < 3; ++i)
        browser.handle(press('j'));
    browser.handle(press(Key::enter));
    ASSERT_EQ(browser.currentCategory(), "project-artifacts");
    browser.handle(press(Key::home));
    // The browser saves no exclusion itself. `handle` returns the request, `excluding()` names the
    // full path, and the caller answers with `excluded()`, or with `undone()` after an undo. Only
    // that answer changes the rows. Here it takes them from three to two and the ticks from four
    // to three.
    ASSERT_EQ(browser.handle(press('x')), Request::exclude);
    EXPECT_EQ(browser.excluding(), home + "/src/app/node_modules");
    browser.excluded("~/src/app/node_modules");
    EXPECT_EQ(browser.rows().size(), 2u);
    EXPECT_EQ(browser.tickedCount(), 3u) << "what is kept out is ticked no more";
    EXPECT_NE(screen(browser).find("z undoes it"), std::string::npos);
    EXPECT_EQ(browser.handle(press('z')), Request::undoExclude);
    browser.undone();
    EXPECT_EQ(browser.rows().size(), 3u);
    // Once another key has taken the notice away, z does nothing.
    browser.handle(press(Key::home));
    browser.handle(press('x'));
    browser.excluded("~/src/app/node_modules");
    browser.handle(press('j'));
    EXPECT_EQ(browser.handle(press('z')), Request::none);
    EXPECT_EQ(browser.rows().size(), 2u);
}

// The test plays the caller's part, in the order the browser expects: `c` asks for a review,
// `showReview` supplies what the checks found, `y` asks for the clean, and then come
// `cleanStarted`, the items' events, `cleanEnded` and finally the new report.
TEST(Browser, ReviewsTheTickedByRiskAndFollowsTheClean) {
    Browser browser(home, now);
    browser.setReport(sampleReport());
    EXPECT_EQ(browser.handle(press('c')), Request::none) << "nothing ticked, nothing to review";
    EXPECT_NE(screen(browser).find("Nothing is ticked"), std::string::npos);
    browser.handle(press('a'));
    ASSERT_EQ(browser.handle(press('c')), Request::review);
    ASSERT_EQ(browser.reviewed().size(), 4u);
    std::vector<std::pair<Finding, std::optional<std::string>>> plan;
    // Each pair holds a finding and, where it will be refused, the reason. The Yarn cache is
    // refused, so its 20 MB leave the 520 MB ticked and the review promises 500 MB.
    for (const Finding& f : browser.reviewed())
        plan.push_back({f, f.title == "Yarn cache"
                               ? std::optional<std::string>("refusing what no scan lists")
                               : std::nullopt});
    browser.showReview(plan);
    const std::string review = screen(browser, 120);
    EXPECT_NE(review.find("Safe \u00B7 regenerated automatically"), std::string::npos) << review;
    EXPECT_NE(review.find("\u2717 refusing what no scan lists"), std::string::npos) << review;
    EXPECT_NE(review.find("Removing them frees 500 MB."), std::string::npos) << review;

    ASSERT_EQ(browser.handle(press('y')), Request::clean);
    // The argument is the free space before the clean. `cleanEnded` gets the free space
    // afterwards, here larger by exactly what the one finished item freed.
    browser.cleanStarted(1'000'000'000);
    const Finding first = browser.reviewed()[0];
    browser.itemStarted(first);
    EXPECT_TRUE(browser.cleaning());
    // q asks while a clean runs; Ctrl-C stops it once.
    EXPECT_EQ(browser.handle(press('q')), Request::none);
    EXPECT_EQ(browser.handle(press('n')), Request::none);
    CleanupOutcome done{first, true,         "deleted",   std::nullopt, false, first.allocatedBytes,
                        0,     std::nullopt, std::nullopt};
    browser.itemEnded(done);
    EXPECT_NE(screen(browser).find(
                  "Freed " + formatBytes(first.allocatedBytes, SmallestUnit::byte) + " so far"),
              std::string::npos)
        << screen(browser);
    EXPECT_EQ(browser.handle(press(Key::interrupt)), Request::stopClean);
    EXPECT_EQ(browser.handle(press(Key::interrupt)), Request::none);
    // Stopping does not end the event stream: every item not yet finished still gets an outcome,
    // here "cancelled". These failures keep their ticks, so of four ticked items three stay
    // ticked.
    for (std::size_t i = 1; i < browser.reviewed().size(); ++i) {
        const Finding& f = browser.reviewed()[i];
        browser.itemEnded(
            {f, false, "cancelled", std::nullopt, false, 0, 0, std::nullopt, std::nullopt});
    }
    browser.cleanEnded(1'000'000'000 + first.allocatedBytes, std::nullopt);
    const std::string result = screen(browser);
    EXPECT_NE(result.find("STOPPED \u00B7 1 OF 4 CLEANED"), std::string::npos) << result;
    EXPECT_NE(result.find("cancelled"), std::string::npos) << result;
    EXPECT_EQ(browser.tickedCount(), 3u) << "what was cleaned is ticked no more";
    // The scan after the clean waits for the result to be left.
    ScanReport after = sampleReport();
    // This removes the npm cache, leaving five of the six findings. The count tells below whether
    // the browser still shows the old report or has taken the new one, which also drops the ticks
    // made on the old.
    after.findings.erase(after.findings.begin() + 1);
    browser.offerReport(after);
    EXPECT_EQ(browser.view(), View::result);
    browser.handle(press(Key::enter));
    EXPECT_EQ(browser.view(), View::overview);
    EXPECT_EQ(browser.report().findings.size(), 5u);
    EXPECT_EQ(browser.tickedCount(), 0u);
}

TEST(Browser, EveryFrameFitsItsScreenAndASmallOneSaysSo) {
    ScanReport report = sampleReport();
    // Long paths and titles of wide characters.
    report.findings.push_back(
        finding("project-artifacts", "node_modules \u9879\u76EE\u9879\u76EE\u9879\u76EE",
                "src/" + std::string(150, 'x') + "/\u9879\u76EE/node_modules", 90, 50));
    for (std::size_t width : {60u, 80u, 133u, 220u}) {
        Browser browser(home, now);
        browser.setReport(report);
        const std::vector<std::vector<Key>> walks{
            {},
            {press('j'), press('j'), press(Key::enter)},
            {press('j'), press('j'), press(Key::enter), press(Key::end), press(Key::right)},
            {press('?')},
            {press('a'), press('c')},
        };
        for (const auto& walk : walks) {
            // Each walk starts in a fresh browser, so its keys always act on the overview and no
            // view or tick carries over. The `browser` outside the loop receives no keys and
            // serves only the check of the screen that is too small.
            Browser b(home, now);
            b.setReport(report);
            for (const Key& key : walk)
                b.handle(key);
            // The walk that ends in `c` only asks for a review; the caller has to supply the plan.
            // A reason of 300 letters without a space is wider than the widest screen tried and
            // offers no place to wrap, so it has to be broken or cut to fit.
            if (b.view() == View::review)
                b.showReview({{b.reviewed()[0], std::string(300, 'w')}});
            const Frame frame = b.render(width, 15);
            EXPECT_EQ(frame.lines.size(), 15u);
            for (const Line& line : frame.lines) {
                std::string text;
                for (const Span& span : line.spans)
                    text += span.text;
                EXPECT_LE(displayWidth(text), width) << text;
            }
        }
        const std::string small = plainText(browser.render(40, 12));
        EXPECT_NE(small.find("This terminal is 40 \u00D7 12"), std::string::npos) << small;
        EXPECT_EQ(small.find("can be freed"), std::string::npos) << small;
    }
}

// At the narrowest width the browser lays out, a category's rows still show each path's
// beginning and end, and the header names its columns whole: the fixed columns take only
// what they hold and the Frees column makes way for the paths.
TEST(Browser, NarrowRowsKeepTheEndOfEveryPath) {
    ScanReport report;
    report.scannedAt = now - 1h;
    report.categories = Catalog::allCategories();
    for (int i = 0; i < 3; ++i) {
        // Sizes of 100, 99 and 98 MB differ so that each row can be found by its size alone,
        // whatever becomes of its title and path on a narrow screen.
        report.findings.push_back(finding("project-artifacts",
                                          "a-rather-long-project-name-" + std::to_string(i),
                                          "work/clients/some-team/a-rather-long-project-name-" +
                                              std::to_string(i) + "/node_modules",
                                          100 - i, 30));
        report.findings.back().exclusiveBytes /= 2; // frees notably less: a Frees column
    }
    Browser browser(home, now);
    browser.setReport(report);
    browser.handle(press(Key::enter));
    ASSERT_EQ(browser.view(), View::category);
    for (std::size_t width : {60u, 80u}) {
        const std::string shown = screen(browser, width, 15);
        const std::string header = lineWith(shown, "Item");
        for (const char* name : {"Age", "Risk", "Item"})
            EXPECT_NE(header.find(name), std::string::npos) << width << ": " << header;
        for (int i = 0; i < 3; ++i) {
            const std::string row = lineWith(shown, std::to_string(100 - i) + " MB");
            EXPECT_TRUE(row.find("~/work/") != std::string::npos && row.ends_with("modules"))
                << width << ": " << row;
        }
    }
    // With 220 columns there is room again, so the Frees column is back. This shows that the
    // halved sizes do call for it and that the narrow layout gave it up for want of space.
    EXPECT_NE(lineWith(screen(browser, 220, 15), "Item").find("Frees"), std::string::npos)
        << screen(browser, 220, 15);
}

} // namespace
} // namespace sorvane::cli::browse
