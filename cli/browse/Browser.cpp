/*
 * Holds the state of the browser's screens and turns keys into changes of it, or into a Request
 * for work done elsewhere. Findings live in report_; ticks and hidden marks are arrays parallel to
 * it, while groups, entries and rows are lists derived from it that point back into it. rebuild()
 * derives those lists again whenever the report, filter, threshold, sort order or exclusions
 * change, and ends with the rows of the open category. The screens form a stack with the overview
 * at the bottom, and the top one decides which handler gets a key. A clean replaces the top screen
 * step by step, from review to cleaning to result, driven by the calls that report its progress.
 */
#include "Browser.h"

#include "model/FindingGroups.h"
#include "model/Findings.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace sorvane::cli::browse {

namespace {

bool contains(const std::string& text, const std::string& part) {
    // tolower() is undefined for negative values, which a plain char above 0x7F can be, hence the
    // unsigned parameter. The comparison goes byte by byte.
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// The code is tested first, so a key that is not a character never matches by what its character
// field holds.
bool isChar(const Key& key, char32_t c) {
    return key.code == Key::character && key.character_ == c;
}

} // namespace

Browser::Browser(std::string home, Date now)
    : home_(std::move(home))
    , now_(now) {}

std::optional<int> Browser::unusedDays() const {
    // A threshold of 0 days stands for no limit and becomes an empty optional, which callers test
    // before they filter by date.
    const int days = thresholdDays[threshold_];
    return days == 0 ? std::nullopt : std::optional(days);
}

std::size_t Browser::indexOf(const Finding& finding) const {
    // Works by address, so the finding must be an element of report_.findings itself. For a copy,
    // such as the ones a clean reports on, look up the element with findById() first.
    return static_cast<std::size_t>(&finding - report_.findings.data());
}

bool Browser::isTicked(const Finding& finding) const {
    return ticked_[indexOf(finding)] != 0;
}

std::optional<std::string> Browser::currentCategory() const {
    if (!openGroup_)
        return std::nullopt;
    // An id outlives a rebuild, whereas openGroup_ is an index into a list that rebuild()
    // replaces.
    return groups_[*openGroup_].id();
}

// Starts over with a new report. Groups and rows still point into the old one after the move, so
// openGroup_ is cleared and rebuild() runs before anything reads through them. The filter,
// threshold and sort order stay as they were.
void Browser::setReport(ScanReport report) {
    report_ = std::move(report);
    hasReport_ = true;
    // One mark for each finding, by position. Both arrays must match the report's length before
    // rebuild() or tick() index into them.
    ticked_.assign(report_.findings.size(), 0);
    hidden_.assign(report_.findings.size(), 0);
    undoEntry_.reset();
    tickedCount_ = 0;
    groupTicks_.clear();
    tickedBytes_.reset();
    // Has to exist before rebuild(), which takes its sizes from it.
    index_.emplace(report_.findings);
    views_ = {View::overview};
    openGroup_.reset();
    rebuild();
    // The cursor on the largest category.
    std::int64_t largest = -1;
    // Starting from -1 lets a category of 0 bytes be chosen too. On equal sizes the first one
    // keeps the cursor.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].group && entries_[i].bytes > largest) {
            largest = entries_[i].bytes;
            entryCursor_ = i;
        }
    entryTop_ = 0;
}

// Showing a new report resets the screens to the overview, which would take a running clean or its
// result away. There it is held back until the result is left.
void Browser::offerReport(ScanReport report) {
    if (view() == View::result || view() == View::cleaning)
        pending_ = std::move(report);
    else
        setReport(std::move(report));
}

std::int64_t Browser::exclusiveBytes(const std::vector<const Finding*>& findings) const {
    std::vector<std::uint32_t> positions;
    positions.reserve(findings.size());
    // Findings without a possible action are left out, so the total covers only what can be
    // removed here.
    for (const Finding* f : findings)
        if (f->action.isActionable())
            positions.push_back(static_cast<std::uint32_t>(indexOf(*f)));
    return index_->total(positions);
}

