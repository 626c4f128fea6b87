#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

// Text that may name a file, in every JSON file the project writes (the saved report, the
// clean history): a name need not be UTF-8, and the file must be found again by its exact
// bytes. Such text is written with U+FFFD under `key`, for readers that know no more, and
// exactly, in Base64, under `key` + "Bytes".
namespace sorvane::FileText {

std::string bytesKey(std::string_view key);

void put(nlohmann::json& object, std::string_view key, const std::string& text);

// The exact bytes `put` wrote under bytesKey: nothing when they are not Base64 or cannot
// name a file (empty, or holding a zero byte).
std::optional<std::string> exactBytes(std::string_view base64);

// The text `put` wrote: the exact bytes where they are (older files have none), else the
// text under `key`. Nothing when either is missing where it must be, not text, or damaged.
std::optional<std::string> get(const nlohmann::json& object, std::string_view key);

} // namespace sorvane::FileText
