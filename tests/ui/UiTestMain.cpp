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
    // The views' tests draw offscreen with the software renderer, in the light scheme and
    // the controls' basic style, also when ctest lists the tests; a variable already set
    // wins.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    ::setenv("SORVANE_COLOR_SCHEME", "light", 0);
    ::setenv("QT_QUICK_CONTROLS_STYLE", "Basic", 0);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
