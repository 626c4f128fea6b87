// Termination signals become one quitRequested() on the main thread; the handlers that
// were there before come back afterwards.

#include "QuitOnSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace sorvane;

namespace {

// Stored to inside a signal handler, where volatile sig_atomic_t is a type that may be written
// without tearing.
volatile std::sig_atomic_t previousHandlerSaw = 0;
extern "C" void previousHandler(int signal) {
    previousHandlerSaw = signal;
}

class QuitOnSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitOnSignalsTest, ASignalBecomesOneQuitRequest) {
    QuitOnSignals quit;
    QSignalSpy requested(&quit, &QuitOnSignals::quitRequested);

    // The second arrives before the event loop has looked: both make one request.
    ASSERT_EQ(std::raise(GetParam()), 0);
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_EQ(requested.count(), 0) << "only the event loop reports it";
    ASSERT_TRUE(requested.wait(5000));
    // Gives a second queued request time to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(requested.count(), 1);

    // One request does not use the object up: a later signal is reported again, taking the count
    // from 1 to 2.
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_TRUE(requested.wait(5000));
    EXPECT_EQ(requested.count(), 2);
}

TEST_P(QuitOnSignalsTest, ThePreviousHandlerIsBackAfterwards) {
    const int signal = GetParam();
    // A known handler goes in first. Were the default action put back instead, the last raise
    // would end the test process.
    struct sigaction mine = {};
    mine.sa_handler = previousHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction original = {};
    ASSERT_EQ(::sigaction(signal, &mine, &original), 0);
    previousHandlerSaw = 0;

    {
        QuitOnSignals quit;
        QSignalSpy requested(&quit, &QuitOnSignals::quitRequested);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(requested.wait(5000));
        EXPECT_EQ(previousHandlerSaw, 0);
    }

    // raise() returns only after the handler has run, so the value can be checked without an event
    // loop.
    ASSERT_EQ(std::raise(signal), 0);
    EXPECT_EQ(previousHandlerSaw, signal);
    ::sigaction(signal, &original, nullptr);
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, QuitOnSignalsTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives TERM, INT and HUP; gtest takes only letters, digits and
                             // underscores in these names.
                             return std::string(sigabbrev_np(info.param));
                         });

} // namespace
