// Pools are sized from the processors the process may use, not the machine's count.

#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <thread>
#include <vector>

using namespace sorvane;

TEST(Processors, AQuotaAllowsItsShareOfPeriodsRoundedUp) {
    const struct {
        const char* text;
        std::optional<std::size_t> allowed;
    } cases[] = {
        {"200000 100000", 2},       {"150000 100000", 2},         {"50000 100000", 1},
        {"100000 100000", 1},       {"1500000 100000", 15},       {"max 100000", std::nullopt},
        {"", std::nullopt},         {"100000", std::nullopt},     {"0 100000", std::nullopt},
        {"100000 0", std::nullopt}, {"12x 100000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::quotaProcessors(c.text), c.allowed) << '"' << c.text << '"';
}

// The thread's affinity mask bounds the count, as taskset sets it for a process.
TEST(Processors, TheAffinityMaskBoundsTheCount) {
    cpu_set_t mine;
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine))
            cpus.push_back(cpu);
    ASSERT_FALSE(cpus.empty());
    EXPECT_LE(platform::usableProcessors(), cpus.size());
    EXPECT_GE(platform::usableProcessors(), 1u);

    // Pinned on a thread of its own, so the rest of the test program keeps its mask.
    for (const std::size_t pinned : {std::size_t{1}, std::size_t{2}}) {
        if (pinned > cpus.size())
            continue;
        std::size_t counted = 0;
        int failed = 0;
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < pinned; ++i)
                CPU_SET(cpus[i], &set);
            failed = ::sched_setaffinity(0, sizeof set, &set);
            counted = platform::usableProcessors();
        }).join();
        ASSERT_EQ(failed, 0);
        EXPECT_GE(counted, 1u);
        EXPECT_LE(counted, pinned);
        if (pinned == 1) {
            EXPECT_EQ(counted, 1u);
        }
    }
}
