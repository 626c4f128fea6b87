/*
 * Turns byte counts into bar lengths by plain arithmetic, with no stored state. The list from
 * diskSegmentBytes can go straight into diskSegmentWidths, while groupBar works on its own.
 */
#include "Bars.h"

#include <algorithm>

namespace sorvane {

QVariantList Bars::diskSegmentBytes(double cleanable, double matching, double volumeTotal,
                                    double volumeFree) {
    const double used = std::max(0.0, volumeTotal - volumeFree);
    return {std::max(0.0, used - cleanable), std::max(0.0, cleanable - matching), matching,
            volumeFree};
}

QVariantList Bars::diskSegmentWidths(const QVariantList& bytes, double width) {
    constexpr double gap = 2;
    constexpr double minimum = 4;
    const auto n = static_cast<double>(bytes.size());
    double total = 0;
    for (const QVariant& b : bytes)
        total += std::max(0.0, b.toDouble());
    // At least 1, so a list of empty segments divides by 1 rather than 0.
    total = std::max(total, 1.0);
    // The gaps count empty segments too: four segments in a width of 106 leave 100 to share.
    const double space = std::max(0.0, width - gap * (n - 1));
    QVariantList widths;
    for (const QVariant& b : bytes) {
        const double value = b.toDouble();
        widths.append(value >= 1 ? std::max(minimum, space * value / total) : 0.0);
    }
    return widths;
}

QVariantMap Bars::groupBar(double totalBytes, double matchingBytes, double knownBytes, double scale,
                           double width, bool undated, bool filtered) {
    const bool reportOnly = totalBytes <= 0;
    const double base = std::max(0.0, (reportOnly ? knownBytes : totalBytes) /
                                          std::max(scale, 1.0) * std::max(width, 0.0));
    const double length = std::max(base, 4.0);
    double amber = 0;
    // Small matches stay visible: with base 50 and 10 of 1000 bytes matching, the share of 0.5 is
    // raised to 4. The cap at length keeps amber inside the bar.
    if (filtered && !undated && !reportOnly && matchingBytes >= 1)
        amber = std::min(length, std::max(4.0, base * matchingBytes / std::max(totalBytes, 1.0)));
    return {{"base", length}, {"amber", amber}, {"hatched", filtered && undated}};
}

} // namespace sorvane
