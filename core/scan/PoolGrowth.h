#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvane {

// How many workers a measuring pool runs, from the work they get done: more workers
// only while they make the pool faster. Past the point where the disk, a lock of the
// kernel or other programs on the same cores hold them back, another worker costs
// processor time and gains nothing. The pool starts with two (one where only one is
// allowed) and doubles, up to `limit`, while a doubling made it at least a quarter
// faster; at the first that did not it stops growing, and grows again only once the
// same workers go faster than they did then, as the machine's other work goes.
class PoolGrowth {
public:
    explicit PoolGrowth(std::size_t limit);

    // The workers to run now.
    std::size_t workers() const { return workers_; }

    // Called now and then with the work done so far (entries listed, a count that only
    // grows) and the seconds since the last call; gives the workers to run from now on,
    // never fewer.
    std::size_t tick(std::uint64_t done, double seconds);

    // Ticks after a change before the rate counts: new workers take a moment to start.
    static constexpr int settleTicks = 1;
    // Ticks a held pool waits before it tries to grow again.
    static constexpr int retryTicks = 8;

private:
    std::size_t limit_;
    std::size_t workers_;
    std::uint64_t last_ = 0;
    double before_ = 0; // the rate before the last doubling; 0 while unknown
    double held_ = 0;   // the rate when the pool stopped growing; 0 while growing
    int wait_ = settleTicks;
};

} // namespace sorvane
