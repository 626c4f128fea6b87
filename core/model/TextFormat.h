#pragma once

// The short texts for sizes, ages and thresholds that the command line and the
// app show alike.

#include "platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sorvane {

// The smallest unit a size is shown in: the app rounds what is under a megabyte to
// "0 MB" or "1 MB"; the command line shows kilobytes and bytes, so that a small item
// does not read like an empty one.
enum class SmallestUnit { megabyte, byte };

// "123.5 GB", "4.20 GB", "350 MB" or "0 MB"; from bytes also "254 kB", "512 B" or "0 B".
// Decimal units; a figure that would round to 1000 is shown in the next unit.
std::string formatBytes(std::int64_t bytes, SmallestUnit smallest = SmallestUnit::megabyte);
// "12 GB", "4.2 GB", "350 MB" or "0 MB".
std::string formatBytesShort(std::int64_t bytes);
// The number and the unit of formatBytes: ("4.20", "GB").
std::pair<std::string, std::string> splitBytes(std::int64_t bytes);

// "1 item", "0 items", "12 items": `count` and the noun, in the singular for one; `plural`
// when the noun does not just take an "s".
std::string counted(std::int64_t count, std::string_view noun, std::string_view plural = {});

// "Any age", "2 weeks", "1 month", "3 months", "6 months" or "N days".
std::string thresholdLabel(std::optional<std::int64_t> days);

// Whole days from `date` to `now`, truncated toward zero.
std::int64_t dayCount(Date date, Date now);

// "today", "5d", "3w", "4mo", "2y".
std::string shortAge(Date date, Date now = std::chrono::system_clock::now());
// "today", "yesterday", "5 days ago", "3 weeks ago", "4 months ago", "2 years ago".
std::string longAge(Date date, Date now = std::chrono::system_clock::now());
// 0 in use (up to 13 days), 1 recent (to 29), 2 idle (to 89), 3 abandoned.
int ageBucket(Date date, Date now = std::chrono::system_clock::now());

// A day in local time: "3 March", or "3 March 2025" when `now` is in another year; with
// the time of day, "3 March, 14:05" or "3 March 2025, 14:05".
std::string localDay(Date date, Date now, bool withTime);

// "Freed 12.4 GB in 9 cleans since 3 March": what the cleans since `since` freed; with
// " · 350 MB in the Trash still" when some of what they moved there is there still.
std::string freedSummary(std::int64_t bytes, std::size_t cleans, Date since, Date now,
                         SmallestUnit smallest = SmallestUnit::megabyte,
                         std::int64_t trashedBytes = 0);

// What a clean would free: "10 MB", or "10 MB now · 40 MB more once the Trash is emptied"
// when some of it goes to the Trash.
std::string freesText(std::int64_t freedBytes, std::int64_t trashedBytes,
                      SmallestUnit smallest = SmallestUnit::megabyte);

// The two to four characters shown in a category's token.
std::string categoryToken(std::string_view categoryID);

} // namespace sorvane
