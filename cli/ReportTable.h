#pragma once

#include "model/Date.h"
#include "model/ScanReport.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane::cli {

// "in git", "report only", or the risk's label.
std::string riskText(const Finding& finding);

// The report as people read it: one numbered line per finding in report order (the
// numbers `clean` takes), then the warnings and what can be freed.
void printReport(std::ostream& out, const ScanReport& report, Date now);

// Lines of cells, aligned in columns; the columns listed in `rightAligned` are
// aligned to the right.
std::string alignColumns(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& rightAligned);

// Loads the saved report. When there is none or it cannot be read, says so on
// standard error and gives nothing.
std::optional<ScanReport> loadSavedReport();

} // namespace sorvane::cli
