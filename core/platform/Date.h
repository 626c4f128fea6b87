#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// An absolute point in time with sub-second precision.
using Date = std::chrono::system_clock::time_point;

// Seconds since 1970 plus nanoseconds, as file systems and git report them.
Date dateFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0);

// Whole seconds since 1970, rounded toward negative infinity.
std::int64_t unixSeconds(Date date);

// "2025-01-05T12:34:56Z": UTC, whole seconds (fractions are dropped).
std::string formatISO8601(Date date);

// Reads exactly the form formatISO8601 writes; anything else gives nothing.
std::optional<Date> parseISO8601(std::string_view text);

} // namespace sorvane
