#include "ReportTable.h"

#include "model/Findings.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Terminal.h"
#include "platform/UTF8.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <system_error>

namespace sorvane::cli {

namespace {

bool needsEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
    return buffer;
}

// What a character or an escape looks like on the terminal, and what it stood for.
struct Piece {
    std::string shown;
    std::size_t width;
    std::size_t rawEnd; // where its bytes end in the text it came from
};

// The text as it is printed, in pieces that a cut must not split: a character with the
// marks that combine with it, or an escape.
std::vector<Piece> printablePieces(const std::string& text) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < text.size();) {
        const UTF8Sequence sequence = decodeUTF8(text, i);
        const std::size_t length = sequence.length;
        const char32_t c = sequence.codePoint;
        std::string shown;
        if (length == 0)
            shown = "\\x" + hex(static_cast<unsigned char>(text[i]), 2);
        else if (c == '\n')
            shown = "\\n";
        else if (c == '\r')
            shown = "\\r";
        else if (c == '\t')
            shown = "\\t";
        else if (needsEscape(c))
            shown = (c < 0x80 ? "\\x" + hex(static_cast<unsigned>(c), 2)
                              : "\\u" + hex(static_cast<unsigned>(c), 4));
        i += std::max<std::size_t>(length, 1);
        if (!shown.empty()) {
            pieces.push_back({shown, shown.size(), i});
            continue;
        }
        const std::size_t columns = platform::characterColumns(c);
        if (columns == 0 && !pieces.empty()) {
            pieces.back().shown.append(text, i - length, length);
            pieces.back().rawEnd = i;
            continue;
        }
        pieces.push_back({text.substr(i - length, length), columns, i});
    }
    return pieces;
}

std::string joinedPieces(const std::vector<Piece>& pieces, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += pieces[i].shown;
    return out;
}

// A cell as printed, with the pieces it is made of.
struct Cell {
    std::vector<Piece> pieces;
    std::string shown;
    std::size_t width = 0;
};

Cell makeCell(const std::string& text) {
    Cell cell{printablePieces(text), {}, 0};
    cell.shown = joinedPieces(cell.pieces, 0, cell.pieces.size());
    for (const Piece& piece : cell.pieces)
        cell.width += piece.width;
    return cell;
}

// Where a cell is cut: its first `head` pieces and its last `tail`, with "…" between.
struct Cut {
    std::size_t head = 0;
    std::size_t tail = 0;
};

std::size_t piecesWithin(const std::vector<Piece>& pieces, std::size_t budget, bool fromEnd,
                         std::size_t limit) {
    std::size_t count = 0, used = 0;
    while (count < limit) {
        const Piece& next = pieces[fromEnd ? pieces.size() - 1 - count : count];
        if (used + next.width > budget)
            break;
        used += next.width;
        ++count;
    }
    return count;
}

std::size_t widthOf(const std::vector<Piece>& pieces, std::size_t from, std::size_t to) {
    std::size_t width = 0;
    for (std::size_t i = from; i < to; ++i)
        width += pieces[i].width;
    return width;
}

// Fills the rest of `width` (after the head, or the tail when `keepTail`) from the other end.
Cut completed(const Cell& cell, Cut cut, std::size_t width, bool keepTail) {
    const std::size_t n = cell.pieces.size();
    if (keepTail) {
        const std::size_t used = widthOf(cell.pieces, n - cut.tail, n) + 1;
        cut.head = piecesWithin(cell.pieces, width - used, false, n - cut.tail);
    } else {
        const std::size_t used = widthOf(cell.pieces, 0, cut.head) + 1;
        cut.tail = piecesWithin(cell.pieces, width - used, true, n - cut.head);
    }
    return cut;
}

// About as much of the start as of the end, the end getting the odd column: a title's
// last words are the ones that name the item. A path (`keepsEnd`) keeps its root or "~/"
// and as much of its end as fits: its last components name the item.
Cut evenCut(const Cell& cell, std::size_t width, bool keepsEnd = false) {
    Cut cut;
    if (keepsEnd) {
        std::size_t root = 0;
        while (root < cell.pieces.size() && cell.pieces[root].shown != "/")
            ++root;
        const std::size_t rootWidth =
            widthOf(cell.pieces, 0, std::min(root + 1, cell.pieces.size()));
        cut.head = root < cell.pieces.size() && rootWidth * 4 <= width ? root + 1 : 0;
        cut.tail = piecesWithin(cell.pieces, width - 1 - widthOf(cell.pieces, 0, cut.head), true,
                                cell.pieces.size() - cut.head);
        return cut;
    }
    cut.head = piecesWithin(cell.pieces, (width - 1) / 2, false, cell.pieces.size());
    return completed(cell, cut, width, false);
}

