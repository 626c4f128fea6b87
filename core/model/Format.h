#pragma once

#include "model/Date.h"
#include "model/Finding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvane::Format {

// A byte count in the desktop's usual file-size style, decimal units ("4.2 GB").
std::string bytes(std::int64_t count);

// "unknown" for a finding that could not be read, else its allocated bytes.
std::string size(const Finding& finding);

// "today", "1 day ago", "12 days ago", "3 months ago"; empty for an absent date.
std::string age(std::optional<Date> date, Date now);

} // namespace sorvane::Format
