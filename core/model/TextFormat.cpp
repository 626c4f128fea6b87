/*
 * Turns byte counts, ages, dates and category identifiers into short English text. Sizes use
 * decimal units and mostly go through formatBytes, which splitBytes and the freed-space sentences
 * build on; formatBytesShort has coarser steps of its own. Ages start from dayCount, whose whole
 * days shortAge, longAge and ageBucket sort into ranges. No state is kept between calls and the
 * caller passes in the current time, but localDay, and freedSummary through it, also depend on the
 * system's time zone.
 */
#include "model/TextFormat.h"

#include "platform/UTF8.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace sorvane {

namespace {
// The format must take exactly one double. Output beyond 63 characters would be cut off, not
// overrun the buffer.
std::string printf1(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
} // namespace

std::string formatBytes(std::int64_t bytes, SmallestUnit smallest) {
    // Negative counts are shown as zero. The tests below run from the largest unit down, so the
    // first match wins: 999,500,000 bytes becomes "1.00 GB", not "1000 MB". The first limit is
    // about digits instead: from 99.995 GB two decimals would print "100.00", so one is used.
    const double b = bytes > 0 ? static_cast<double>(bytes) : 0;
    // Each step starts where the one below would round to 1000 ("1000 MB").
    if (b >= 99.995e9)
        return printf1("%.1f GB", b / 1e9);
    if (b >= 999.5e6)
        return printf1("%.2f GB", b / 1e9);
    // With megabyte as the smallest unit, everything below the GB steps ends here, so 400,000
    // bytes reads "0 MB" instead of "400 kB".
    if (smallest == SmallestUnit::megabyte || b >= 999.5e3)
        return printf1("%.0f MB", b / 1e6);
    if (b >= 1000)
        return printf1("%.0f kB", b / 1e3);
    return printf1("%.0f B", b);
}

std::string counted(std::int64_t count, std::string_view noun, std::string_view plural) {
    std::string text = std::to_string(count) + " ";
    // Only exactly 1 takes the singular; 0 takes the plural. An empty plural means the noun plus
    // "s".
    if (count == 1)
        text += noun;
    else if (plural.empty())
        text.append(noun).append("s");
    else
        text += plural;
    return text;
}

std::string formatBytesShort(std::int64_t bytes) {
    if (bytes <= 0)
        return "0 MB";
    // One decimal below 10 GB and none from there on: 2.5e9 gives "2.5 GB", 12.4e9 gives "12 GB".
    const double g = static_cast<double>(bytes) / 1e9;
    if (g >= 10)
        return printf1("%.0f GB", g);
    if (g >= 1)
        return printf1("%.1f GB", g);
    return printf1("%.0f MB", static_cast<double>(bytes) / 1e6);
}

std::pair<std::string, std::string> splitBytes(std::int64_t bytes) {
    // Relies on formatBytes putting one space between number and unit: 12,346,000,000 bytes gives
    // "12.35" and "GB".
    std::istringstream in(formatBytes(bytes));
    std::vector<std::string> pieces;
    for (std::string piece; in >> piece;)
        pieces.push_back(piece);
    if (pieces.empty())
        return {"", ""};
    return {pieces.front(), pieces.back()};
}

std::string thresholdLabel(std::optional<std::int64_t> days) {
    if (!days)
        return "Any age";
    // Only these four values have names of their own; 45 gives "45 days".
    switch (*days) {
    case 14:
        return "2 weeks";
    case 30:
        return "1 month";
    case 90:
        return "3 months";
    case 180:
        return "6 months";
    default:
        return std::to_string(*days) + " days";
    }
}

std::int64_t dayCount(Date date, Date now) {
    using namespace std::chrono;
    // Counts full spans of 86,400 seconds, not midnights passed, so 47 hours ago is 1. Division
    // truncates toward zero, so a date less than a day ahead gives 0 and one further ahead a
    // negative number, which the callers here treat like today.
    return duration_cast<seconds>(now - date).count() / 86400;
}

std::string shortAge(Date date, Date now) {
    const std::int64_t d = dayCount(date, now);
    if (d < 1)
        return "today";
    if (d <= 13)
        return std::to_string(d) + "d";
    // The limits keep each unit at 2 or more: 14 days is "2w", 59 is "8w", 60 is "2mo", 729 is
    // "24mo" and 730 is "2y".
    if (d <= 59)
        return std::to_string(d / 7) + "w";
    if (d > 729)
        return std::to_string(d / 365) + "y";
    return std::to_string(d / 30) + "mo";
}

std::string longAge(Date date, Date now) {
    const std::int64_t d = dayCount(date, now);
    if (d <= 0)
        return "today";
    if (d == 1)
        return "yesterday";
    if (d <= 13)
        return std::to_string(d) + " days ago";
    // Same limits as shortAge. As weeks, months and years start at 2, the fixed plural nouns fit;
    // moving a limit could produce "1 weeks ago".
    if (d <= 59)
        return std::to_string(d / 7) + " weeks ago";
    if (d > 729)
        return std::to_string(d / 365) + " years ago";
    return std::to_string(d / 30) + " months ago";
}

int ageBucket(Date date, Date now) {
    // The buckets change at 14, 30 and 90 days, and a higher number means older. Dates in the
    // future fall into bucket 0.
    const std::int64_t d = dayCount(date, now);
    if (d <= 13)
        return 0;
    if (d <= 29)
        return 1;
    if (d <= 89)
        return 2;
    return 3;
}

std::string localDay(Date date, Date now, bool withTime) {
    // English names whatever the locale, as every other text.
    static constexpr std::array<const char*, 12> months{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const std::time_t then = std::chrono::system_clock::to_time_t(date);
    const std::time_t today = std::chrono::system_clock::to_time_t(now);
    std::tm thenLocal{};
    std::tm nowLocal{};
    ::localtime_r(&then, &thenLocal);
    ::localtime_r(&today, &nowLocal);
    std::string text = std::to_string(thenLocal.tm_mday) + " " +
                       months[static_cast<std::size_t>(thenLocal.tm_mon % 12)];
    // The year appears only when it differs from that of now, as in "5 March 2023". tm_year counts
    // from 1900.
    if (thenLocal.tm_year != nowLocal.tm_year)
        text += " " + std::to_string(thenLocal.tm_year + 1900);
    if (withTime) {
        char time[16];
        std::snprintf(time, sizeof time, ", %02d:%02d", thenLocal.tm_hour, thenLocal.tm_min);
        text += time;
    }
    return text;
}

std::string freedSummary(std::int64_t bytes, std::size_t cleans, Date since, Date now,
                         SmallestUnit smallest, std::int64_t trashedBytes) {
    std::string text = "Freed " + formatBytes(bytes, smallest) + " in " + std::to_string(cleans) +
                       (cleans == 1 ? " clean" : " cleans") + " since " +
                       localDay(since, now, false);
    // The Trash part is added only for a positive amount, so zero leaves the plain sentence.
    if (trashedBytes > 0)
        text += " \u00B7 " + formatBytes(trashedBytes, smallest) + " in the Trash still";
    return text;
}

std::string freesText(std::int64_t freedBytes, std::int64_t trashedBytes, SmallestUnit smallest) {
    // With nothing in the Trash the result is a bare size; otherwise the two amounts are shown
    // side by side and not added up.
    if (trashedBytes <= 0)
        return formatBytes(freedBytes, smallest);
    return formatBytes(freedBytes, smallest) + " now \u00B7 " +
           formatBytes(trashedBytes, smallest) + " more once the Trash is emptied";
}

std::string categoryToken(std::string_view id) {
    // The array size must match the rows: one row too many does not compile, while a size too
    // large leaves empty pairs that an empty identifier would match.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 31> tokens{{
        {"project-artifacts", "dir"},
        {"cypress-binaries", "cy"},
        {"language-caches", "pkg"},
        {"go-modules", "go"},
        {"python-venvs", "po"},
        {"toolchains", "ver"},
        {"user-caches", "app"},
        {"bun-cache", "bun"},
        {"pnpm-store", "pn"},
        {"pnpm-cache", "pnm"},
        {"yarn-cache", "yn"},
        {"gradle-cache", "gr"},
        {"npm-cache", "npm"},
        {"android-avd", "avd"},
        {"android-sdk", "sdk"},
        {"xcode-derived-data", "xc"},
        {"xcode-device-support", "ios"},
        {"xcode-archives", "arc"},
        {"xcode-caches", "xcc"},
        {"homebrew-cache", "brw"},
        {"worktrees", "wt"},
        {"docker", "dk"},
        {"simulators", "sim"},
        {"dot-cache", "~/."},
        {"playwright-browsers", "pw"},
        {"cocoapods-cache", "pod"},
        {"nvm-node", "nvm"},
        {"logs", "log"},
        {"ios-backups", "bak"},
        {"trash", "bin"},
        {"snapshots", "apfs"},
    }};
    for (const auto& [key, token] : tokens)
        if (key == id)
            return std::string(token);
    // First three characters (code points, not bytes) of an unknown identifier.
    return std::string(id.substr(0, prefixOfCharacters(id, 3)));
}

} // namespace sorvane
