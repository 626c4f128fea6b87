// Runs the views' C++ tests with a QGuiApplication, so that queued calls, timers, fonts
// and images work.

#include "support/TestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Whatever falls back on the user's folders lands in a scratch folder. With
    // XDG_DATA_HOME unset the Trash is the one inside the home folder a test hands to the
    // model.
    sorvane::test::TempDir scratch;
    ::setenv("HOME", scratch.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    // Also when ctest lists the tests, which runs this without the tests' environment.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
