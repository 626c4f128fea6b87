#pragma once

#include "model/Date.h"

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace sorvane::platform {

// The top-level entries of a property list file (binary or XML) that hold text or a
// date; entries of other types are kept as std::monostate.
using PropertyListValue = std::variant<std::monostate, std::string, Date>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;

// Nothing when the file cannot be read, is not a property list, or is not a dictionary.
std::optional<PropertyListDictionary> readPropertyListDictionary(const std::string& path);

} // namespace sorvane::platform