std::string cutText(const Cell& cell, Cut cut) {
    const std::size_t n = cell.pieces.size();
    return joinedPieces(cell.pieces, 0, cut.head) + "\u2026" +
           joinedPieces(cell.pieces, n - cut.tail, n);
}

// The length of the longest prefix (or suffix, `fromEnd`) that `a` and `b` share, in bytes.
std::size_t commonLength(const std::string& a, const std::string& b, bool fromEnd) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t n = 0;
    while (n < most && (fromEnd ? a[a.size() - 1 - n] == b[b.size() - 1 - n] : a[n] == b[n]))
        ++n;
    return n;
}

// For each text, the longest prefix (or suffix) it shares with any other of `texts`:
// its neighbours in sorted order share the most with it.
std::map<std::string, std::size_t> sharedLengths(const std::set<std::string>& texts, bool fromEnd) {
    std::vector<std::string> order;
    for (const std::string& text : texts)
        order.push_back(fromEnd ? std::string(text.rbegin(), text.rend()) : text);
    std::sort(order.begin(), order.end());
    std::map<std::string, std::size_t> shared;
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::size_t most = 0;
        if (i > 0)
            most = std::max(most, commonLength(order[i], order[i - 1], false));
        if (i + 1 < order.size())
            most = std::max(most, commonLength(order[i], order[i + 1], false));
        shared[fromEnd ? std::string(order[i].rbegin(), order[i].rend()) : order[i]] = most;
    }
    return shared;
}

// `cell` (made from `text`) cut so that its head keeps the first byte where it differs
// from every other text, or its tail the last: then no other cell cut to the same width
// reads the same. `prefix` and `suffix` are the most it shares with another text at
// either end. Of the two, the cut nearer the even one; when neither fits, a window on
// where it differs.
std::string distinctCut(const Cell& cell, const std::string& text, std::size_t prefix,
                        std::size_t suffix, std::size_t width, bool keepsEnd) {
    const std::size_t n = cell.pieces.size();
    const Cut even = evenCut(cell, width, keepsEnd);
    // The fewest pieces from the start that hold byte `prefix`, and from the end that
    // hold the byte before the shared suffix; n + 1 when there is no such byte.
    const auto start = [&](std::size_t i) { return i == 0 ? 0 : cell.pieces[i - 1].rawEnd; };
    std::size_t needHead = 1;
    while (needHead <= n && cell.pieces[needHead - 1].rawEnd <= prefix)
        ++needHead;
    std::size_t needTail = 1;
    while (needTail <= n && start(n - needTail) + suffix >= text.size())
        ++needTail;
    std::optional<Cut> byHead, byTail;
    if (needHead <= n && widthOf(cell.pieces, 0, needHead) + 1 <= width)
        byHead = completed(cell, {std::max(needHead, even.head), 0}, width, false);
    if (needTail <= n && widthOf(cell.pieces, n - needTail, n) + 1 <= width)
        byTail = completed(cell, {0, std::max(needTail, even.tail)}, width, true);
    const std::size_t evenHead = widthOf(cell.pieces, 0, even.head);
    const auto moved = [&](const Cut& cut) {
        const std::size_t head = widthOf(cell.pieces, 0, cut.head);
        return head > evenHead ? head - evenHead : evenHead - head;
    };
    if (byHead && (!byTail || moved(*byHead) < moved(*byTail)))
        return cutText(cell, *byHead);
    if (byTail)
        return cutText(cell, *byTail);
    // Both shared parts are too long to keep: show where it differs, after a little of
    // what comes before.
    std::size_t from = std::min(needHead, n) - 1;
    std::size_t to = from + 1;
    std::size_t used = cell.pieces[from].width + 2;
    const std::size_t before = used + (width > 2 ? (width - 2) / 4 : 0);
    while (from > 0 && used + cell.pieces[from - 1].width <= before)
        used += cell.pieces[--from].width;
    while (to < n && used + cell.pieces[to].width <= width)
        used += cell.pieces[to++].width;
    while (from > 0 && used + cell.pieces[from - 1].width <= width)
        used += cell.pieces[--from].width;
    return "\u2026" + joinedPieces(cell.pieces, from, to) + "\u2026";
}

