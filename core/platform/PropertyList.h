#pragma once

#include "platform/Date.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sorvane::platform {

// The top-level entries of a property list file (binary or XML) that hold text or a
// date; entries of other types are kept as std::monostate.
using PropertyListValue = std::variant<std::monostate, std::string, Date>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;

// What the reader hands to the parser at most. The parser recurses once per level of
// nesting, and a file of a few megabytes can nest hundreds of thousands of levels, deeper
// than any thread's stack; property lists that tools write nest a handful. A file beyond
// any of these reads as no property list at all.
inline constexpr std::size_t propertyListSizeLimit = 16u << 20; // a backup lists many apps
inline constexpr std::size_t propertyListNestingLimit = 64;     // arrays and dictionaries
// Keys and values; in a binary property list an object that several places refer to
// counts at each of them, as the parser copies it to each.
inline constexpr std::size_t propertyListObjectLimit = 500'000;

// Nothing when the file is not a regular file (a link, a FIFO or a device is never
// opened for reading), cannot be read, is not a property list within the limits above,
// or is not a dictionary.
std::optional<PropertyListDictionary> readPropertyListDictionary(const std::string& path);

// The same for the bytes of a property list.
std::optional<PropertyListDictionary> parsePropertyListDictionary(std::string_view bytes);

} // namespace sorvane::platform
