/*
 * Turns byte counts, findings and dates into short display text.
 */
#include "model/Format.h"

#include <glib.h>

namespace sorvane::Format {

std::string bytes(std::int64_t count) {
    // The count is passed on as unsigned, so a negative one becomes zero instead of wrapping to a
    // huge size.
    gchar* text = g_format_size(count > 0 ? static_cast<guint64>(count) : 0);
    std::string result(text);
    g_free(text);
    return result;
}

std::string size(const Finding& finding) {
    return finding.isUnreadable() ? "unknown" : bytes(finding.allocatedBytes);
}

std::string age(std::optional<Date> date, Date now) {
    if (!date)
        return "";
    using namespace std::chrono;
    const std::int64_t days = duration_cast<seconds>(now - *date).count() / 86400;
    if (days < 1)
        return "today";
    if (days == 1)
        return "1 day ago";
    if (days < 60)
        return std::to_string(days) + " days ago";
    // A month is 30 days, rounded down; from 60 days on that is at least 2, so the plural holds.
    return std::to_string(days / 30) + " months ago";
}

} // namespace sorvane::Format