// Cuts the cells of `column` to `width`; cells of different texts that would read alike
// are cut where they differ.
void shrinkColumn(std::vector<std::vector<Cell>>& cells, const std::vector<std::string>& texts,
                  std::size_t column, std::size_t width, bool keepsEnd) {
    std::map<std::string, std::set<std::string>> sources; // what is shown -> its texts
    std::vector<std::string> shown(cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (column >= cells[r].size())
            continue;
        const Cell& cell = cells[r][column];
        shown[r] = cell.width <= width ? cell.shown : cutText(cell, evenCut(cell, width, keepsEnd));
        sources[shown[r]].insert(texts[r]);
    }
    // What each text shares with the others whose cut reads as its own: measured against
    // every text of the column, a long run shared with one that already reads otherwise
    // would hide where it differs from those it is mistaken for.
    std::map<std::string,
             std::pair<std::map<std::string, std::size_t>, std::map<std::string, std::size_t>>>
        shared; // what is shown -> prefixes and suffixes of its texts
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (column >= cells[r].size())
            continue;
        Cell& cell = cells[r][column];
        const std::set<std::string>& alike = sources[shown[r]];
        if (alike.size() > 1 && cell.width > width) {
            auto [at, added] = shared.try_emplace(shown[r]);
            if (added)
                at->second = {sharedLengths(alike, false), sharedLengths(alike, true)};
            auto& [prefixes, suffixes] = at->second;
            shown[r] = distinctCut(cell, texts[r], prefixes[texts[r]], suffixes[texts[r]], width,
                                   keepsEnd);
        }
        cell.shown = shown[r];
        cell.width = displayWidth(shown[r]);
    }
}

std::string layOut(const std::vector<std::vector<Cell>>& cells,
                   const std::vector<Column>& columns) {
    std::vector<std::size_t> widths;
    for (const auto& row : cells) {
        if (widths.size() < row.size())
            widths.resize(row.size(), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].width);
    }
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::size_t pad = widths[i] - row[i].width;
            const bool right = i < columns.size() && columns[i].rightAligned;
            if (i > 0)
                line += "  ";
            if (right)
                line.append(pad, ' ');
            line += row[i].shown;
            if (!right && i + 1 < row.size())
                line.append(pad, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::vector<std::vector<Cell>> makeCells(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<Cell>> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows) {
        cells.emplace_back();
        for (const std::string& text : row)
            cells.back().push_back(makeCell(text));
    }
    return cells;
}

} // namespace

std::string escapedPath(std::string_view path) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (std::size_t i = 0; i < path.size();) {
        if (path[i] == '\\') {
            key += "\\\\";
            ++i;
        } else if (const std::size_t length = decodeUTF8(path, i).length) {
            key.append(path.substr(i, length));
            i += length;
        } else {
            const auto byte = static_cast<unsigned char>(path[i++]);
            key += "\\x";
            key += hex[byte >> 4];
            key += hex[byte & 0xF];
        }
    }
    return key;
}

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const Piece& piece : printablePieces(text))
        out += piece.shown;
    return out;
}

std::string fitText(const std::string& text, std::size_t width, bool keepsEnd) {
    const Cell cell = makeCell(text);
    if (cell.width <= width)
        return cell.shown;
    if (width == 0)
        return {};
    if (width == 1)
        return "\u2026";
    return cutText(cell, evenCut(cell, width, keepsEnd));
}

std::size_t displayWidth(const std::string& text) {
    std::size_t width = 0;
    for (const Piece& piece : printablePieces(text))
        width += piece.width;
    return width;
}

std::string homeRelative(const std::string& path, const std::string& home) {
    const std::string folder = standardizePath(home);
    // With "/" as home every path would be "~/…", which says nothing.
    if (!folder.starts_with("/") || folder == "/")
        return path;
    if (path == folder)
        return "~";
    if (path.starts_with(folder + "/"))
        return "~" + path.substr(folder.size());
    return path;
}