std::int64_t Browser::groupBytes(const CategoryGroup& group) const {
    // With a threshold set, a category that has activity dates counts just its matching findings;
    // other categories count in full, since dates cannot narrow them.
    if (unusedDays() && group.category.hasActivityDates())
        return exclusiveBytes(visibleFindings(group.findings, unusedDays(), sort_, now_).matching);
    return exclusiveBytes(group.findings);
}

// Narrows in steps: groups from the report, then the exclusions, then the filter, then totals and
// sidebar entries. The open category and the cursors are carried over where they still point at
// something.
void Browser::rebuild() {
    // Each group's size is worked out once a rebuild: sorting asks for it many times.
    std::unordered_map<std::string, std::int64_t> sizes;
    const GroupBytes bytes = [&](const CategoryGroup& g) {
        // The cache is keyed by group id alone, so it has to be cleared whenever a group's
        // findings change; otherwise sorting and totals would use the earlier size.
        if (const auto known = sizes.find(g.id()); known != sizes.end())
            return known->second;
        return sizes[g.id()] = groupBytes(g);
    };
    std::vector<CategoryGroup> groups = categoryGroups(report_, unusedDays().has_value(), bytes);
    // What an exclusion of this session keeps out is gone from every list.
    if (std::find(hidden_.begin(), hidden_.end(), 1) != hidden_.end()) {
        for (CategoryGroup& group : groups)
            std::erase_if(group.findings,
                          [this](const Finding* f) { return hidden_[indexOf(*f)]; });
        std::erase_if(groups, [](const CategoryGroup& g) { return g.findings.empty(); });
        sizes.clear();
        std::stable_sort(
            groups.begin(), groups.end(),
            [&](const CategoryGroup& a, const CategoryGroup& b) { return bytes(a) > bytes(b); });
    }
    // The filter narrows every list: a finding matches by its title, path or category.
    if (!filter_.empty()) {
        for (CategoryGroup& group : groups) {
            FindingList kept;
            // A match on the category's title keeps its findings whole; otherwise each one has to
            // match by title or path.
            const bool byCategory = contains(group.category.title, filter_);
            for (const Finding* f : group.findings)
                if (byCategory || contains(f->title, filter_) || contains(f->path, filter_))
                    kept.push_back(f);
            group.findings = std::move(kept);
        }
        std::erase_if(groups, [](const CategoryGroup& g) { return g.findings.empty(); });
        sizes.clear();
        std::stable_sort(
            groups.begin(), groups.end(),
            [&](const CategoryGroup& a, const CategoryGroup& b) { return bytes(a) > bytes(b); });
    }
    // Taken before groups_ is replaced, because openGroup_ indexes the old list.
    const std::optional<std::string> open = currentCategory();
    groups_ = std::move(groups);
    groupSizes_.clear();
    std::vector<const Finding*> freeable;
    for (const CategoryGroup& group : groups_) {
        // Filled in the order of groups_, so one index serves both.
        groupSizes_.push_back(bytes(group));
        const auto visible = visibleFindings(group.findings, unusedDays(), sort_, now_);
        freeable.insert(freeable.end(), visible.matching.begin(), visible.matching.end());
    }
    // Worked out over the findings of the groups together rather than by adding up the group
    // sizes.
    freeableBytes_ = exclusiveBytes(freeable);
    entries_.clear();
    for (const SidebarSection& section : sidebarSections(groups_, bytes)) {
        std::int64_t total = 0;
        std::vector<Entry> rows;
        for (const CategoryGroup& group : section.groups) {
            // Sections carry groups of their own, so the position in groups_ is looked up by id;
            // the entry stores it for openCategory().
            const std::size_t at = static_cast<std::size_t>(
                std::find_if(groups_.begin(), groups_.end(),
                             [&](const CategoryGroup& g) { return g.id() == group.id(); }) -
                groups_.begin());
            const auto visible = visibleFindings(group.findings, unusedDays(), sort_, now_);
            // Counts the same findings as the size beside it: the matching ones where the
            // threshold applies, otherwise the whole group.
            const std::size_t count = unusedDays() && group.category.hasActivityDates()
                                          ? visible.matching.size()
                                          : group.findings.size();
            total += groupSizes_[at];
            rows.push_back({group.category.title, groupSizes_[at], count, at});
        }
        // A heading is an entry without a group. Cursor moves, clicks and Enter rely on that to
        // pass it over.
        entries_.push_back({std::string(title(section.kind)), total, 0, std::nullopt});
        entries_.insert(entries_.end(), rows.begin(), rows.end());
    }
    // If the old position is gone or has become a heading, the cursor goes to the first category.
    // With no category left it ends at entries_.size(), so users of it check the bound.
    if (entryCursor_ >= entries_.size() || !entries_[entryCursor_].group) {
        entryCursor_ = 0;
        while (entryCursor_ < entries_.size() && !entries_[entryCursor_].group)
            ++entryCursor_;
    }
    // If the open category was filtered or excluded away, openGroup_ stays empty. Callers that may
    // be in the category view test for that and return to the overview.
    openGroup_.reset();
    if (open)
        for (std::size_t i = 0; i < groups_.size(); ++i)
            if (groups_[i].id() == *open)
                openGroup_ = i;
    rebuildRows();
}

