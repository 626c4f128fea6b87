/*
 * Converts between time points, whole Unix seconds and a fixed 20-character UTC text. Formatting
 * floors to seconds, splits off the day and turns the day number into a calendar date; parsing
 * runs the other way and ends in dateFromUnix. Both directions rest on the same 400-year cycles of
 * 146097 days.
 */
#include "platform/Date.h"

#include <algorithm>
#include <cstdio>

namespace sorvane {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its end, where it shifts no other month.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080: 584388 + 135080 - 719468 gives day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Inverse of daysFromCivil. Day 0 becomes 719468, era 4, yoe 369, doy 306, mp 10, hence 1 January;
// the year gains one again for January and February.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Plain division truncates toward zero. Second -1 must fall on day -1, which leaves 86399 seconds
// in the day, 23:59:59, and not a negative time.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Does no bounds check: the caller must ensure that `at + count` lies within the text.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

} // namespace

// The range a time point can hold (about the years 1678 to 2262), in whole seconds.
constexpr std::int64_t maxSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(Date::duration::max()).count() - 1;

Date dateFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    using namespace std::chrono;
    // Clamped, so a wild time stamp from a file system or a tool cannot overflow.
    seconds = std::clamp(seconds, -maxSeconds, maxSeconds);
    // Stays below one second, which is the second that maxSeconds holds back, so the sum still
    // fits.
    nanoseconds = std::clamp<std::int64_t>(nanoseconds, 0, 999'999'999);
    return Date(duration_cast<Date::duration>(std::chrono::seconds(seconds) +
                                              std::chrono::nanoseconds(nanoseconds)));
}

std::int64_t unixSeconds(Date date) {
    using namespace std::chrono;
    return floor<seconds>(date.time_since_epoch()).count();
}

std::string formatISO8601(Date date) {
    const std::int64_t secs = unixSeconds(date);
    const std::int64_t days = floorDiv(secs, 86400);
    const std::int64_t inDay = secs - days * 86400;
    const Civil c = civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(c.year), c.month, c.day,
                  static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60));
    return buffer;
}

std::optional<Date> parseISO8601(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    unsigned year, month, day, hour, minute, second;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
        !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
        !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second))
        return std::nullopt;
    // The month must be checked before it indexes monthDays. A leap second written as 60 is
    // refused.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    static constexpr unsigned monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const unsigned maxDay = month == 2 && leap ? 29 : monthDays[month - 1];
    if (day > maxDay)
        return std::nullopt;
    const std::int64_t seconds =
        daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Four digits reach year 9999; without this test dateFromUnix would clamp such a date to a
    // different one.
    if (seconds < -maxSeconds || seconds > maxSeconds)
        return std::nullopt; // outside what a date can hold here
    return dateFromUnix(seconds);
}

} // namespace sorvane
