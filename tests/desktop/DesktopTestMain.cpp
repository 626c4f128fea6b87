// Runs the desktop-integration tests with a QCoreApplication, whose event loop delivers
// bus calls and socket notifications.

#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The app started by the tests keeps its settings and saved scans in a scratch
    // folder, never in the real home.
    sorvane::test::TempDir scratch;
    ::setenv("HOME", scratch.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