void Browser::rebuildRows() {
    // Remembers the finding rather than the row number, so the cursor follows it when sorting or
    // filtering moves it. Only the address is compared.
    const Finding* atCursor = rowCursor_ < rows_.size() ? rows_[rowCursor_] : nullptr;
    rows_.clear();
    if (!openGroup_)
        return;
    const auto visible = visibleFindings(groups_[*openGroup_].findings, unusedDays(), sort_, now_);
    // Findings without a date come after those that match, so they remain visible under a
    // threshold.
    rows_ = visible.matching;
    rows_.insert(rows_.end(), visible.undated.begin(), visible.undated.end());
    showFrees_ = std::any_of(rows_.begin(), rows_.end(),
                             [](const Finding* f) { return f->freesNotablyLess(); });
    const auto found = std::find(rows_.begin(), rows_.end(), atCursor);
    // A finding that has dropped out of the list sends the cursor to the top.
    rowCursor_ = found == rows_.end() ? 0 : static_cast<std::size_t>(found - rows_.begin());
}

void Browser::openCategory(std::size_t group) {
    openGroup_ = group;
    // Emptied first so that rebuildRows() does not look for the previous category's finding.
    rows_.clear();
    rebuildRows();
    // The cursor on the largest finding.
    std::size_t largest = 0;
    // The rows follow the chosen sort order, so the largest need not come first. With no rows the
    // loop does not run and the cursor stays at 0.
    for (std::size_t i = 1; i < rows_.size(); ++i)
        if (rows_[i]->allocatedBytes > rows_[largest]->allocatedBytes)
            largest = i;
    rowCursor_ = largest;
    rowTop_ = 0;
    views_.push_back(View::category);
}

std::size_t Browser::listHeight() const {
    // Title bar, header lines and footer take the rest.
    return lastHeight_ > 8 ? lastHeight_ - 8 : 1;
}

// With toEnd set, only the sign of `by` counts. Signed arithmetic is used throughout, so that a
// step above 0 can be clamped instead of wrapping.
void Browser::moveCursor(std::ptrdiff_t by, bool toEnd) {
    if (view() == View::overview) {
        if (entries_.empty())
            return;
        std::ptrdiff_t at = static_cast<std::ptrdiff_t>(entryCursor_);
        const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(entries_.size()) - 1;
        if (toEnd)
            at = by < 0 ? 0 : last;
        else
            at = std::clamp(at + by, std::ptrdiff_t{0}, last);
        // Headings are passed over, in the direction of the move.
        const std::ptrdiff_t step = by < 0 ? -1 : 1;
        // With a heading at 3, moving down from 2 lands on 3 and steps on to 4.
        while (at >= 0 && at <= last && !entries_[static_cast<std::size_t>(at)].group)
            at += step;
        // Nothing but headings lay that way, so the cursor stays. Moving up from entry 1 under a
        // heading at 0 reaches -1 and is undone.
        if (at < 0 || at > last) {
            at = static_cast<std::ptrdiff_t>(entryCursor_);
        }
        entryCursor_ = static_cast<std::size_t>(at);
        return;
    }
    if (view() == View::category) {
        if (rows_.empty())
            return;
        const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(rows_.size()) - 1;
        const std::ptrdiff_t at = toEnd ? (by < 0 ? 0 : last)
                                        : std::clamp(static_cast<std::ptrdiff_t>(rowCursor_) + by,
                                                     std::ptrdiff_t{0}, last);
        rowCursor_ = static_cast<std::size_t>(at);
        return;
    }
    if (view() == View::review || view() == View::cleaning || view() == View::result) {
        // These views have no cursor: the keys move the first line shown, between 0 and the number
        // of items.
        const std::ptrdiff_t at = toEnd ? (by < 0 ? 0 : static_cast<std::ptrdiff_t>(items_.size()))
                                        : static_cast<std::ptrdiff_t>(reviewTop_) + by;
        reviewTop_ = static_cast<std::size_t>(
            std::clamp(at, std::ptrdiff_t{0}, static_cast<std::ptrdiff_t>(items_.size())));
    }
}

