// Runs the app model tests with a QCoreApplication, so that queued calls reach the model.

#include "clean/CleanHistory.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

// QAbstractItemModelTester reports broken model contracts as warnings of this category.
void failOnModelTesterMessages(QtMsgType type, const QMessageLogContext& context,
                               const QString& message) {
    if (context.category && std::strcmp(context.category, "qt.modeltest") == 0 &&
        type != QtDebugMsg && type != QtInfoMsg) {
        ADD_FAILURE() << "QAbstractItemModelTester: " << message.toStdString();
        return;
    }
    std::cerr << message.toStdString() << '\n';
}

// `--append-history FILE COUNT DONE`: appends COUNT lines to the clean history FILE as the
// command line's clean would, the second half of them once the app has written a line
// after the first half began, then makes DONE. The history tests start it as another
// program writing at the same time as the app.
int appendHistory(char** argv) {
    const std::filesystem::path file = argv[2];
    const int count = std::atoi(argv[3]);
    const auto appLines = [&file] {
        int lines = 0;
        for (const sorvane::HistoryEntry& e : sorvane::CleanHistory::read(file).entries)
            lines += e.program == "app";
        return lines;
    };
    const int appBefore = appLines();
    for (int n = 0; n < count; ++n) {
        if (n == count / 2) {
            // Waits for the app's next line, looking again each millisecond for a minute.
            int tries = 60'000;
            while (appLines() == appBefore && --tries > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (tries == 0)
                return 1;
        }
        sorvane::CleanHistory::append(
            file, sorvane::test::historyLine(
                      "other", "cli", std::chrono::system_clock::now(),
                      "/home/u/src/app" + std::to_string(n) + "/node_modules",
                      "app" + std::to_string(n) + " \u00B7 node_modules", "cleaned", n));
    }
    sorvane::test::writeFile(argv[4], "");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--append-history") == 0)
        return appendHistory(argv);

    // Whatever falls back on the user's folders (the Trash, the default scan file, the
    // settings) lands in a scratch folder, never in the real home. With XDG_DATA_HOME
    // unset the Trash is the one inside the home folder a test hands to the model.
    sorvane::test::TempDir scratch;
    ::setenv("HOME", scratch.path().c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);

    QCoreApplication app(argc, argv);
    qInstallMessageHandler(failOnModelTesterMessages);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
