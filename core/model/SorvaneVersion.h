/*
 * Holds the version string as one inline constant shared by includers.
 */
#pragma once

#include <string_view>

namespace sorvane::SorvaneVersion {

inline constexpr std::string_view current = "0.2.1";

} // namespace sorvane::SorvaneVersion