// Keeps the mark, the overall count and the category's count in step. The finding must belong to
// report_.
void Browser::tick(const Finding& finding, bool on) {
    if (!finding.action.isActionable())
        return;
    char& mark = ticked_[indexOf(finding)];
    // A mark already in the wanted state returns here; counting it again would throw both counts
    // off.
    if ((mark != 0) == on)
        return;
    mark = on ? 1 : 0;
    // Adding the largest unsigned value wraps around and so takes one away: 3 becomes 2.
    tickedCount_ += on ? 1 : static_cast<std::size_t>(-1);
    std::size_t& inCategory = groupTicks_[finding.categoryID];
    inCategory += on ? 1 : static_cast<std::size_t>(-1);
    // The cached total no longer fits the marks; tickedBytes() works it out when next asked.
    tickedBytes_.reset();
}

std::int64_t Browser::tickedBytes() const {
    if (tickedBytes_)
        return *tickedBytes_;
    std::vector<std::uint32_t> positions;
    // Goes over the marks rather than the visible rows, so ticks hidden by the filter or threshold
    // count as well.
    for (std::size_t i = 0; i < ticked_.size(); ++i)
        if (ticked_[i])
            positions.push_back(static_cast<std::uint32_t>(i));
    tickedBytes_ = index_ ? index_->total(positions) : 0;
    return *tickedBytes_;
}

void Browser::clickRow(int row) {
    // The list starts below the title bar and the header lines of its view.
    const int first = view() == View::overview ? 3 : 5;
    const int line = row - first;
    if (line < 0)
        return;
    if (view() == View::overview) {
        const std::size_t at = entryTop_ + static_cast<std::size_t>(line);
        if (at < entries_.size() && entries_[at].group) {
            // The first click moves the cursor to a category and a second one on it opens it. In
            // the category view a click moves the cursor and opens nothing.
            if (at == entryCursor_)
                openCategory(*entries_[at].group);
            else
                entryCursor_ = at;
        }
    } else if (view() == View::category) {
        const std::size_t at = rowTop_ + static_cast<std::size_t>(line);
        if (at < rows_.size())
            rowCursor_ = at;
    }
}

