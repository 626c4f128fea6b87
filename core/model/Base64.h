#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane::Base64 {

// Standard alphabet, with padding.
std::string encode(std::string_view bytes);

// Accepts only well-formed standard Base64 with padding; anything else gives nothing.
std::optional<std::string> decode(std::string_view text);

} // namespace sorvane::Base64
