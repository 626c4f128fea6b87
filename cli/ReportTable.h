#pragma once

#include "model/ScanReport.h"
#include "platform/Date.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::cli {

// `text` safe to write to a terminal: control characters (newlines and escape sequences
// among them), direction overrides and bytes that are not UTF-8 are shown escaped, as
// \n, \x1b, \u202e or \xff. Every name from the disk or the report is printed through it.
std::string printable(const std::string& text);

// A path that is not UTF-8 as JSON text: each byte that is not part of UTF-8 as "\xhh" and
// each backslash as "\\", so that paths stay apart where U+FFFD would merge them.
std::string escapedPath(std::string_view path);

// Columns `text` takes on a terminal once made printable: a wide character (CJK, most
// emoji) takes two, a mark that combines with the character before it none.
std::size_t displayWidth(const std::string& text);

// `text` made printable and fitted to `width` columns: whole when it fits, else its middle
// (or with `keepsEnd`, as a path, all but its root and last components) given up to "…".
std::string fitText(const std::string& text, std::size_t width, bool keepsEnd = false);

// `path` with the home folder shown as "~" ("~/.npm/_cacache"); a path outside it as it is.
std::string homeRelative(const std::string& path, const std::string& home);

// The title a person tells findings apart by: a project item's title with the folder's
// place in the project ("code/app · node_modules"), else the finding's title. As the
// report has it, not yet made printable.
std::string rowTitle(const Finding& finding);
// rowTitle, printable.
std::string displayTitle(const Finding& finding);

// "in git", "report only", or the risk's label.
std::string riskText(const Finding& finding);

// No width to fit: nothing is cut.
inline constexpr std::size_t noLimit = static_cast<std::size_t>(-1);

// The columns tables are fitted to: on a terminal, the width it reports, else $COLUMNS,
// else 80. Output that is no terminal (a pipe, a file) is never cut (noLimit): whole
// paths, one row a line, so that `sorvane list | grep node_modules` finds them.
std::size_t tableWidth();

// The report as people read it: one numbered line per finding in report order (the
// numbers `clean` takes) with its path against `home`, fitted to `width` columns; then
// the categories, the warnings and what can be freed.
void printReport(std::ostream& out, const ScanReport& report, Date now, const std::string& home,
                 std::size_t width);

// Lines of cells, aligned in columns; the columns listed in `rightAligned` are
// aligned to the right. Every cell is made printable.
std::string alignColumns(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& rightAligned);

struct Column {
    bool rightAligned = false;
    bool shrinks = false;
    // Of the columns that shrink, those of a lower rank give way first, down to `floor`
    // columns (at most half of what the shrinking columns have), before any of a higher
    // rank is cut.
    int rank = 0;
    std::size_t floor = 6;
    // A path: cut near its start, so that the last components, which name the item, stay.
    bool keepsEnd = false;
};

// alignColumns within `width` display columns: a column is cut only when the rows cannot
// fit; the columns that shrink give way rank by rank, those of one rank sharing what the
// others leave, and a cell too long for its column loses part of its text to "…" (the
// middle, or the start of a path). Two cells that differ still differ once cut, where the
// width allows it: the cut moves to keep a part that tells them apart.
std::string fitColumns(const std::vector<std::vector<std::string>>& rows,
                       const std::vector<Column>& columns, std::size_t width);

// Loads the saved report. When there is none or it cannot be read, says so on
// standard error and gives nothing.
std::optional<ScanReport> loadSavedReport();

} // namespace sorvane::cli