// The order of the checks is the priority: undo and quit questions first, then the keys that stop
// or leave, then the lock-out during a scan, then prompts and the filter, and last the view's own
// keys.
Request Browser::handle(const Key& key) {
    if (key.code == Key::resize)
        return Request::none;
    // A notice stays until the next key. A resize returned above, so it does not wipe it.
    notice_.clear();
    // z undoes an exclusion while its notice shows, and only then.
    const bool undoable = undoEntry_.has_value();
    // Returns before undoEntry_ is cleared, because undone() names the entry in its notice. If the
    // undo fails the entry is still there, and z can be pressed again.
    if (undoable && isChar(key, 'z') && !editingFilter_ && !confirming_)
        return Request::undoExclude;
    undoEntry_.reset();
    if (confirmingQuit_) {
        // The question lasts for one key: y quits, another key drops it and the clean goes on.
        confirmingQuit_ = false;
        if (isChar(key, 'y'))
            return Request::quit;
        return Request::none;
    }
    if (key.code == Key::interrupt) {
        // During a clean the first press asks it to stop and later ones do nothing, so one clean
        // sends one stop request.
        if (cleaning())
            return stopping_ ? Request::none : (stopping_ = true, Request::stopClean);
        return Request::interrupted;
    }
    // While the filter is being typed q is an ordinary letter, and at a confirmation it counts as
    // a no.
    if (isChar(key, 'q') && !editingFilter_ && !confirming_) {
        if (cleaning()) {
            confirmingQuit_ = true;
            return Request::none;
        }
        return Request::quit;
    }
    // Placed below the interrupt and q checks, so a running scan can still be left.
    if (scanning() || !hasReport_)
        return Request::none;
    if (confirming_) {
        // Holds a position in report_.findings, so it names the right finding even though the
        // cursor has moved on since the question came up.
        const std::size_t at = *confirming_;
        confirming_.reset();
        if (isChar(key, 'y'))
            tick(report_.findings[at], true);
        return Request::none;
    }
    if (editingFilter_)
        return handleFilter(key);
    switch (view()) {
    case View::help:
        views_.pop_back();
        return Request::none;
    case View::review:
        return handleReview(key);
    case View::history:
        return handleHistory(key);
    case View::cleaning:
        if (key.code == Key::up || isChar(key, 'k') || key.code == Key::wheelUp)
            moveCursor(-1);
        else if (key.code == Key::down || isChar(key, 'j') || key.code == Key::wheelDown)
            moveCursor(1);
        return Request::none;
    case View::result:
        if (key.code == Key::up || isChar(key, 'k') || key.code == Key::wheelUp)
            moveCursor(-1);
        else if (key.code == Key::down || isChar(key, 'j') || key.code == Key::wheelDown)
            moveCursor(1);
        else if (key.code == Key::enter || key.code == Key::escape || key.code == Key::left ||
                 key.code == Key::backspace) {
            // A scan that ended while the result was on screen left its report here.
            if (pending_) {
                setReport(std::move(*pending_));
                // Moving out of the optional's value leaves it engaged, so without the reset this
                // would look like another report waiting.
                pending_.reset();
            } else {
                views_ = {View::overview};
                openGroup_.reset();
                rebuild();
            }
        }
        return Request::none;
    default:
        break;
    }
    return handleList(key);
}

// Typing narrows the lists at each key. Enter keeps the text and ends the typing; Escape also
// clears it.
Request Browser::handleFilter(const Key& key) {
    if (key.code == Key::enter) {
        editingFilter_ = false;
    } else if (key.code == Key::escape) {
        editingFilter_ = false;
        filter_.clear();
        rebuild();
    } else if (key.code == Key::backspace) {
        // One character, not one byte.
        while (!filter_.empty() && (static_cast<unsigned char>(filter_.back()) & 0xC0) == 0x80)
            filter_.pop_back();
        if (!filter_.empty())
            filter_.pop_back();
        rebuild();
    } else if (key.code == Key::character && key.character_ >= 0x20) {
        // The filter is kept as UTF-8 like the text it is compared with, so the code point is
        // encoded here in one to four bytes.
        const char32_t c = key.character_;
        if (c < 0x80) {
            filter_ += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: é is U+00E9, whose top bits 3 give C3 and whose low six bits 0x29 give
            // A9.
            filter_ += static_cast<char>(0xC0 | (c >> 6));
            filter_ += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes: the euro sign U+20AC becomes E2 82 AC.
            filter_ += static_cast<char>(0xE0 | (c >> 12));
            filter_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            filter_ += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            filter_ += static_cast<char>(0xF0 | (c >> 18));
            filter_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            filter_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            filter_ += static_cast<char>(0x80 | (c & 0x3F));
        }
        rebuild();
    }
    // The new filter may have emptied the open category, in which case rebuild() left no group
    // open to show.
    if (view() == View::category && !openGroup_)
        views_ = {View::overview};
    return Request::none;
}