std::string rowTitle(const Finding& finding) {
    const auto project = finding.metadata.find(MetadataKey::project);
    if (finding.kind == FindingKind::projectArtifact && project != finding.metadata.end() &&
        finding.path.starts_with(project->second + "/"))
        return finding.title + " \u00B7 " + finding.path.substr(project->second.size() + 1);
    return finding.title;
}

std::string displayTitle(const Finding& finding) {
    return printable(rowTitle(finding));
}

std::string riskText(const Finding& finding) {
    if (!finding.inUse.empty())
        return "in use";
    if (finding.isInGit())
        return "in git";
    if (!finding.action.isActionable())
        return "report only";
    return std::string(label(finding.risk));
}

std::string alignColumns(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& rightAligned) {
    std::vector<Column> columns;
    for (bool right : rightAligned)
        columns.push_back({right, false});
    return layOut(makeCells(rows), columns);
}

std::string fitColumns(const std::vector<std::vector<std::string>>& rows,
                       const std::vector<Column>& columns, std::size_t width) {
    std::vector<std::vector<Cell>> cells = makeCells(rows);
    std::size_t count = 0;
    for (const auto& row : cells)
        count = std::max(count, row.size());
    std::vector<std::size_t> natural(count, 0);
    for (const auto& row : cells)
        for (std::size_t i = 0; i < row.size(); ++i)
            natural[i] = std::max(natural[i], row[i].width);
    std::size_t fixed = count > 0 ? 2 * (count - 1) : 0;
    std::map<int, std::vector<std::size_t>> ranks; // the shrinking columns, rank by rank
    std::size_t shrinkable = 0;                    // what they would take whole
    for (std::size_t i = 0; i < count; ++i) {
        if (i < columns.size() && columns[i].shrinks) {
            ranks[columns[i].rank].push_back(i);
            shrinkable += natural[i];
        } else {
            fixed += natural[i];
        }
    }
    if (width == noLimit || fixed + shrinkable <= width)
        return layOut(cells, columns);
    // Rank by rank, what the rows still need beyond the higher ranks' whole widths is taken
    // from this rank; within it the narrower columns take what they need and the wider
    // ones share the rest evenly.
    std::size_t used = fixed;
    for (auto& [rank, shrinking] : ranks) {
        for (const std::size_t column : shrinking)
            shrinkable -= natural[column];
        std::size_t left = width > used + shrinkable ? width - used - shrinkable : 0;
        std::sort(shrinking.begin(), shrinking.end(),
                  [&](std::size_t a, std::size_t b) { return natural[a] < natural[b]; });
        for (std::size_t k = 0; k < shrinking.size(); ++k) {
            const std::size_t column = shrinking[k];
            // A floor is at most half the room the shrinking columns have: on a narrow
            // terminal the title and the path share what there is.
            const std::size_t room = width > fixed ? width - fixed : 0;
            const std::size_t floor =
                std::min(natural[column],
                         std::max<std::size_t>(6, std::min(columns[column].floor, room / 2)));
            const std::size_t share = std::max(left / (shrinking.size() - k), floor);
            const std::size_t given = std::min(natural[column], share);
            left = left > given ? left - given : 0;
            used += given;
            if (given < natural[column]) {
                std::vector<std::string> texts;
                for (const auto& row : rows)
                    texts.push_back(column < row.size() ? row[column] : std::string());
                shrinkColumn(cells, texts, column, given, columns[column].keepsEnd);
            }
        }
    }
    return layOut(cells, columns);
}

std::size_t tableWidth() {
    if (!platform::isTerminal(1))
        return noLimit;
    if (const std::optional<std::size_t> columns = platform::terminalColumns(1))
        return *columns;
    if (const std::optional<std::string> given = platform::environmentValue("COLUMNS")) {
        std::size_t columns = 0;
        const auto [end, error] =
            std::from_chars(given->data(), given->data() + given->size(), columns);
        if (error == std::errc() && end == given->data() + given->size() && columns > 0)
            return columns;
    }
    return 80;
}

