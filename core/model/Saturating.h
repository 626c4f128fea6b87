#pragma once

#include <cstdint>
#include <limits>

namespace sorvane {

// Byte sums saturate instead of overflowing: a hand-edited report or a huge
// volume must not turn a total negative.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace sorvane
