// Runs the app model tests with a QCoreApplication, so that queued calls reach the model.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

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

} // namespace

int main(int argc, char** argv) {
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