Request Browser::handleReview(const Key& key) {
    if (isChar(key, 'n') || key.code == Key::escape || key.code == Key::left ||
        key.code == Key::backspace) {
        // Popped before the request is returned, because the driver looks at the view to see that
        // the review was left.
        views_.pop_back();
        items_.clear();
        reviewRefusal_.reset();
        return Request::review; // the driver lets go of what the review held
    }
    if (key.code == Key::up || isChar(key, 'k') || key.code == Key::wheelUp)
        moveCursor(-1);
    else if (key.code == Key::down || isChar(key, 'j') || key.code == Key::wheelDown)
        moveCursor(1);
    else if (key.code == Key::pageUp)
        moveCursor(-static_cast<std::ptrdiff_t>(listHeight()));
    else if (key.code == Key::pageDown)
        moveCursor(static_cast<std::ptrdiff_t>(listHeight()));
    else if (isChar(key, 'y') && !reviewRefusal_ &&
             std::any_of(items_.begin(), items_.end(),
                         [](const CleanItem& item) { return !item.problem; })) {
        // Replaces the review instead of going on top of it, so that leaving later does not come
        // back to a plan already carried out. It needs at least one item without a problem and no
        // refusal.
        views_.back() = View::cleaning;
        cleanDone_ = false;
        stopping_ = false;
        reviewTop_ = 0;
        return Request::clean;
    }
    return Request::none;
}

// Serves the overview, a category and the details. `current` is the finding a key acts on; in the
// overview it is null, so Space and x do nothing there.
Request Browser::handleList(const Key& key) {
    const bool inCategory = view() == View::category;
    const bool inDetails = view() == View::details;
    const Finding* current = inCategory && rowCursor_ < rows_.size() ? rows_[rowCursor_]
                             : inDetails                             ? details_
                                                                     : nullptr;
    const auto page = static_cast<std::ptrdiff_t>(listHeight());
    if (key.code == Key::up || isChar(key, 'k') || key.code == Key::wheelUp)
        moveCursor(-1);
    else if (key.code == Key::down || isChar(key, 'j') || key.code == Key::wheelDown)
        moveCursor(1);
    else if (key.code == Key::pageUp)
        moveCursor(-page);
    else if (key.code == Key::pageDown)
        moveCursor(page);
    else if (key.code == Key::home)
        moveCursor(-1, true);
    else if (key.code == Key::end)
        moveCursor(1, true);
    else if (key.code == Key::click)
        clickRow(key.row);
    else if (key.code == Key::enter || key.code == Key::right) {
        if (view() == View::overview && entryCursor_ < entries_.size() &&
            entries_[entryCursor_].group)
            openCategory(*entries_[entryCursor_].group);
        else if (inCategory && current) {
            // Points into report_.findings, not into rows_, so a rebuild does not invalidate it.
            details_ = current;
            views_.push_back(View::details);
        }
    } else if (key.code == Key::left || key.code == Key::backspace || key.code == Key::escape) {
        // The overview at the bottom of the stack is never popped, as view() needs one entry to
        // look at.
        if (views_.size() > 1) {
            views_.pop_back();
            // Coming back from the details to the category has to keep the group open.
            if (view() == View::overview)
                openGroup_.reset();
        }
    } else if (isChar(key, ' ') && current) {
        // Unticking needs no question. A finding marked careful is ticked only after y, through
        // confirming_.
        if (isTicked(*current))
            tick(*current, false);
        else if (!current->action.isActionable())
            notice_ = "Not removable here: " + current->action.reason;
        else if (current->risk == Risk::careful)
            confirming_ = indexOf(*current);
        else
            tick(*current, true);
        // Moves on after each press, so holding Space ticks down the list.
        if (inCategory)
            moveCursor(1);
    } else if (isChar(key, 'a')) {
        std::size_t added = 0;
        const auto pick = [&](const Finding* f) {
            // The isTicked() test keeps the number in the notice to items this press has added.
            if (isSafePickHere(*f) && !isTicked(*f)) {
                tick(*f, true);
                ++added;
            }
        };
        // From the details this ticks within the whole open category, not just the finding shown.
        if (inCategory || inDetails) {
            for (const Finding* f : rows_)
                pick(f);
        } else {
            for (const CategoryGroup& group : groups_)
                for (const Finding* f :
                     visibleFindings(group.findings, unusedDays(), sort_, now_).matching)
                    pick(f);
        }
        notice_ = added == 0 ? "No safe item to tick here."
                             : "Ticked " + counted(static_cast<std::int64_t>(added), "item") + ".";
    } else if (isChar(key, 'u')) {
        // Clears the marks directly, so the counts and the cached total that tick() looks after
        // must be reset with them.
        std::fill(ticked_.begin(), ticked_.end(), 0);
        tickedCount_ = 0;
        groupTicks_.clear();
        tickedBytes_.reset();
    } else if (isChar(key, 't')) {
        threshold_ = (threshold_ + 1) % thresholdDays.size();
        rebuild();
    } else if (isChar(key, 's')) {
        sort_ = sort_ == FindingSort::size ? FindingSort::oldest : FindingSort::size;
        rebuild();
    } else if (isChar(key, '/')) {
        editingFilter_ = true;
    } else if (isChar(key, '?')) {
        views_.push_back(View::help);
    } else if (isChar(key, 'x') && current) {
        // The driver fetches this path after the request and answers through excluded(), which
        // uses it again to find what to hide.
        excluding_ = current->path;
        return Request::exclude;
    } else if (isChar(key, 'h')) {
        return Request::history;
    } else if (isChar(key, 'c')) {
        if (tickedCount_ == 0) {
            notice_ = "Nothing is ticked: Space ticks an item, a the safe ones.";
            return Request::none;
        }
        std::vector<Finding> chosen;
        // Gathers by mark, so an item ticked earlier is reviewed even if the filter or threshold
        // hides it now.
        for (std::size_t i = 0; i < ticked_.size(); ++i)
            if (ticked_[i])
                chosen.push_back(report_.findings[i]);
        reviewed_ = Cleaner::cleaningOrder(std::move(chosen));
        items_.clear();
        reviewRefusal_.reset();
        reviewTop_ = 0;
        // The view changes before the request goes out; the driver opens a review only if it finds
        // this view on top.
        views_.push_back(View::review);
        return Request::review;
    }
    return Request::none;
}

