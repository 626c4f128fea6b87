#include "platform/OnceCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

// Callers that come while the first one works the answer out wait for it: the answer is
// worked out once, and every caller gets it.
TEST(OnceCache, TheFirstCallerFillsAndTheOthersWaitForIt) {
    platform::OnceCache<std::string, int> cache;
    constexpr int callers = 8;
    std::atomic<int> fills = 0;
    std::atomic<int> asking = 0;
    std::vector<int> answers(callers);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < callers; ++i)
            threads.emplace_back([&, i] {
                ++asking;
                answers[i] = cache.get("key", [&] {
                    ++fills;
                    // Holds the answer back until every caller has asked.
                    while (asking.load() < callers)
                        std::this_thread::yield();
                    return 42;
                });
            });
    }
    EXPECT_EQ(fills.load(), 1);
    EXPECT_EQ(answers, std::vector<int>(callers, 42));
    EXPECT_EQ(cache.get("other", [] { return 7; }), 7);
    EXPECT_EQ(cache.get("key", [] { return 0; }), 42); // remembered
}

// An answer not to keep, and a failure, reach the caller but are worked out again next
// time.
TEST(OnceCache, AnAnswerNotKeptAndAFailureAreWorkedOutAgain) {
    platform::OnceCache<int, int> cache;
    EXPECT_EQ(cache.get(
                  1, [] { return 1; }, [](int) { return false; }),
              1);
    EXPECT_EQ(cache.get(1, [] { return 2; }), 2);
    EXPECT_EQ(cache.get(1, [] { return 3; }), 2);

    EXPECT_THROW(cache.get(5, []() -> int { throw std::runtime_error("unreadable"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.get(5, [] { return 6; }), 6);
    cache.clear();
    EXPECT_EQ(cache.get(1, [] { return 4; }), 4);
}

} // namespace
} // namespace sorvane
