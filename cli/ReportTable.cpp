#include "ReportTable.h"

#include "model/Findings.h"
#include "model/ScanStore.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The length of the UTF-8 sequence at `at` and its code point, or 0 when the bytes
// there are not a well-formed sequence.
std::size_t decodeUTF8(const std::string& text, std::size_t at, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool needsEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
    return buffer;
}

} // namespace

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = decodeUTF8(text, i, c);
        if (length == 0) {
            out += "\\x" + hex(static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        if (!needsEscape(c))
            out.append(text, i, length);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x80)
            out += "\\x" + hex(static_cast<unsigned>(c), 2);
        else
            out += "\\u" + hex(static_cast<unsigned>(c), 4);
        i += length;
    }
    return out;
}

std::string displayTitle(const Finding& finding) {
    const auto project = finding.metadata.find(MetadataKey::project);
    if (finding.kind == FindingKind::projectArtifact && project != finding.metadata.end() &&
        finding.path.starts_with(project->second + "/"))
        return printable(finding.title + " \u00B7 " +
                         finding.path.substr(project->second.size() + 1));
    return printable(finding.title);
}

std::string riskText(const Finding& finding) {
    if (finding.isInGit())
        return "in git";
    if (!finding.action.isActionable())
        return "report only";
    return std::string(label(finding.risk));
}

std::string alignColumns(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& rightAligned) {
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows) {
        cells.emplace_back();
        for (const std::string& cell : row)
            cells.back().push_back(printable(cell));
    }
    std::vector<std::size_t> widths;
    for (const auto& row : cells) {
        if (widths.size() < row.size())
            widths.resize(row.size(), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    std::string out;
    for (const auto& row : cells) {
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
                            f.categoryID, displayTitle(f)});
        }
        out << "\n" << alignColumns(rows, {true, true, true, true, false, false, false});
    }
    if (!report.warnings.empty()) {
        out << "\nWarnings:\n";
        for (const std::string& warning : report.warnings)
            out << "  " << printable(warning) << "\n";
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