void Browser::excluded(const std::string& entry) {
    undoPositions_.clear();
    for (std::size_t i = 0; i < report_.findings.size(); ++i) {
        const std::string& path = report_.findings[i].path;
        // The added slash keeps the match to whole path parts: /a/b covers /a/b/c but not /a/bc.
        // Findings hidden earlier are passed over, so an undo brings back just those hidden this
        // time.
        if (!hidden_[i] && (path == excluding_ || path.starts_with(excluding_ + "/"))) {
            hidden_[i] = 1;
            // A hidden finding must not stay ticked, since the review gathers by mark and would
            // include it unseen.
            tick(report_.findings[i], false);
            undoPositions_.push_back(i);
        }
    }
    undoEntry_ = entry;
    notice_ = "Excluded " + entry + ": scans and cleans leave it alone from now on. z undoes it.";
    // The details show a finding that has just been hidden.
    if (view() == View::details)
        views_.pop_back();
    rebuild();
    if (view() == View::category && !openGroup_) {
        views_ = {View::overview};
    }
}

// Shows the findings again but leaves them unticked; their earlier ticks are not remembered.
void Browser::undone() {
    for (std::size_t i : undoPositions_)
        hidden_[i] = 0;
    notice_ = "No longer excluded: " + undoEntry_.value_or(excluding_) + ".";
    undoPositions_.clear();
    undoEntry_.reset();
    rebuild();
}

void Browser::showHistory(std::vector<HistoryLine> lines) {
    history_ = std::move(lines);
    // Also called to refresh an open history after a restore. Pushing again would stack the view
    // twice and lose the reader's place.
    if (view() != View::history) {
        views_.push_back(View::history);
        historyCursor_ = 0;
        historyTop_ = 0;
    }
    // The new list may be shorter. An empty one gives 0, where size() - 1 would wrap around.
    historyCursor_ = std::min(historyCursor_, history_.empty() ? 0 : history_.size() - 1);
}

