#pragma once

#include "model/Date.h"
#include "model/ScanReport.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane::cli {

// `text` safe to write to a terminal: control characters (newlines and escape sequences
// among them), direction overrides and bytes that are not UTF-8 are shown escaped, as
// \n, \x1b, \u202e or \xff. Every name from the disk or the report is printed through it.
std::string printable(const std::string& text);

// The title a person tells findings apart by: a project item's title with the folder's
// place in the project ("code/app · node_modules"), else the finding's title. Printable.
std::string displayTitle(const Finding& finding);

// "in git", "report only", or the risk's label.
std::string riskText(const Finding& finding);

// The report as people read it: one numbered line per finding in report order (the
// numbers `clean` takes), then the warnings and what can be freed.
void printReport(std::ostream& out, const ScanReport& report, Date now);

// Lines of cells, aligned in columns; the columns listed in `rightAligned` are
// aligned to the right. Every cell is made printable.
std::string alignColumns(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& rightAligned);

// Loads the saved report. When there is none or it cannot be read, says so on
// standard error and gives nothing.
std::optional<ScanReport> loadSavedReport();

} // namespace sorvane::cli
