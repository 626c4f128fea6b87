#pragma once

// The terminal browser's screen model: what is shown (the overview of categories, a
// category's findings, a finding's details, the review, the clean and its result, the
// help), where the cursor is, what is ticked, and what each key does. It draws frames
// of text and asks its driver for what takes the disk (a review's plan, a clean, a scan)
// through requests; it never touches the disk or the terminal itself.

#include "Frame.h"

#include "clean/Cleaner.h"
#include "model/CategoryGroup.h"
#include "model/FindingSort.h"
#include "model/Findings.h"
#include "model/ScanReport.h"
#include "platform/Date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvane::cli::browse {

// A key as the browser reads it.
struct Key {
    enum Code {
        character,
        up,
        down,
        left,
        right,
        pageUp,
        pageDown,
        home,
        end,
        enter,
        backspace,
        escape,
        interrupt,
        resize,
        wheelUp,
        wheelDown,
        click
    };
    Code code = character;
    char32_t character_ = 0; // for `character`
    int row = 0;             // for `click`: the screen line
};

// What the browser asks its driver to do after a key.
// `review` opens the review, or (once back from it) lets go of what it held; `interrupted`
// quits as Ctrl-C does, with its status.
// `exclude` adds `excluding()` to the exclusions, `undoExclude` takes it out again;
// `history` opens the history and `restore` puts back `restoring()` from the Trash.
enum class Request {
    none,
    review,
    clean,
    stopClean,
    quit,
    interrupted,
    exclude,
    undoExclude,
    history,
    restore
};

enum class View { overview, category, details, review, cleaning, result, help, history };

// A line of the history view: a clean's heading or one of its items, with the ID that puts
// it back while it is in the Trash.
struct HistoryLine {
    std::string text;
    bool heading = false;
    std::optional<std::string> restoreID;
    Style style = Style::plain;
};

// The smallest terminal the layout fits; below it a sentence says so.
inline constexpr std::size_t minimumWidth = 60;
inline constexpr std::size_t minimumHeight = 15;

// The age thresholds `t` cycles through: any age, then 1, 3, 6 and 12 months.
inline constexpr std::array<int, 5> thresholdDays{0, 30, 90, 180, 365};

class Browser {
public:
    Browser(std::string home, Date now);

    // A new report (a scan's, or the saved one): the ticks go, the cursor goes to the
    // largest category, and the overview shows.
    void setReport(ScanReport report);
    // A scan's report: shown at once, or once the clean's result is left.
    void offerReport(ScanReport report);
    const ScanReport& report() const { return report_; }
    bool hasReport() const { return hasReport_; }
    void setNow(Date now) { now_ = now; }

    // A scan is running: the screen shows its progress line instead of the lists.
    void setScanning(std::optional<std::string> progress) { scanning_ = std::move(progress); }
    bool scanning() const { return scanning_.has_value(); }

    // A line shown above the footer until the next key.
    void setNotice(std::string notice) { notice_ = std::move(notice); }

    Request handle(const Key& key);

    // The findings the review and the clean are about, in cleaning order.
    const std::vector<Finding>& reviewed() const { return reviewed_; }
    // The driver's answers: the review's plan (or the sentence why no clean can start), the
    // clean's progress and its end.
    void showReview(std::vector<std::pair<Finding, std::optional<std::string>>> plan);
    void refuseReview(std::string sentence);
    void cleanStarted(std::int64_t freeBefore);
    void itemStarted(const Finding& finding);
    void itemEnded(const CleanupOutcome& outcome);
    void cleanEnded(std::int64_t freeAfter, std::optional<std::string> historyFailure);
    bool cleaning() const { return view() == View::cleaning && !cleanDone_; }

    // The path `x` asks to exclude; once added, excluded() hides what is in it and offers
    // z while the notice shows; undone() shows it again.
    const std::string& excluding() const { return excluding_; }
    void excluded(const std::string& entry);
    void undone();
    // The history view's lines (the summary first); restoring() is the ID `r` asks for.
    void showHistory(std::vector<HistoryLine> lines);
    const std::string& restoring() const { return restoring_; }

    View view() const { return views_.back(); }
    Frame render(std::size_t width, std::size_t height) const;

    // What a test looks at.
    std::size_t tickedCount() const { return tickedCount_; }
    std::optional<int> unusedDays() const;
    FindingSort sortOrder() const { return sort_; }
    const std::vector<const Finding*>& rows() const { return rows_; }
    std::size_t rowCursor() const { return rowCursor_; }
    std::optional<std::string> currentCategory() const;
    bool isTicked(const Finding& finding) const;

private:
    struct Entry { // a line of the overview: a section heading or a category
        std::string title;
        std::int64_t bytes = 0;
        std::size_t count = 0;
        std::optional<std::size_t> group; // into groups_, for a category
    };
    enum class Status { pending, running, cleaned, partial, skipped };
    struct CleanItem {
        Finding finding;
        std::optional<std::string> problem; // the guard's refusal in the plan
        Status status = Status::pending;
        std::string message;
        std::optional<CleanupFix> fix;
        std::int64_t freedBytes = 0;
        std::int64_t trashedBytes = 0;
    };

