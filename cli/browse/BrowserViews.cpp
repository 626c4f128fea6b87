// What each view of the browser draws.

#include "Browser.h"

#include "CleanRun.h"
#include "ReportTable.h"

#include "model/FindingGroups.h"
#include "model/Findings.h"
#include "model/TextFormat.h"

#include <algorithm>

namespace sorvane::cli::browse {

namespace {

// The smallest unit is the byte, so a small figure is not rounded away to nothing.
std::string bytes(std::int64_t value) {
    return formatBytes(value, SmallestUnit::byte);
}

// Builds a line of one span. Its fill is left at the default, so a caller that wants the cursor's
// bar across the line sets fill afterwards, as renderHistory() does.
Line text(std::string line, Style style = Style::plain) {
    return {{{std::move(line), style}}};
}

// Being in use outranks the finding's own risk: a safe finding that a program has open is drawn in
// the careful style, just as a careful one is.
Style riskStyle(const Finding& f) {
    if (!f.inUse.empty() || f.risk == Risk::careful)
        return Style::careful;
    return f.risk == Risk::review ? Style::review : Style::safe;
}

// The columns of a finding's row: tick, size, frees, age, risk; title and path share the
// rest.
constexpr std::size_t sizeWidth = 9, agesWidth = 6;

// An empty answer means that the finding frees about what its size says. renderDetails() relies on
// that too: it tests for the empty string to decide whether to add the "frees" figure.
std::string freesColumn(const Finding& f) {
    if (!f.freesNotablyLess())
        return "";
    return bytes(f.exclusiveBytes);
}

// A finding without a known last activity gets a dash, so the column is not blank.
std::string ageColumn(const Finding& f, Date now) {
    return f.lastActivity ? shortAge(*f.lastActivity, now) : "\u2014";
}

// The first line shown of a list of `count` lines in `rows` rows, from `top`, so that the
// cursor stays in sight and no room is left below the last line.
std::size_t inSight(std::size_t cursor, std::size_t top, std::size_t rows, std::size_t count) {
    // Needs a cursor below `count` and at least one row; the callers return early on an empty list
    // and pass 1 or more rows. Moving up past the top makes the cursor's line the first one.
    if (cursor < top)
        top = cursor;
    if (cursor >= top + rows)
        top = cursor + 1 - rows;
    // Comes last, for lists that got shorter or screens that got taller. With 30 lines and 10
    // rows, top 25 becomes 20; with 8 lines it becomes 0. This cannot hide the cursor, because the
    // last line is then in sight.
    if (top + rows > count)
        top = count > rows ? count - rows : 0;
    return top;
}

// Takes an int because Browser::Status is private to the class. The numbers follow the order of
// that enum (running 1, cleaned 2, partial 3, skipped 4), so reordering the enum changes the marks
// without an error. Pending, 0, falls through to the dot.
const char* statusMark(int status) {
    switch (status) {
    case 1:
        return "\u2026"; // running
    case 2:
        return "\u2713";
    case 3:
        return "\u25D0";
    case 4:
        return "\u2717";
    }
    return "\u00B7";
}

} // namespace

// The fixed columns take what the rows in sight hold; the path, which people decide by, comes
// before the Frees column (the details still show it) and, down to a floor, before the title.
Browser::RowColumns Browser::rowColumns(std::size_t width, std::size_t first,
                                        std::size_t last) const {
    // Worked example, with "Risk" 4 wide, titles up to 30 and paths up to 50, and rows that have a
    // Frees figure. At width 100, 66 columns remain beside Frees: it stays, the title gets 22 and
    // the path 43. At width 80 only 46 would remain, so Frees goes, 56 are shared, and the title
    // gets 18 and the path 37.
    RowColumns columns;
    columns.risk = displayWidth("Risk");
    std::size_t titles = 0, paths = 0;
    // Only the rows in sight are measured, so the columns may shift while scrolling. `last` may
    // lie past the end of the list, which the second test allows for.
    for (std::size_t i = first; i < last && i < rows_.size(); ++i) {
        columns.risk = std::max(columns.risk, displayWidth(riskText(*rows_[i])));
        titles = std::max(titles, displayWidth(displayTitle(*rows_[i])));
        paths = std::max(paths, displayWidth(homeRelative(rows_[i]->path, home_)));
    }
    // What is left for title and path once the tick, size, age and risk columns, each with its
    // blank, are taken out, with or without Frees. The sum must match the spans findingRow()
    // pushes, or rows overrun the screen.
    const auto rest = [&](bool frees) {
        const std::size_t fixed =
            2 + sizeWidth + 1 + (frees ? sizeWidth + 1 : 0) + agesWidth + 1 + columns.risk + 1;
        // The sizes are unsigned: without this test a narrow screen would wrap round to a huge
        // width.
        return width > fixed ? width - fixed : 0;
    };
    // Titles are not pushed under 12 columns to make room for Frees, or under their own longest
    // width when that is shorter.
    const std::size_t titleFloor = std::min<std::size_t>(titles, 12);
    // Frees stays when everything fits beside it, or at least when the title's floor and 40
    // columns of path do (fewer if the longest path is shorter).
    columns.frees = showFrees_ && (rest(true) >= titles + 1 + paths ||
                                   rest(true) >= titleFloor + 1 + std::min<std::size_t>(paths, 40));
    const std::size_t room = rest(columns.frees);
    // When both fit, the title column is just as wide as its longest title and the path gets the
    // remainder.
    if (titles + 1 + paths <= room) {
        columns.title = titles;
    } else {
        // The paths whole where they fit: the titles give way first, down to a third.
        const std::size_t floor = std::min(titles, std::max(titleFloor, room / 3));
        // What the title may have if the longest path is shown whole, less the blank between them;
        // zero when the path alone fills the room.
        const std::size_t left = room > paths + 1 ? room - 1 - paths : 0;
        // The title gets the larger of its floor and that leftover, but not more than its longest
        // text or the room itself, so that the subtraction for the path below holds.
        columns.title = std::min({std::max(floor, left), titles, room});
    }
    columns.path = room > columns.title + 1 ? room - columns.title - 1 : 0;
    return columns;
}

// Every column but the last ends in one blank, and the order is tick, size, frees, age, risk,
// title, path. The heading line in renderCategory() repeats these widths by hand, so the two have
// to change together.
Line Browser::findingRow(const Finding& f, const RowColumns& columns, bool atCursor) const {
    Line line;
    // The cursor is shown by the line's fill alone; the spans keep their own styles.
    line.fill = atCursor ? Style::cursor : Style::plain;
    line.spans.push_back({isTicked(f) ? "\u2713 " : "  ", Style::strong});
    // An unreadable finding has no size to trust, so it says "unknown" where a figure would
    // mislead.
    line.spans.push_back(
        {padded(f.isUnreadable() ? "unknown" : bytes(f.allocatedBytes), sizeWidth, true) + " ",
         Style::strong});
    if (columns.frees)
        line.spans.push_back({padded(freesColumn(f), sizeWidth, true) + " ", Style::dim});
    line.spans.push_back({padded(ageColumn(f, now_), agesWidth, true) + " ", Style::plain});
    line.spans.push_back({padded(riskText(f), columns.risk) + " ", riskStyle(f)});
    line.spans.push_back({padded(displayTitle(f), columns.title) + " ", Style::plain});
    line.spans.push_back({fitText(homeRelative(f.path, home_), columns.path), Style::dim});
    return line;
}

Line Browser::titleBar(std::size_t width) const {
    std::string left = " Sorvane";
    // While a scan runs the total would be that of the report about to be replaced, so it is left
    // out.
    if (hasReport_ && !scanning_)
        left += " \u00B7 " + bytes(freeableBytes_) + " can be freed";
    std::string right = "Unused for: " + thresholdLabel(unusedDays()) +
                        " \u00B7 Sort: " + std::string(label(sort_)) + " ";
    // The two halves need at least one blank between them. On 60 columns, 59 used still fits; at
    // 60 the threshold and sort are dropped and the left half fills the bar.
    const std::size_t used = displayWidth(left) + displayWidth(right);
    if (used + 1 > width)
        return {{{padded(left, width), Style::bar}}, Style::bar};
    return {{{left + spaces(width - used) + right, Style::bar}}, Style::bar};
}

// Gives one or two lines of message and then the bar of keys. render() sizes the body from the
// number of lines returned, so a question that takes two lines costs the list one.
std::vector<Line> Browser::footer(std::size_t width) const {
    std::vector<Line> lines;
    // A question takes two lines at most, so that its words stay whole.
    const auto ask = [&](const std::string& question) {
        // Capped, not set, to two: a question that fits on one line must not gain an empty second
        // one.
        std::vector<std::string> said = wrapped(question, width);
        said.resize(std::min<std::size_t>(said.size(), 2));
        for (std::string& line : said)
            lines.push_back(text(std::move(line), Style::careful));
    };
    // The order of these cases is their priority: typing a filter hides a question, a question
    // hides the notice, and the notice hides the status. Only one of them shows at a time.
    if (editingFilter_) {
        lines.push_back(text(fitText("Filter: " + filter_ + "\u2588", width), Style::strong));
    } else if (confirming_) {
        ask("Careful: " + displayTitle(report_.findings[*confirming_]) +
            " may hold data you can\u2019t get back. I\u2019ve checked this item and want it "
            "gone? y ticks it, any other key does not.");
    } else if (confirmingQuit_) {
        ask("A clean is running. Quit, stopping it after the item in progress? y quits, any "
            "other key goes on.");
    } else if (!notice_.empty()) {
        lines.push_back(text(fitText(notice_, width), Style::strong));
    } else {
        // May stay empty. The line is pushed all the same, so the list does not jump by a line
        // when the first item is ticked.
        std::string status;
        if (tickedCount_ > 0)
            status = "Ticked " + counted(static_cast<std::int64_t>(tickedCount_), "item") +
                     " \u00B7 " + bytes(tickedBytes()) + " \u00B7 c to review";
        if (!filter_.empty())
            status += (status.empty() ? "" : "   ") + std::string("Filter: ") + filter_ +
                      " (/ changes it, Esc there clears it)";
        lines.push_back(text(fitText(status, width)));
    }
    // The keys of the view, the most needed first: those that do not fit are left out,
    // ? help and q quit last, which always show.
    std::vector<std::string> keys;
    // Within each list the order matters: the loop below drops keys from the end.
    switch (view()) {
    case View::overview:
        keys = {"Enter open", "\u2191\u2193 move", "c review", "a tick safe", "t age",
                "s sort",     "/ filter",          "u untick"};
        break;
    case View::category:
        keys = {"Space tick",     "\u2191\u2193 move",
                "\u2192 details", "\u2190 back",
                "c review",       "a safe",
                "t age",          "s sort",
                "/ filter",       "u untick"};
        break;
    case View::details:
        keys = {"Space tick", "\u2190 back", "c review", "x exclude"};
        break;
    case View::review:
        // After a refusal there is no plan to accept, so y is not offered.
        keys = reviewRefusal_
                   ? std::vector<std::string>{"n back"}
                   : std::vector<std::string>{"y clean", "n back", "\u2191\u2193 scroll"};
        break;
    case View::cleaning:
        keys = {stopping_ ? "Stopping\u2026" : "Ctrl-C stop"};
        break;
    case View::result:
        keys = {"Enter back to the list", "\u2191\u2193 scroll"};
        break;
    case View::help:
        keys = {"any key back"};
        break;
    case View::history:
        keys = {"r put back", "\u2191\u2193 move", "\u2190 back"};
        break;
    }
    // Help, cleaning, result and review show only q here; the other views show ? as well.
    const std::vector<std::string> always = view() == View::help || view() == View::cleaning ||
                                                    view() == View::result || view() == View::review
                                                ? std::vector<std::string>{"q quit"}
                                                : std::vector<std::string>{"? help", "q quit"};
    std::string shown;
    // Tries all the keys first, then one fewer each time until the line fits. The decrement inside
    // the condition lets the unsigned count reach 0, where only the fixed keys remain, and still
    // end the loop.
    for (std::size_t count = keys.size() + 1; count-- > 0;) {
        shown.clear();
        for (std::size_t i = 0; i < count; ++i)
            shown += " " + keys[i] + " ";
        for (const std::string& key : always)
            shown += " " + key + " ";
        if (displayWidth(shown) <= width)
            break;
    }
    lines.push_back({{{padded(shown, width), Style::bar}}, Style::bar});
    return lines;
}

// Composes a frame of title bar, body and footer that together make exactly `height` lines. It is
// const, yet updates the mutable scroll positions, since how far a list must scroll is known only
// once its height is.
Frame Browser::render(std::size_t width, std::size_t height) const {
    Frame frame{width, height, {}};
    // Kept before the size test, so a terminal that is too small is recorded too.
    lastHeight_ = height;
    // Returning here means that the views below get at least 60 columns and 15 lines. Their
    // unsigned subtractions, such as width - 34 in the overview, count on it.
    if (width < minimumWidth || height < minimumHeight) {
        const std::string sentence =
            "This terminal is " + std::to_string(width) + " \u00D7 " + std::to_string(height) +
            ": the browser needs " + std::to_string(minimumWidth) + " \u00D7 " +
            std::to_string(minimumHeight) + ". Make it larger, or press q to quit.";
        // On a very low terminal the sentence is cut at the last line, so the frame does not grow
        // past the screen.
        for (std::string& line : wrapped(sentence, width))
            if (frame.lines.size() < height)
                frame.lines.push_back(text(std::move(line)));
        return frame;
    }
    frame.lines.push_back(titleBar(width));
    std::vector<Line> foot = footer(width);
    // One line goes to the title bar. On 24 lines, a footer of two leaves 21 for the body and one
    // of three leaves 20. At the minimum height at least 11 remain, as the footer has three lines
    // at most.
    const std::size_t body = height - 1 - foot.size();
    std::vector<Line> lines;
    // A running scan, and then a missing report, are tested before the view: in both cases no view
    // is drawn, whichever one is open.
    if (scanning_) {
        lines.push_back(text(""));
        lines.push_back(text(" Scanning\u2026", Style::strong));
        lines.push_back(text(" " + fitText(*scanning_, width - 2)));
        lines.push_back(text(""));
        lines.push_back(text(fitText(" Sizes and dates only. Nothing is changed and nothing leaves "
                                     "this computer.",
                                     width),
                             Style::dim));
    } else if (!hasReport_) {
        lines.push_back(text(" No report yet."));
    } else {
        switch (view()) {
        case View::overview:
            renderOverview(lines, width, body);
            break;
        case View::category:
            renderCategory(lines, width, body);
            break;
        case View::details:
            renderDetails(lines, width);
            break;
        case View::review:
            renderReview(lines, width, body);
            break;
        case View::cleaning:
        case View::result:
            renderCleaning(lines, width, body);
            break;
        case View::help:
            renderHelp(lines, width);
            break;
        case View::history:
            renderHistory(lines, width, body);
            break;
        }
    }
    // Cut first, then filled with empty lines, so the footer sits at the bottom whatever the view
    // produced. renderDetails() and renderHelp() are not told the height and depend on this cut.
    lines.resize(std::min(lines.size(), body));
    while (lines.size() < body)
        lines.push_back({});
    frame.lines.insert(frame.lines.end(), lines.begin(), lines.end());
    frame.lines.insert(frame.lines.end(), foot.begin(), foot.end());
    return frame;
}

void Browser::renderOverview(std::vector<Line>& out, std::size_t width, std::size_t height) const {
    std::string subtitle = " Scanned " + localDay(report_.scannedAt, now_, true) + " \u00B7 " +
                           bytes(report_.volumeFreeBytes) + " free of " +
                           bytes(report_.volumeTotalBytes);
    if (report_.excludedCount > 0)
        subtitle += " \u00B7 " + counted(report_.excludedCount, "item") + " excluded";
    out.push_back(text(fitText(subtitle, width), Style::dim));
    out.push_back({});
    // The filter decides the wording: an empty list under a filter does not mean that the scan
    // found nothing.
    if (entries_.empty()) {
        out.push_back(text(filter_.empty() ? " Nothing found." : " Nothing matches the filter."));
        return;
    }
    // The subtitle and the blank line under it take two lines of the body.
    const std::size_t rows = height > 2 ? height - 2 : 1;
    // The cursor stays in sight.
    std::size_t& top = const_cast<std::size_t&>(entryTop_);
    // Scrolling up to a section's first category brings its heading along: with the heading at 4,
    // the cursor at 5 and the top at 7, the top becomes 4 rather than 5.
    if (entryCursor_ < top)
        top =
            entryCursor_ > 0 && !entries_[entryCursor_ - 1].group ? entryCursor_ - 1 : entryCursor_;
    if (entryCursor_ >= top + rows)
        top = entryCursor_ + 1 - rows;
    for (std::size_t i = top; i < entries_.size() && i < top + rows; ++i) {
        const Entry& entry = entries_[i];
        const std::string size = bytes(entry.bytes);
        // An entry without a group is a section heading: it is drawn dim, with its total, and has
        // neither count nor tick mark.
        if (!entry.group) {
            std::string heading = entry.title;
            // toupper() is undefined for negative values, which a plain char may hold for bytes
            // outside ASCII; hence the unsigned char parameter.
            std::transform(heading.begin(), heading.end(), heading.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // The widths add up to the screen's: width - 12 for the title, 11 for the size and a
            // closing blank.
            out.push_back(
                text(padded(" " + heading, width - 12) + padded(size, 11, true) + " ", Style::dim));
            continue;
        }
        // A category missing from the map has no ticks. find() is used because the subscript
        // operator would insert and is not available in a const method.
        const auto tickedHere = groupTicks_.find(groups_[*entry.group].id());
        const std::size_t ticks = tickedHere == groupTicks_.end() ? 0 : tickedHere->second;
        const std::string mark = ticks > 0 ? "\u2713" + std::to_string(ticks) : "";
        Line line;
        line.fill = i == entryCursor_ ? Style::cursor : Style::plain;
        // The 34 columns kept back are those of the spans that follow: 12 for the count, 8 for the
        // tick mark, 13 for the size and one blank.
        line.spans.push_back({padded("   " + entry.title, width - 34), Style::plain});
        line.spans.push_back(
            {padded(counted(static_cast<std::int64_t>(entry.count), "item"), 12, true),
             Style::dim});
        line.spans.push_back({padded(mark, 8, true), Style::strong});
        line.spans.push_back({padded(size, 13, true) + " ", Style::strong});
        out.push_back(std::move(line));
    }
}

void Browser::renderCategory(std::vector<Line>& out, std::size_t width, std::size_t height) const {
    // Requires an open category: openGroup_ is dereferenced without a test and must be an index
    // into groups_.
    const CategoryGroup& group = groups_[*openGroup_];
    out.push_back(text(fitText(" " + group.category.title + " \u00B7 " +
                                   counted(static_cast<std::int64_t>(rows_.size()), "item") +
                                   " \u00B7 " + bytes(groupSizes_[*openGroup_]),
                               width),
                       Style::strong));
    // The explanation in two lines at most; the last says "…" when there is more.
    std::vector<std::string> explanation = wrapped(group.category.explanation, width - 2);
    // Only an explanation that is really cut gets the mark; one of exactly two lines is left as it
    // is.
    if (explanation.size() > 2) {
        explanation.resize(2);
        // Whole words, then "…".
        std::string& last = explanation[1];
        // Drops one word at a time until the mark fits too. A last word with no space before it is
        // erased whole, which empties the line and ends the loop.
        while (!last.empty() && displayWidth(last + " \u2026") > width - 2) {
            const std::size_t space = last.rfind(' ');
            last.erase(space == std::string::npos ? 0 : space);
        }
        last += " \u2026";
    }
    // Also pads a short explanation to two lines, so the column headings stay on the same line in
    // each category.
    explanation.resize(2);
    for (const std::string& line : explanation)
        out.push_back(text(" " + line, Style::dim));
    if (rows_.empty()) {
        out.push_back({});
        out.push_back(text(" Nothing here passes the age threshold (t changes it)."));
        return;
    }
    // Four lines are taken above the rows: the title, two of explanation and the column headings.
    const std::size_t rows = height > 4 ? height - 4 : 1;
    // The top has to be settled before the columns are measured, since rowColumns() looks at just
    // the rows that will be drawn. Its result then serves both the headings and the rows.
    rowTop_ = inSight(rowCursor_, rowTop_, rows, rows_.size());
    const RowColumns columns = rowColumns(width, rowTop_, rowTop_ + rows);
    // The two leading blanks stand over the tick column.
    out.push_back(text("  " + padded("Size", sizeWidth, true) + " " +
                           (columns.frees ? padded("Frees", sizeWidth, true) + " " : "") +
                           padded("Age", agesWidth, true) + " " + padded("Risk", columns.risk) +
                           " " + padded("Item", columns.title) + " " +
                           fitText("Where it is", columns.path),
                       Style::dim));
    for (std::size_t i = rowTop_; i < rows_.size() && i < rowTop_ + rows; ++i)
        out.push_back(findingRow(*rows_[i], columns, i == rowCursor_));
}

// Requires details_ to point at a finding; it is dereferenced without a test.
void Browser::renderDetails(std::vector<Line>& out, std::size_t width) const {
    const Finding& f = *details_;
    // Labels take 20 columns and a blank, and the value wraps in the rest. Only the first wrapped
    // line carries the label; the others are indented under the value.
    const auto add = [&](const std::string& label, const std::string& value,
                         Style style = Style::plain) {
        bool first = true;
        for (std::string& line : wrapped(value, width > 21 ? width - 21 : 1)) {
            out.push_back({{{padded(first ? " " + label : "", 20) + " ", Style::dim},
                            {std::move(line), style}}});
            first = false;
        }
    };
    out.push_back(
        text(fitText(" " + (isTicked(f) ? std::string("\u2713 ") : "") + rowTitle(f), width),
             Style::strong));
    out.push_back({});
    add("Where it is", homeRelative(f.path, home_));
    std::string size = f.isUnreadable() ? "unknown" : bytes(f.allocatedBytes);
    if (!freesColumn(f).empty())
        size += " \u00B7 frees " + bytes(f.exclusiveBytes);
    add("Size", size);
    add("Risk", riskText(f), riskStyle(f));
    if (const auto kind = f.kindLabel())
        add("Kind", *kind);
    add("Last used", f.lastActivity ? longAge(*f.lastActivity, now_) + " (" +
                                          localDay(*f.lastActivity, now_, true) + ")"
                                    : "No activity data");
    // Each signal gets its own line, indented under "Last used". One without a date still shows,
    // with a dash, because its detail may say something.
    if (f.context)
        for (const ActivityContext::Signal& signal : f.context->signals()) {
            std::string value = signal.date ? localDay(*signal.date, now_, false) + " (" +
                                                  longAge(*signal.date, now_) + ")"
                                            : "\u2014";
            if (signal.detail)
                value += " \u00B7 " + *signal.detail;
            add("  " + std::string(label(signal.source)), value);
        }
    add("On clean", f.action.summary());
    // The line is left out when the report does not know the category or the category has no hint.
    if (const auto category = report_.category(f.categoryID); category && category->restoreHint)
        add("Comes back", *category->restoreHint);
    // An empty string here means that no program uses the finding; both the wording and the style
    // below follow from it.
    std::string users;
    for (const ProcessUse& use : f.inUse)
        users +=
            (users.empty() ? "" : ", ") + use.program + " (PID " + std::to_string(use.pid) + ")";
    add("In use", users.empty() ? "no" : users, users.empty() ? Style::plain : Style::careful);
    add("In git", f.isInGit() ? "yes: git tracks files in it" : "no",
        f.isInGit() ? Style::careful : Style::plain);
    for (const std::string& note : f.notes)
        add("Note", note);
}

// Has three states, tested in this order: a refusal, no plan yet (items_ is empty, so the checks
// are still going on), and the plan itself.
void Browser::renderReview(std::vector<Line>& out, std::size_t width, std::size_t height) const {
    if (reviewRefusal_) {
        out.push_back({});
        for (std::string& line : wrapped(*reviewRefusal_, width - 2))
            out.push_back(text(" " + line, Style::bad));
        return;
    }
    if (items_.empty()) {
        out.push_back(text(" Checking the items\u2026"));
        return;
    }
    // Items the checks refuse stay in the list with their reason but do not count in the sentence
    // on what the clean frees.
    std::vector<Finding> passing;
    for (const CleanItem& item : items_)
        if (!item.problem)
            passing.push_back(item.finding);
    const CleanFigures figures = cleanFigures(passing);
    out.push_back(
        text(fitText(" Review \u00B7 " + counted(static_cast<std::int64_t>(items_.size()), "item"),
                     width),
             Style::strong));
    out.push_back(text(fitText(
        passing.empty()
            ? " The safety checks refuse every item: nothing can be cleaned."
            : " Removing " + std::string(passing.size() == 1 ? "it" : "them") + " frees " +
                  freesText(figures.freedBytes, figures.trashedBytes, SmallestUnit::byte) + ".",
        width)));
    std::vector<Line> lines;
    // The riskiest items come first, so they are seen without scrolling.
    for (Risk risk : {Risk::careful, Risk::review, Risk::safe}) {
        // Collected for the section's total and to skip a risk without items. Refused items are
        // included here, so the section totals can add up to more than the sentence above.
        std::vector<Finding> group;
        for (const CleanItem& item : items_)
            if (item.finding.risk == risk)
                group.push_back(item.finding);
        if (group.empty())
            continue;
        std::string title(label(risk));
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        const char* explanation = risk == Risk::safe     ? "regenerated automatically"
                                  : risk == Risk::review ? "regenerable, but slow to rebuild"
                                                         : "may hold data you can\u2019t get back";
        lines.push_back({});
        lines.push_back(
            {{{padded(" " + title + " \u00B7 " + explanation, width - 12), Style::strong},
              {padded(bytes(totalExclusiveBytes(group)), 11, true), Style::strong}}});
        for (const CleanItem& item : items_) {
            if (item.finding.risk != risk)
                continue;
            const Finding& f = item.finding;
            const std::string action = f.action.summary();
            // Mark indent 3, size 9 and a blank, action 20 and a blank: 34 in all. On 80 columns
            // 46 remain; the title takes up to a third, 15, and the path the other 30 after a
            // blank.
            const std::size_t fixed = 3 + sizeWidth + 1 + 20 + 1;
            const std::size_t rest = width > fixed ? width - fixed : 0;
            const std::size_t titleWidth = std::min(displayWidth(rowTitle(f)), rest / 3);
            lines.push_back(
                {{{"   " + padded(bytes(f.allocatedBytes), sizeWidth, true) + " ", Style::strong},
                  {padded(action, 20) + " ", Style::dim},
                  {padded(rowTitle(f), titleWidth) + " ", Style::plain},
                  {fitText(homeRelative(f.path, home_), rest - titleWidth - 1), Style::dim}}});
            if (item.problem)
                for (std::string& line : wrapped("\u2717 " + *item.problem, width - 5))
                    lines.push_back(text("     " + line, Style::bad));
        }
    }
    // The heading and the sentence under it stay in place; only the sections scroll.
    const std::size_t room = height > 2 ? height - 2 : 1;
    // Limits the scroll for this drawing without changing reviewTop_: with 30 lines and room for
    // 19, a reviewTop_ of 15 draws from 11, so the last line stays at the bottom.
    const std::size_t top = std::min(reviewTop_, lines.size() > room ? lines.size() - room : 0);
    for (std::size_t i = top; i < lines.size() && i < top + room; ++i)
        out.push_back(lines[i]);
}

// Draws both the running clean and its result; cleanDone_, not the view, picks the heading. The
// figures are added up from items_ at each drawing, so there is no separate total to keep in step.
void Browser::renderCleaning(std::vector<Line>& out, std::size_t width, std::size_t height) const {
    std::size_t finished = 0, cleaned = 0;
    std::int64_t freed = 0, trashed = 0;
    for (const CleanItem& item : items_) {
        // A partial or skipped item is finished but not cleaned. With 3 cleaned, 1 partial and 1
        // skipped of 5, the progress reads 5 of 5 and the result 3 of 5.
        if (item.status != Status::pending && item.status != Status::running)
            ++finished;
        if (item.status == Status::cleaned)
            ++cleaned;
        freed += item.freedBytes;
        trashed += item.trashedBytes;
    }
    const std::string total = std::to_string(items_.size());
    if (cleanDone_) {
        const bool stopped = stopping_;
        out.push_back(text(" " + std::string(stopped ? "STOPPED" : "DONE") + " \u00B7 " +
                               std::to_string(cleaned) + " OF " + total + " CLEANED",
                           Style::strong));
        // Free space belongs to the whole volume, so it can shrink during a clean if something
        // else writes. The sign is therefore written apart and bytes() gets the magnitude: 50 GB
        // before and 47 GB after gives a minus and 3 GB.
        const std::int64_t gain = freeAfter_ - freeBefore_;
        const char* sign = gain == 0 ? "" : gain > 0 ? "+" : "-";
        out.push_back(
            text(fitText(" Free space: " + bytes(freeBefore_) + " before, " + bytes(freeAfter_) +
                             " after (" + sign + bytes(gain >= 0 ? gain : -gain) + ").",
                         width)));
        if (trashed > 0)
            out.push_back(text(fitText(" " + bytes(trashed) +
                                           " went to the Trash: emptying the Trash frees that too.",
                                       width)));
        if (historyFailure_)
            for (std::string& line : wrapped(*historyFailure_, width - 2))
                out.push_back(text(" " + line, Style::bad));
    } else {
        out.push_back(
            text(" CLEANING \u00B7 " + std::to_string(finished) + " OF " + total, Style::strong));
        std::string figures = " Freed " + bytes(freed) + " so far";
        if (trashed > 0)
            figures += " \u00B7 " + bytes(trashed) + " to the Trash";
        out.push_back(text(fitText(figures, width)));
        // Pushed even when nothing runs, as an empty line, so the list below does not move between
        // items.
        out.push_back(text(fitText(running_ ? " Running " + *running_ : "", width), Style::dim));
    }
    std::vector<Line> lines;
    lines.push_back({});
    for (const CleanItem& item : items_) {
        const Style style = item.status == Status::cleaned   ? Style::good
                            : item.status == Status::skipped ? Style::bad
                            : item.status == Status::partial ? Style::review
                                                             : Style::plain;
        // A cleaned or partial item shows what was actually freed or moved to the Trash; the
        // others show the size the scan found.
        const std::string figure = item.status == Status::cleaned || item.status == Status::partial
                                       ? bytes(item.freedBytes + item.trashedBytes)
                                       : bytes(item.finding.allocatedBytes);
        // The cast is what ties the enum's order to statusMark(). The mark with its blanks takes 3
        // columns and the size with its blank 10, which is the sizeWidth + 4 kept back from the
        // text.
        lines.push_back(
            {{{" " + std::string(statusMark(static_cast<int>(item.status))) + " ", style},
              {padded(figure, sizeWidth, true) + " ", Style::strong},
              {fitText(rowTitle(item.finding) + " \u00B7 " + homeRelative(item.finding.path, home_),
                       width - sizeWidth - 4),
               Style::plain}}});
        // The sentence of what stayed, and its fix.
        if ((item.status == Status::skipped || item.status == Status::partial) &&
            !item.message.empty()) {
            for (std::string& line : wrapped(item.message, width - 6))
                lines.push_back(text("     " + line, style));
            if (item.fix)
                lines.push_back(text(fitText("     " + fixHint(*item.fix), width), Style::dim));
        }
    }
    // Measured from what is already in `out`, because the lines above vary: the Trash sentence and
    // the history failure show only at times.
    const std::size_t room = height > out.size() ? height - out.size() : 1;
    // Uses the same reviewTop_ as the review, limited in the same way for this drawing only.
    const std::size_t top = std::min(reviewTop_, lines.size() > room ? lines.size() - room : 0);
    for (std::size_t i = top; i < lines.size() && i < top + room; ++i)
        out.push_back(lines[i]);
}

void Browser::renderHistory(std::vector<Line>& out, std::size_t width, std::size_t height) const {
    out.push_back(text(" History", Style::strong));
    if (history_.empty()) {
        out.push_back({});
        out.push_back(text(" No cleans yet."));
        return;
    }
    // The view's title takes one line; the summary and the clean headings are lines of history_
    // and scroll with the rest.
    const std::size_t rows = height > 1 ? height - 1 : 1;
    historyTop_ = inSight(historyCursor_, historyTop_, rows, history_.size());
    for (std::size_t i = historyTop_; i < history_.size() && i < historyTop_ + rows; ++i) {
        const HistoryLine& line = history_[i];
        // A heading is drawn strong whatever style its line carries; the items are indented under
        // it and keep theirs.
        Line shown = text(fitText((line.heading ? " " : "   ") + line.text, width),
                          line.heading ? Style::strong : line.style);
        // The cursor's index counts headings too, so the bar can rest on a line that has nothing
        // to put back.
        shown.fill = i == historyCursor_ ? Style::cursor : Style::plain;
        out.push_back(std::move(shown));
    }
}

void Browser::renderHelp(std::vector<Line>& out, std::size_t width) const {
    // Plain text, not derived from the key handling: a key changed in handle() has to be changed
    // here and in footer() as well.
    static const std::pair<const char*, const char*> keys[] = {
        {"\u2191 \u2193  j k", "move"},
        {"PgUp PgDn Home End", "move by a page, to the first or last"},
        {"Enter  \u2192", "open a category, a row\u2019s details"},
        {"\u2190  Backspace  Esc", "go back"},
        {"Space", "tick or untick the item (a careful one asks first)"},
        {"a", "tick the safe items of the view"},
        {"u", "untick all"},
        {"t", "age threshold: any, 1 month, 3 months, 6 months, 1 year"},
        {"s", "sort by size, or oldest first"},
        {"/", "filter by text (Enter keeps it, Esc clears it)"},
        {"c", "review the ticked items; there y cleans, n goes back"},
        {"x", "add the item to the exclusions (z undoes it while the notice shows)"},
        {"h", "the history of cleans; there r puts back an item still in the Trash"},
        {"Ctrl-C", "stop a clean: the item in progress ends, the rest are left"},
        {"q", "quit"},
    };
    out.push_back(text(" Keys", Style::strong));
    out.push_back({});
    // The key column is 22 wide, and one more column is kept free at the right edge.
    for (const auto& [key, what] : keys)
        out.push_back({{{padded("  " + std::string(key), 22), Style::strong},
                        {fitText(what, width > 23 ? width - 23 : 1), Style::plain}}});
    out.push_back({});
    out.push_back(text(fitText(" Nothing is removed until the review says so; each item is checked "
                               "again right before it goes.",
                               width),
                       Style::dim));
}

} // namespace sorvane::cli::browse
