#include "ReportTable.h"

#include "model/Findings.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <system_error>

namespace sorvane::cli {

namespace {

// Width on a terminal: code points, which is right for the texts we print.
std::size_t displayWidth(const std::string& text) {
    std::size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++width;
    return width;
}

} // namespace

std::string riskText(const Finding& finding) {
    if (finding.isInGit())
        return "in git";
    if (!finding.action.isActionable())
        return "report only";
    return std::string(label(finding.risk));
}

std::string alignColumns(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& rightAligned) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size())
            widths.resize(row.size(), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::size_t pad = widths[i] - displayWidth(row[i]);
            const bool right = i < rightAligned.size() && rightAligned[i];
            if (i > 0)
                line += "  ";
            if (right)
                line.append(pad, ' ');
            line += row[i];
            if (!right && i + 1 < row.size())
                line.append(pad, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

void printReport(std::ostream& out, const ScanReport& report, Date now) {
    const std::size_t count = report.findings.size();
    out << "Scanned " << formatISO8601(report.scannedAt) << " (" << longAge(report.scannedAt, now)
        << ") \u00B7 " << count << (count == 1 ? " item" : " items") << "\n";
    if (count > 0) {
        std::vector<std::vector<std::string>> rows;
        rows.push_back({"#", "Size", "Frees", "Age", "Risk", "Category", "Title"});
        for (std::size_t i = 0; i < count; ++i) {
            const Finding& f = report.findings[i];
            const bool unreadable = f.isUnreadable();
            // What removing it alone frees, when that is notably less than its size.
            std::string frees;
            if (!unreadable &&
                static_cast<double>(f.exclusiveBytes) < 0.9 * static_cast<double>(f.allocatedBytes))
                frees = formatBytes(f.exclusiveBytes);
            rows.push_back({std::to_string(i + 1),
                            unreadable ? "unknown" : formatBytes(f.allocatedBytes), frees,
                            f.lastActivity ? shortAge(*f.lastActivity, now) : "\u2014", riskText(f),
                            f.categoryID, f.title});
        }
        out << "\n" << alignColumns(rows, {true, true, true, true, false, false, false});
    }
    if (!report.warnings.empty()) {
        out << "\nWarnings:\n";
        for (const std::string& warning : report.warnings)
            out << "  " << warning << "\n";
    }
    std::vector<Finding> actionable;
    for (const Finding& f : report.findings)
        if (f.action.isActionable())
            actionable.push_back(f);
    out << "\nCan be freed: " << formatBytes(totalExclusiveBytes(actionable)) << "\n";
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
