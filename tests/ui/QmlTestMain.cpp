// Runs the views' Qt Quick tests. Each test file gets the app's QML module, its fonts and
// symbols, and (import Sorvane.Testing) `Fixture`: models over described reports, and
// `Updates`: update services over a feed server on the loopback interface. The desktop's
// file manager and URL opener are out of reach.

#include "FeedServer.h"
#include "OutsideApps.h"
#include "ReportFixture.h"
#include "UiSetup.h"

#include <QDir>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Sorvane_AppPlugin)

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() {
        // Whatever falls back on the user's folders lands in a scratch folder; the Trash is
        // the one inside the home folder a model is given.
        ::setenv("HOME", qPrintable(scratch_.path()), 1);
        ::setenv("XDG_CONFIG_HOME", qPrintable(scratch_.filePath("config")), 1);
        ::unsetenv("XDG_DATA_HOME");
        // Location actions reach no file manager and open nothing.
        sorvane::OutsideApps::instance()->setFileManager(QDBusConnection(QStringLiteral("none")),
                                                         {});
        sorvane::OutsideApps::instance()->setOpener(
            [](const QUrl&, const std::function<void(bool)>& finished) { finished(true); });
        fixture_ = new sorvane::ReportFixture(this);
        qmlRegisterSingletonInstance("Sorvane.Testing", 1, 0, "Fixture", fixture_);
        updates_ = new sorvane::UpdateFixture(this);
        qmlRegisterSingletonInstance("Sorvane.Testing", 1, 0, "Updates", updates_);
    }
    void qmlEngineAvailable(QQmlEngine* engine) { sorvane::setUpEngine(*engine); }

private:
    QTemporaryDir scratch_;
    sorvane::ReportFixture* fixture_ = nullptr;
    sorvane::UpdateFixture* updates_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(sorvane, Setup)

#include "QmlTestMain.moc"