    std::size_t indexOf(const Finding& finding) const;
    const Finding* findById(const std::string& id) const;
    std::int64_t exclusiveBytes(const std::vector<const Finding*>& findings) const;
    std::int64_t tickedBytes() const;
    bool isSafePickHere(const Finding& finding) const;
    std::int64_t groupBytes(const CategoryGroup& group) const;
    void rebuild();     // the groups and the overview's entries
    void rebuildRows(); // the open category's rows
    void openCategory(std::size_t group);
    void moveCursor(std::ptrdiff_t by, bool toEnd = false);
    void tick(const Finding& finding, bool on);
    Request handleList(const Key& key);
    Request handleFilter(const Key& key);
    Request handleReview(const Key& key);
    std::size_t listHeight() const;
    void clickRow(int row);

    Line titleBar(std::size_t width) const;
    std::vector<Line> footer(std::size_t width) const;
    void renderOverview(std::vector<Line>& out, std::size_t width, std::size_t height) const;
    void renderCategory(std::vector<Line>& out, std::size_t width, std::size_t height) const;
    void renderDetails(std::vector<Line>& out, std::size_t width) const;
    void renderReview(std::vector<Line>& out, std::size_t width, std::size_t height) const;
    void renderCleaning(std::vector<Line>& out, std::size_t width, std::size_t height) const;
    void renderHelp(std::vector<Line>& out, std::size_t width) const;
    void renderHistory(std::vector<Line>& out, std::size_t width, std::size_t height) const;
    Request handleHistory(const Key& key);
    // How a category's rows share the screen's width.
    struct RowColumns {
        bool frees = false;
        std::size_t risk = 0, title = 0, path = 0;
    };
    // The columns for the rows from `first` to `last` on a screen of `width`.
    RowColumns rowColumns(std::size_t width, std::size_t first, std::size_t last) const;
    Line findingRow(const Finding& f, const RowColumns& columns, bool atCursor) const;

    std::string home_;
    Date now_;
    ScanReport report_;
    bool hasReport_ = false;
    std::optional<ExclusiveBytesIndex> index_;
    std::optional<std::string> scanning_;
    std::string notice_;

    std::size_t threshold_ = 0; // into thresholdDays
    FindingSort sort_ = FindingSort::size;
    std::string filter_;
    bool editingFilter_ = false;

    std::vector<char> ticked_; // by report position
    std::size_t tickedCount_ = 0;
    // A careful finding waiting for its own confirmation before it is ticked.
    std::optional<std::size_t> confirming_;
    bool confirmingQuit_ = false;

    std::vector<View> views_{View::overview};
    std::vector<CategoryGroup> groups_;
    std::vector<std::int64_t> groupSizes_; // by group
    std::int64_t freeableBytes_ = 0;
    std::unordered_map<std::string, std::size_t> groupTicks_; // by category
    mutable std::optional<std::int64_t> tickedBytes_;
    std::vector<Entry> entries_;
    std::size_t entryCursor_ = 0;
    std::size_t entryTop_ = 0;
    std::optional<std::size_t> openGroup_;
    std::vector<const Finding*> rows_;
    std::size_t rowCursor_ = 0;
    const Finding* details_ = nullptr;
    bool showFrees_ = false; // a row of the category frees notably less than its size
    mutable std::size_t rowTop_ = 0;
    mutable std::size_t lastHeight_ = 24;

    std::optional<ScanReport> pending_;
    std::vector<char> hidden_; // by report position: what an exclusion of this session keeps
    std::string excluding_;
    std::optional<std::string> undoEntry_; // while its notice shows
    std::vector<std::size_t> undoPositions_;
    std::vector<HistoryLine> history_;
    std::size_t historyCursor_ = 0;
    mutable std::size_t historyTop_ = 0;
    std::string restoring_;
    std::vector<Finding> reviewed_;
    std::vector<CleanItem> items_;
    std::optional<std::string> reviewRefusal_;
    std::size_t reviewTop_ = 0;
    bool cleanDone_ = false;
    bool stopping_ = false;
    std::int64_t freeBefore_ = 0, freeAfter_ = 0;
    std::optional<std::string> running_; // what the running item's tool is
    std::optional<std::string> historyFailure_;
};

} // namespace sorvane::cli::browse
