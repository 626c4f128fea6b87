/*
 * Makes the pieces of text a frame is built from and flattens a finished frame back to text.
 * Widths are counted in display columns through fitText and displayWidth, not in bytes, so padded
 * and wrapped agree on what fits.
 */
#include "Frame.h"

#include "ReportTable.h"

namespace sorvane::cli::browse {

std::string spaces(std::size_t columns) {
    return std::string(columns, ' ');
}

std::string padded(const std::string& text, std::size_t width, bool right) {
    const std::string fitted = fitText(text, width);
    const std::size_t used = displayWidth(fitted);
    const std::string fill = spaces(width > used ? width - used : 0);
    return right ? fill + fitted : fitted + fill;
}

// Words gather greedily in `line`, which is pushed when the next word would overflow it. Empty
// text gives no lines at all.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string joined = line.empty() ? word : line + " " + word;
        if (!line.empty() && displayWidth(joined) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    // A single word wider than `width` was never split above, so it is cut here.
    for (std::string& l : lines)
        l = fitText(l, width);
    return lines;
}

std::string plainText(const Frame& frame) {
    std::string text;
    for (const Line& line : frame.lines) {
        for (const Span& span : line.spans)
            text += span.text;
        text += "\n";
    }
    return text;
}

} // namespace sorvane::cli::browse