namespace {

// "Categories: npm-cache (1 item) · trash (2 items)", in the order the table first shows
// them and wrapped to `width`: the table has no room for them, and `clean --category`
// takes these names.
std::string categoryLines(const std::vector<Finding>& findings, std::size_t width) {
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const Finding& f : findings) {
        const auto known = std::find_if(counts.begin(), counts.end(),
                                        [&](const auto& c) { return c.first == f.categoryID; });
        if (known == counts.end())
            counts.emplace_back(f.categoryID, 1);
        else
            ++known->second;
    }
    std::string out = "Categories:";
    std::size_t used = displayWidth(out);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto& [id, count] = counts[i];
        std::string entry =
            printable(id) + " (" + std::to_string(count) + (count == 1 ? " item)" : " items)");
        if (i + 1 < counts.size())
            entry += " \u00B7";
        const std::size_t entryWidth = displayWidth(entry);
        if (i > 0 && used + 1 + entryWidth > width) {
            out += "\n ";
            used = 1;
        }
        out += " " + entry;
        used += 1 + entryWidth;
    }
    return out + "\n";
}

} // namespace

void printReport(std::ostream& out, const ScanReport& report, Date now, const std::string& home,
                 std::size_t width) {
    const std::size_t count = report.findings.size();
    out << "Scanned " << formatISO8601(report.scannedAt) << " (" << longAge(report.scannedAt, now)
        << ") \u00B7 " << count << (count == 1 ? " item" : " items") << "\n";
    if (count > 0) {
        std::vector<std::vector<std::string>> rows;
        rows.push_back({"#", "Size", "Frees", "Age", "Risk", "Title", "Path"});
        for (std::size_t i = 0; i < count; ++i) {
            const Finding& f = report.findings[i];
            const bool unreadable = f.isUnreadable();
            // What removing it alone frees, when that is notably less than its size.
            std::string frees;
            if (f.freesNotablyLess())
                frees = formatBytes(f.exclusiveBytes, SmallestUnit::byte);
            rows.push_back(
                {std::to_string(i + 1),
                 unreadable ? "unknown" : formatBytes(f.allocatedBytes, SmallestUnit::byte), frees,
                 f.lastActivity ? shortAge(*f.lastActivity, now) : "\u2014", riskText(f),
                 rowTitle(f), homeRelative(f.path, home)});
        }
        // The title and then the path give way; the figures and the risk are never cut.
        out << "\n"
            << fitColumns(rows,
                          {{true, false},
                           {true, false},
                           {true, false},
                           {true, false},
                           {false, false},
                           {false, true, 0, 24},
                           {false, true, 1, 6, true}},
                          width);
        out << "\n" << categoryLines(report.findings, width);
        // What a clean would leave alone now, and why.
        std::string inUse;
        for (std::size_t i = 0; i < count; ++i)
            if (!report.findings[i].inUse.empty())
                inUse += "  " + std::to_string(i + 1) + "  " +
                         printable(inUseList(report.findings[i].inUse)) + "\n";
        if (!inUse.empty())
            out << "\nIn use when scanned (cleaning leaves these alone while they are):\n" << inUse;
    }
    if (report.excludedCount > 0)
        out << "\nYour exclusions kept " << report.excludedCount
            << (report.excludedCount == 1 ? " item" : " items")
            << " out of this scan (`sorvane exclude list` shows them).\n";
    if (!report.warnings.empty()) {
        out << "\nWarnings:\n";
        for (const std::string& warning : report.warnings)
            out << "  " << printable(warning) << "\n";
    }
    std::vector<Finding> actionable;
    for (const Finding& f : report.findings)
        if (f.action.isActionable())
            actionable.push_back(f);
    out << "\nCan be freed: " << formatBytes(totalExclusiveBytes(actionable), SmallestUnit::byte)
        << "\n";
}

std::optional<ScanReport> loadSavedReport() {
    try {
        return ScanStore::load(ScanStore::defaultURL());
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            std::cerr << "No saved scan. Run `sorvane scan` first.\n";
            return std::nullopt;
        }
        std::cerr << "The saved scan could not be read (" << describeError(error) << ").\n";
    } catch (const std::exception& error) {
        std::cerr << "The saved scan could not be read (" << describeError(error) << ").\n";
    }
    return std::nullopt;
}

} // namespace sorvane::cli