Request Browser::handleHistory(const Key& key) {
    const std::size_t last = history_.empty() ? 0 : history_.size() - 1;
    if (key.code == Key::up || isChar(key, 'k') || key.code == Key::wheelUp)
        historyCursor_ = historyCursor_ > 0 ? historyCursor_ - 1 : 0;
    else if (key.code == Key::down || isChar(key, 'j') || key.code == Key::wheelDown)
        historyCursor_ = std::min(historyCursor_ + 1, last);
    else if (key.code == Key::pageUp)
        historyCursor_ = historyCursor_ > listHeight() ? historyCursor_ - listHeight() : 0;
    else if (key.code == Key::pageDown)
        historyCursor_ = std::min(historyCursor_ + listHeight(), last);
    else if (key.code == Key::home)
        historyCursor_ = 0;
    else if (key.code == Key::end)
        historyCursor_ = last;
    else if (key.code == Key::left || key.code == Key::backspace || key.code == Key::escape ||
             isChar(key, 'h'))
        views_.pop_back();
    else if (isChar(key, 'r')) {
        // Headings and items no longer in the Trash carry no ID and get the notice instead.
        if (historyCursor_ < history_.size() && history_[historyCursor_].restoreID) {
            restoring_ = *history_[historyCursor_].restoreID;
            return Request::restore;
        }
        notice_ = "Only an item still in the Trash can be put back.";
    } else if (isChar(key, '?'))
        views_.push_back(View::help);
    return Request::none;
}

bool Browser::isSafePickHere(const Finding& f) const {
    // "Select safe" of the app, within what the threshold lets through.
    return isSafePick(f) && (!unusedDays() || isUnused(f, *unusedDays(), now_));
}

void Browser::showReview(std::vector<std::pair<Finding, std::optional<std::string>>> plan) {
    items_.clear();
    // Items with a problem are listed as well, so the review can show why they stay.
    for (auto& [finding, problem] : plan)
        items_.push_back({std::move(finding), std::move(problem), Status::pending, {}, {}, 0, 0});
}

// The review stays open with this sentence and no items, and y is not accepted until it is left.
void Browser::refuseReview(std::string sentence) {
    reviewRefusal_ = std::move(sentence);
}

void Browser::cleanStarted(std::int64_t freeBefore) {
    freeBefore_ = freeBefore;
    running_.reset();
}

void Browser::itemStarted(const Finding& finding) {
    // The finding comes from the worker's copy, so it is matched by id. Taking the first pending
    // match and stopping keeps one start to one item.
    for (CleanItem& item : items_)
        if (item.status == Status::pending && item.finding.id() == finding.id()) {
            item.status = Status::running;
            break;
        }
    // Only an action that runs a command sets the running text; for others it is emptied, so an
    // earlier command does not linger.
    running_ = finding.action.kind == CleanupAction::Case::command
                   ? std::optional(finding.action.summary())
                   : std::nullopt;
}

void Browser::itemEnded(const CleanupOutcome& outcome) {
    // Pending is accepted too, for an item that ends without having been reported as started.
    for (CleanItem& item : items_)
        if ((item.status == Status::running || item.status == Status::pending) &&
            item.finding.id() == outcome.id()) {
            item.status = outcome.succeeded ? Status::cleaned
                          : outcome.partial ? Status::partial
                                            : Status::skipped;
            item.message = outcome.message;
            item.fix = outcome.fix;
            item.freedBytes = outcome.freedBytes;
            item.trashedBytes = outcome.trashedBytes;
            // tick() works by address, so the report's own element is looked up. Cleaned and
            // partly cleaned items lose their tick, while skipped ones keep it.
            if (const Finding* ticked = findById(outcome.id());
                ticked && (outcome.succeeded || outcome.partial))
                tick(*ticked, false);
            break;
        }
    running_.reset();
}

const Finding* Browser::findById(const std::string& id) const {
    for (const Finding& f : report_.findings)
        if (f.id() == id)
            return &f;
    return nullptr;
}

void Browser::cleanEnded(std::int64_t freeAfter, std::optional<std::string> historyFailure) {
    freeAfter_ = freeAfter;
    historyFailure_ = std::move(historyFailure);
    cleanDone_ = true;
    running_.reset();
    // Relies on the cleaning view being on top, which holds because no key handled during a clean
    // pushes or pops a view.
    views_.back() = View::result;
}

} // namespace sorvane::cli::browse
