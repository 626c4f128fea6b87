// The measuring pool grows only while more workers get more done. The rates are given,
// as a pool on a machine of each kind would see them.

#include "scan/PoolGrowth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace sorvane;

TEST(PoolGrowth, GrowsWhileMoreWorkersGetMoreDoneAndNoFurther) {
    using Rate = std::function<double(std::size_t workers, int tick)>;
    const auto upTo = [](std::size_t most) {
        return [most](std::size_t n, int) { return 1000.0 * double(std::min(n, most)); };
    };
    const struct {
        const char* machine;
        std::size_t limit;
        Rate rate;
        std::size_t expected; // workers after 40 ticks
    } cases[] = {
        {"every worker adds as much", 15, upTo(64), 15},
        {"one allowed", 1, upTo(64), 1},
        {"two allowed", 2, upTo(64), 2},
        // 2 -> 4 gains, 4 -> 8 does not: it keeps the 8 it tried, and goes no further.
        {"held back at four workers", 32, upTo(4), 8},
        {"one worker's worth (a slow disk)", 32, upTo(1), 4},
        {"eight get 10% more than four", 16,
         [](std::size_t n, int) { return n >= 8 ? 4400.0 : 1000.0 * double(n); }, 8},
        // Held at first, it asks again later and grows once the others' work is gone.
        {"other work goes away", 32,
         [](std::size_t n, int tick) {
             return 1000.0 * double(tick < 20 ? std::min<std::size_t>(n, 4) : n);
         },
         32},
    };
    for (const auto& c : cases) {
        PoolGrowth growth(c.limit);
        EXPECT_EQ(growth.workers(), std::min<std::size_t>(2, c.limit)) << c.machine;
        std::uint64_t done = 0;
        std::size_t workers = growth.workers();
        for (int tick = 0; tick < 40; ++tick) {
            done += static_cast<std::uint64_t>(c.rate(workers, tick));
            const std::size_t next = growth.tick(done, 1.0);
            EXPECT_GE(next, workers) << c.machine << ": never fewer";
            EXPECT_LE(next, c.limit) << c.machine;
            workers = next;
        }
        EXPECT_EQ(workers, c.expected) << c.machine;
    }
}

// Rates are per second: ticks of different lengths with the same pace decide alike.
TEST(PoolGrowth, RatesArePerSecond) {
    PoolGrowth growth(16);
    std::uint64_t done = 0;
    const auto tick = [&](double work, double seconds) {
        return growth.tick(done += static_cast<std::uint64_t>(work), seconds);
    };
    tick(2000, 1.0);                // settling
    EXPECT_EQ(tick(2000, 1.0), 4u); // the first rate, 2000 a second: try doubling
    tick(400, 0.1);                 // settling
    EXPECT_EQ(tick(200, 0.05), 8u) << "4000 a second with four: twice the pace of two";
    tick(800, 0.1); // settling
    EXPECT_EQ(tick(1000, 0.25), 8u) << "4000 a second with eight: held";
}
