// Runs the services' tests with a QGuiApplication (on the offscreen platform), so that
// network replies, timers and the desktop's URL handlers work.

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Also when ctest lists the tests, which runs this without the tests' environment.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The feeds are served on the loopback interface; no proxy stands in between.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
