#include "scan/PoolGrowth.h"

#include <algorithm>

namespace sorvane {

PoolGrowth::PoolGrowth(std::size_t limit)
    : limit_(std::max<std::size_t>(1, limit))
    , workers_(std::min<std::size_t>(2, limit_)) {}

std::size_t PoolGrowth::tick(std::uint64_t done, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done - last_) / seconds : 0;
    last_ = done;
    if (workers_ == limit_)
        return workers_;
    if (wait_ > 0) {
        --wait_;
        return workers_;
    }
    // A rate of the current workers. Growing, the last doubling must have gained at
    // least a quarter; held, the same workers must now go a quarter faster than when the
    // pool stopped (the machine's other work has gone) before it doubles again.
    const double compared = held_ > 0 ? held_ : before_;
    if (compared == 0 || rate >= compared * 1.25) {
        before_ = std::max(rate, 1e-9);
        held_ = 0;
        workers_ = std::min(limit_, workers_ * 2);
        wait_ = settleTicks;
    } else {
        held_ = std::max(rate, 1e-9);
        wait_ = retryTicks;
    }
    return workers_;
}

} // namespace sorvane
