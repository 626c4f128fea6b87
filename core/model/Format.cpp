/*
 * Turns sizes and dates into the short texts shown to the user, with "unknown" or an empty text
 * where there is no value to show.
 */
#include "model/Format.h"

#include <cstdint>
#include <cstdio>

namespace sorvane::Format {

// Decimal units with one decimal and a no-break space, as desktops show sizes ("41.0 kB",
// "1.5 MB"): the same text GLib's g_format_size gives, in every locale.
std::string bytes(std::int64_t count) {
    // A negative count is shown as "0 bytes".
    const std::uint64_t size = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    char text[32];
    if (size < 1000) {
        std::snprintf(text, sizeof text, size == 1 ? "%u byte" : "%u bytes",
                      static_cast<unsigned>(size));
        return text;
    }
    static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    std::uint64_t factor = 1000;
    std::size_t unit = 0;
    // For 1500000, size / 1000 is 1500, which reaches the factor 1000 and moves on to MB; it does
    // not reach 1000000, so the text is "1.5 MB".
    while (unit + 1 < std::size(units) && size / 1000 >= factor) {
        factor *= 1000;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f\u00A0%s",
                  static_cast<double>(size) / static_cast<double>(factor), units[unit]);
    return text;
}

std::string size(const Finding& finding) {
    return finding.isUnreadable() ? "unknown" : bytes(finding.allocatedBytes);
}

std::string age(std::optional<Date> date, Date now) {
    if (!date)
        return "";
    using namespace std::chrono;
    // Division drops the remainder, so 47 hours is "1 day ago", and a date in the future falls
    // under "today".
    const std::int64_t days = duration_cast<seconds>(now - *date).count() / 86400;
    if (days < 1)
        return "today";
    if (days == 1)
        return "1 day ago";
    // Months are blocks of 30 days: 59 days stays "59 days ago", while 60 and 89 both become "2
    // months ago".
    if (days < 60)
        return std::to_string(days) + " days ago";
    return std::to_string(days / 30) + " months ago";
}

} // namespace sorvane::Format
