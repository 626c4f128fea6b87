// The clean sheet driven like a user drives it, in the real main window over a real home:
// select three items (one careful), review, clean, stop during the second (a slow `npm`
// stand-in), read the result and the rescan, and find everything not cleaned intact. Then
// the History page over what was cleaned, and putting back what went to the Trash. And the
// Preferences window beside the main one: opened, written through to the model, reached
// from the keyboard, and the exclusions edited in it.

#include "CleanerModel.h"
#include "ContentState.h"
#include "OutcomeListModel.h"
#include "OutsideApps.h"
#include "ReportFixture.h"
#include "Texts.h"
#include "UiSetup.h"
#include "UpdaterService.h"
#include "ViewDriver.h"
#include "clean/CleanHistory.h"
#include "model/TextFormat.h"

#include <QAccessible>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDirIterator>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

Q_IMPORT_QML_PLUGIN(Sorvane_AppPlugin)

using namespace sorvane;

namespace {

// Every file under `folder` by its path, with a digest of its bytes.
std::map<QString, QByteArray> contents(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        files[path] = hash.result();
    }
    return files;
}

// Turns a signal of a QML object, named by its string, into one that a lambda can follow.
class Probe : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void changed() { Q_EMIT fired(); }

Q_SIGNALS:
    void fired();
};

class CleanSheet : public ::testing::Test {
protected:
    // `extra`: more of the main window's initial properties.
    void load(CleanerModel* model, QVariantMap extra = {}) {
        setUpEngine(engine);
        // A warning of the views (a name that does not resolve, a binding that throws) is a
        // fault, even where the window still looks right.
        QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& warnings) {
            for (const QQmlError& warning : warnings)
                ADD_FAILURE() << warning.toString().toStdString();
        });
        extra.insert(QStringLiteral("model"), QVariant::fromValue(model));
        extra.insert(QStringLiteral("updater"), QVariant::fromValue(&updater));
        engine.setInitialProperties(extra);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/App/Main.qml")));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QQuickItem* item(const QString& name) {
        QQuickItem* found = views::find(window, name);
        EXPECT_TRUE(found) << "no item called " << name.toStdString();
        return found;
    }
    std::string textOf(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString().toStdString() : std::string();
    }
    bool shown(const char* name) {
        QQuickItem* found = views::find(window, QLatin1String(name));
        return found && found->isVisible();
    }
    bool sheetOpen() {
        QObject* sheet = window->findChild<QObject*>(QStringLiteral("cleanSheet"));
        EXPECT_TRUE(sheet);
        return sheet && sheet->property("opened").toBool();
    }
    void click(const char* name) { ASSERT_TRUE(views::click(window, QLatin1String(name))) << name; }

    // The done view of a clean that moved one item to the Trash and deleted the rest: its
    // summary, with what the Trash now holds, and the button that shows the Trash.
    void expectOneItemMovedToTrash(CleanerModel* model) {
        const std::string trashed =
            Texts::formatBytes(model->cleanSession()->property("trashedBytes").toDouble())
                .toStdString();
        EXPECT_EQ(textOf("doneSummary"), "1 item (" + trashed +
                                             ") moved to Trash, freed when you empty it \u00b7 "
                                             "the rest deleted");
        EXPECT_TRUE(shown("showTrashButton"));
    }

    ReportFixture fixture;
    Probe heightProbe;
    UpdaterService updater;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

} // namespace

TEST_F(CleanSheet, ReviewCleanStopDoneAndRescanThroughTheSheet) {
    // The stand-in `npm` sleeps until it is stopped, then holds on until the test has seen
    // the stopping state and lets it go.
    const auto home = fixture.cleanHome(QStringLiteral(
        "here=\"$(dirname \"$0\")\"\n"
        "trap 'while [ ! -e \"$here/release\" ]; do sleep 0.02; done; exit 143' TERM\n"
        "touch \"$here/started\"\nsleep 30 &\nwait"));
    CleanerModel* model = home.model;
    ASSERT_EQ(model->scanSession()->findingCount(), 3);
    const auto npmBefore = contents(home.npmCache);
    const auto emulatorBefore = contents(home.emulator);
    ASSERT_EQ(npmBefore.size(), 2u);
    ASSERT_EQ(emulatorBefore.size(), 2u);
    load(model);

    // Escape before anything is cleaned ends the flow; the next one starts afresh.
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetCleanButton"); }, 60'000));
    click("acknowledgementBox");
    views::press(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->cleanSession()->property("phase") == QString(); }, 60'000));
    EXPECT_TRUE(model->cleanSession()->items().empty());
    EXPECT_TRUE(model->cleanSession()->itemStatus().empty());
    EXPECT_EQ(model->selection()->count(), 3) << "dismissing keeps the selection";
    model->cleanSession()->beginReview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetCancelButton"); }, 60'000));
    click("sheetCancelButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->cleanSession()->property("phase") == QString(); }, 60'000));
    EXPECT_TRUE(model->cleanSession()->items().empty());

    // The review: careful first, and Clean waits for the acknowledgement.
    model->cleanSession()->beginReview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetCleanButton"); }, 60'000));
    EXPECT_EQ(textOf("reviewTitle"), "Clean 3 items?");
    EXPECT_EQ(textOf("acknowledgementText"), "I\u2019ve checked this item and want it gone");
    EXPECT_EQ(textOf("sheetCleanButton"), "Check careful items first");
    EXPECT_FALSE(item("sheetCleanButton")->isEnabled());
    EXPECT_FALSE(item("acknowledgementBox")->property("isOn").toBool()) << "a fresh sheet";
    EXPECT_TRUE(item("riskGroup_careful")->y() < item("riskGroup_safe")->y());
    click("acknowledgementBox");
    EXPECT_TRUE(item("sheetCleanButton")->isEnabled());
    EXPECT_EQ(textOf("sheetCleanButton"),
              "Clean " +
                  Texts::formatBytes(double(model->cleanSession()->plannedBytes())).toStdString());
    click("acknowledgementBox");
    EXPECT_FALSE(item("sheetCleanButton")->isEnabled()) << "unticking disables it again";
    click("acknowledgementBox");

    // Clean in the smallest window, where the list shows less than all three rows; stop
    // while `npm` runs, the second of three.
    window->resize(window->minimumWidth(), window->minimumHeight());
    QObject* sheet = window->findChild<QObject*>(QStringLiteral("cleanSheet"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->property("height").toDouble() <= window->height() - 48; }, 60'000))
        << "the sheet settles into the smaller window";
    const int scansBefore = model->scanSession()->completedScans();
    const QPointF stepsAt = item("cleanSteps")->mapToScene({0, 0});
    ASSERT_TRUE(views::click(window, QStringLiteral("sheetCleanButton"), false));
    // The review's summary is gone the moment the clean starts: the progress never draws
    // over it.
    EXPECT_EQ(model->cleanSession()->property("phase").toString(), "cleaning");
    EXPECT_FALSE(shown("reviewTitle"));
    EXPECT_TRUE(shown("cleaningOverline"));
    const QString started = home.tools + QStringLiteral("/started");
    const QString npmRow = "confirmRow_npm-cache|" + home.npmCache;
    // The tool's file can appear before the calls that report its start have been handled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* row = views::find(window, npmRow);
            return QFileInfo::exists(started) && shown("sheetStopButton") && row &&
                   row->property("itemStatus").toString() == "running" &&
                   model->cleanSession()->message() == "Cleaning npm cache";
        },
        60'000));
    // The tool runs last, after what is removed outright and moved to the Trash.
    EXPECT_EQ(textOf("cleaningOverline"), "CLEANING \u00b7 2 OF 3");
    EXPECT_EQ(textOf("cleaningMessage"), "Cleaning npm cache");
    EXPECT_FALSE(shown("acknowledgement")) << "no acknowledgement while cleaning";
    // The running row is scrolled towards the middle of the list (as far as the list goes).
    // Rows are found afresh each time: the list may recycle a delegate for another row.
    const auto sceneRect = [&](const QString& name) {
        QQuickItem* i = views::find(window, name);
        return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF();
    };
    const auto listScrolled = [&] {
        QQuickItem* list = views::find(window, QStringLiteral("cleanList"));
        return list ? list->property("contentY").toDouble() : 0.0;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRectF row = sceneRect(npmRow);
            return listScrolled() > 0 && !row.isEmpty() &&
                   sceneRect(QStringLiteral("cleanList")).contains(row);
        },
        60'000))
        << "running row at " << sceneRect(npmRow).y() << ", list "
        << sceneRect(QStringLiteral("cleanList")).y() << " to "
        << sceneRect(QStringLiteral("cleanList")).bottom();
    EXPECT_FALSE(shown("sheetCancelButton"));
    views::press(window, Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_TRUE(sheetOpen()) << "no dismissing while cleaning";
    EXPECT_EQ(model->cleanSession()->property("phase").toString(), "cleaning");

    // Stopping: the tool holds on after its signal until released, so the state is seen.
    ASSERT_TRUE(views::click(window, QStringLiteral("sheetStopButton"), false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->cleanSession()->isStopping(); }, 60'000));
    EXPECT_EQ(textOf("sheetStopButton"), "Stopping\u2026");
    QQuickItem* stop = item("sheetStopButton");
    EXPECT_TRUE(stop && !stop->isEnabled());
    QFile(home.tools + QStringLiteral("/release")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetDoneButton"); }, 60'000));
    EXPECT_EQ(item("cleanSteps")->mapToScene({0, 0}), stepsAt) << "the steps stay in place";

    // The result: two cleaned (one into the Trash), the stopped tool's item skipped.
    EXPECT_EQ(textOf("doneOverline"), "STOPPED \u00b7 2 OF 3 CLEANED");
    EXPECT_NE(textOf("skippedHeading").find("1 item was skipped"), std::string::npos);
    EXPECT_NE(textOf("skippedHeading").find("nothing was changed for it"), std::string::npos);
    QStringList messages;
    for (int row = 0; row < model->cleanSession()->skippedOutcomeModel()->rowCount(); ++row)
        messages << model->cleanSession()
                        ->skippedOutcomeModel()
                        ->index(row)
                        .data(OutcomeListModel::MessageRole)
                        .toString();
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral(
                  "Stopped before it was cleaned. Select it again and clean when you\u2019re "
                  "ready.")}));
    expectOneItemMovedToTrash(model);
    EXPECT_FALSE(shown("estimateNote"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return item("doneFigure")->property("text").toString() ==
                   Texts::splitBytes(model->cleanSession()->property("freedBytes").toDouble())
                       .first();
        },
        60'000))
        << "the freed figure counts up to the measured gain";

    // The rescan that follows sees what is left: the npm cache, unchanged, and the Trash
    // that now holds the emulator, whole.
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scansBefore));
    EXPECT_EQ(model->scanSession()->findingCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(home.derivedData));
    EXPECT_FALSE(QFileInfo::exists(home.emulator));
    EXPECT_EQ(contents(home.npmCache), npmBefore);
    const auto digests = [](const std::map<QString, QByteArray>& files) {
        std::multiset<QByteArray> list;
        for (const auto& [path, digest] : files)
            list.insert(digest);
        return list;
    };
    EXPECT_EQ(
        digests(contents(home.home + QStringLiteral("/.local/share/Trash/files/Pixel_8.avd"))),
        digests(emulatorBefore));

    // Done closes the sheet and ends the flow; the sheet keeps its height as it goes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->property("height") == sheet->property("targetHeight"); }, 60'000));
    const double doneHeight = sheet->property("height").toDouble();
    std::vector<double> closingHeights;
    QObject::connect(sheet, SIGNAL(heightChanged()), &heightProbe, SLOT(changed()));
    QObject::connect(&heightProbe, &Probe::fired, &heightProbe,
                     [&] { closingHeights.push_back(sheet->property("height").toDouble()); });
    click("sheetDoneButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, 60'000));
    EXPECT_EQ(closingHeights, std::vector<double>{}) << "from " << doneHeight;
    EXPECT_EQ(model->cleanSession()->property("phase").toString(), "");
    EXPECT_TRUE(model->cleanSession()->items().empty());
    EXPECT_TRUE(model->cleanSession()->itemStatus().empty());
}

TEST_F(CleanSheet, TheResultOffersTheFixAndTheTrash) {
    // `npm` fails at once: its item is skipped with a fix; the emulator goes to the Trash.
    const auto home = fixture.cleanHome(
        QStringLiteral("echo 'npm ERR! code EACCES: permission denied' >&2\nexit 1"));
    CleanerModel* model = home.model;
    load(model);
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetCleanButton"); }, 60'000));
    click("acknowledgementBox");
    const int scansBefore = model->scanSession()->completedScans();
    views::press(window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("sheetDoneButton"); }, 60'000));

    EXPECT_EQ(textOf("doneOverline"), "DONE \u00b7 2 OF 3 CLEANED");
    EXPECT_NE(textOf("skippedHeading").find("1 item was skipped"), std::string::npos);
    EXPECT_NE(textOf("skippedMessage").find("npm ERR! code EACCES"), std::string::npos);
    ASSERT_TRUE(shown("fixButton")) << "the npm cache is still there to show";
    EXPECT_EQ(textOf("fixButton"), "Show in File Manager");
    expectOneItemMovedToTrash(model);
    EXPECT_FALSE(QFileInfo::exists(home.emulator));
    EXPECT_TRUE(QFileInfo::exists(home.npmCache));

    // Both buttons act (here no file manager answers, so each opens a folder), and leave
    // Return to the done view's default action.
    QList<QUrl> opened;
    OutsideApps* desktop = OutsideApps::instance();
    desktop->setFileManager(QDBusConnection(QStringLiteral("none")), {});
    desktop->setOpener([&](const QUrl& url, const std::function<void(bool)>& finished) {
        opened.append(url);
        finished(true);
    });
    click("showTrashButton");
    click("fixButton");
    desktop->setOpener({});
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("trash:///")),
                                   QUrl::fromLocalFile(QFileInfo(home.npmCache).path())}));
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scansBefore));
    views::press(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, 60'000));
    EXPECT_EQ(model->cleanSession()->property("phase").toString(), "");
}

TEST_F(CleanSheet, TheMenusAreReachedFromTheKeyboard) {
    load(fixture.model({{"categories", QVariantList{}}, {"findings", QVariantList{}}}));
    const auto opened = [&](const char* name) {
        QObject* menu = window->findChild<QObject*>(QLatin1String(name));
        EXPECT_TRUE(menu) << name;
        return menu && menu->property("opened").toBool();
    };
    const auto closed = [&] {
        return !opened("appMenu") && !opened("fileMenu") && !opened("filterMenu");
    };

    // F10 opens the first menu; the arrows go along the bar; Escape leaves it.
    views::press(window, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened("appMenu"); }, 60'000));
    views::press(window, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened("fileMenu") && !opened("appMenu"); }, 60'000));
    views::press(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(closed, 60'000));

    // Each title's mnemonic opens its menu.
    for (const auto& [key, name] :
         {std::pair{Qt::Key_S, "appMenu"}, std::pair{Qt::Key_F, "fileMenu"},
          std::pair{Qt::Key_I, "filterMenu"}}) {
        views::press(window, key, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened(name); }, 60'000)) << name;
        views::press(window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor(closed, 60'000)) << name;
    }
}

TEST_F(CleanSheet, TheSidebarIsResizedByItsDividerWithinItsBounds) {
    const auto finding = [](const char* category, const char* path, double bytes) {
        return QVariantMap{
            {"category", category}, {"title", category}, {"path", path}, {"bytes", bytes}};
    };
    CleanerModel* model = fixture.model(
        {{"categories",
          QVariantList{QVariantMap{{"id", "npm-cache"}, {"title", "npm cache"}},
                       QVariantMap{{"id", "gradle-cache"}, {"title", "Gradle caches"}},
                       QVariantMap{{"id", "docker"}, {"title", "Docker"}}}},
         {"findings", QVariantList{finding("npm-cache", "~/.npm/_cacache", 3.2e9),
                                   finding("gradle-cache", "~/.gradle/caches", 5.6e9),
                                   finding("docker", "~/.docker", 14e9)}}});
    load(model);
    QQuickItem* sidebar = item("sidebar");
    ASSERT_TRUE(sidebar);
    ASSERT_EQ(sidebar->width(), 256);
    const int y = int(sidebar->mapToScene(QPointF(0, sidebar->height() / 2)).y());
    // Grabbed a few pixels beside the hairline, and dragged in steps, as a hand does.
    const auto drag = [&](int from, int to) {
        // The pointer comes over the divider first: it knows then what is to be dragged.
        QTest::mouseMove(window, QPoint(from - 20, y));
        QTest::mouseMove(window, QPoint(from, y));
        QCoreApplication::processEvents();
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(from, y));
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, QPoint(from + (to - from) * step / 10, y));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(to, y));
    };
    // Titles and sizes never run into each other: a section's size keeps inside its row,
    // its title gives way only when the row is too narrow for both.
    const auto below = [](QQuickItem* root) { // along the visual tree
        QList<QQuickItem*> items{root};
        for (qsizetype i = 0; i < items.size(); ++i)
            items.append(items[i]->childItems());
        return items;
    };
    const auto rowsFit = [&](const char* width) {
        int rows = 0;
        for (QQuickItem* row : below(sidebar)) {
            if (!row->objectName().startsWith("section-"))
                continue;
            QQuickItem* size = views::find(row, "sectionSize");
            ASSERT_TRUE(size);
            ++rows;
            const double end = row->mapToScene(QPointF(row->width(), 0)).x() -
                               row->property("rightPadding").toDouble();
            EXPECT_LE(size->mapToScene(QPointF(size->width(), 0)).x(), end + 0.5)
                << row->objectName().toStdString() << " at " << width;
            for (QQuickItem* text : below(row))
                if (text->property("text").toString() == row->property("title").toString()) {
                    EXPECT_LE(text->mapToScene(QPointF(text->width(), 0)).x(),
                              size->mapToScene(QPointF(0, 0)).x())
                        << row->objectName().toStdString() << " at " << width;
                }
        }
        EXPECT_EQ(rows, 3) << "a row for each section";
    };
    rowsFit("256");
    for (QQuickItem* text : below(sidebar))
        if (text->property("text").toString() == "Android & JVM") {
            EXPECT_FALSE(text->property("truncated").toBool()) << "room enough at 256";
        }
    drag(int(sidebar->width()) + 3, 290);
    EXPECT_NEAR(sidebar->width(), 287, 1);
    drag(int(sidebar->width()) - 3, 600);
    EXPECT_EQ(sidebar->width(), 320) << "no wider than its maximum";
    rowsFit("320");
    EXPECT_EQ(model->preferences()->sidebarWidth(), 320) << "remembered for the next start";
    drag(int(sidebar->width()), 40);
    EXPECT_EQ(sidebar->width(), 220) << "no narrower than its minimum";
    EXPECT_EQ(model->preferences()->sidebarWidth(), 220);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000)); // the rows' layouts follow
    rowsFit("220");
}

// The first report arrives behind the scanning screen, which stays drawn while the browser
// makes its rows a part a frame; the browser then shows whole. A window that draws nothing
// meanwhile gets the whole browser at once.
TEST_F(CleanSheet, TheFirstReportShowsOnlyOnceItsRowsAreMade) {
    const auto finding = [](const char* category, const char* path, double bytes) {
        return QVariantMap{
            {"category", category}, {"title", category}, {"path", path}, {"bytes", bytes}};
    };
    const QVariantMap report{
        {"categories", QVariantList{QVariantMap{{"id", "npm-cache"}, {"title", "npm cache"}},
                                    QVariantMap{{"id", "docker"}, {"title", "Docker"}}}},
        {"findings", QVariantList{finding("npm-cache", "~/.npm/_cacache", 3.2e9),
                                  finding("docker", "~/.docker", 14e9)}}};
    CleanerModel* model = fixture.pausedModel(report);
    load(model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->scanSession()->isScanning(); }, 60'000));
    auto* browser = window->findChild<QQuickItem*>(QStringLiteral("browserLoader"));
    auto* scanning = window->findChild<QQuickItem*>(QStringLiteral("scanningLoader"));
    ASSERT_TRUE(browser && scanning);

    // What each frame drawn between the report's arrival and the browser's showing held,
    // and what the browser held when it appeared.
    const auto scanningShown = [&] { return scanning->property("item").value<QObject*>(); };
    bool revealed = false;
    std::vector<std::pair<bool, bool>> frames; // scanning screen, browser
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (model->scanSession()->hasReport() && !revealed)
            frames.emplace_back(scanningShown(), browser->isVisible());
    });
    std::vector<std::string> missing;
    QObject::connect(browser, &QQuickItem::visibleChanged, window, [&] {
        if (!browser->isVisible())
            return;
        revealed = true;
        for (const char* name :
             {"where-npm-cache", "where-docker", "section-JavaScript", "section-Docker & tools"})
            if (!views::find(window, QLatin1String(name)))
                missing.emplace_back(name);
    });
    fixture.finishScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return revealed; }, 60'000));
    EXPECT_TRUE(missing.empty()) << "first missing: " << missing.front();
    EXPECT_FALSE(scanningShown());
    ASSERT_FALSE(frames.empty()) << "the rows were made without a frame in between";
    for (const auto& [scanningDrawn, browserDrawn] : frames) {
        EXPECT_TRUE(scanningDrawn);
        EXPECT_FALSE(browserDrawn);
    }
}

TEST_F(CleanSheet, AHiddenWindowGetsTheWholeBrowserAtOnce) {
    CleanerModel* model = fixture.pausedModel(
        {{"categories", QVariantList{QVariantMap{{"id", "docker"}, {"title", "Docker"}}}},
         {"findings", QVariantList{QVariantMap{{"category", "docker"},
                                               {"title", "Docker"},
                                               {"path", "~/.docker"},
                                               {"bytes", 14e9}}}}});
    load(model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->scanSession()->isScanning(); }, 60'000));
    window->hide(); // closed to the tray while the scan runs
    auto* browser = window->findChild<QQuickItem*>(QStringLiteral("browserLoader"));
    ASSERT_TRUE(browser);
    fixture.finishScan();
    ASSERT_TRUE(ReportFixture::waitForScan(*model, 0));
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(views::find(window, QStringLiteral("where-docker")));
}

// The History page shows the clean just made, and Put Back brings the emulator back from
// the Trash, as the window's own button press does it.
TEST_F(CleanSheet, TheHistoryShowsTheCleanAndPutsBackWhatWentToTheTrash) {
    const auto home = fixture.cleanHome(QStringLiteral("exit 0"));
    CleanerModel* model = home.model;
    const auto emulatorBefore = contents(home.emulator);
    load(model);
    model->selection()->select(model->allFindings());
    model->cleanSession()->beginReview();
    const int scansBefore = model->scanSession()->completedScans();
    model->cleanSession()->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->cleanSession()->phase() == CleanPhase::done; },
                                60'000));
    model->cleanSession()->close();
    ASSERT_FALSE(QFileInfo::exists(home.emulator));
    // While the scan after the clean runs, the toolbar tells its progress instead.
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scansBefore));

    // Ctrl+H, as the File menu's History, opens the page.
    views::press(window, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown("historyView") && model->history()->cleanCount() == 1; }, 60'000));
    EXPECT_EQ(textOf("windowTitle"), "History");
    EXPECT_EQ(textOf("windowSubtitle"), model->history()->summary().toStdString());
    EXPECT_TRUE(textOf("windowSubtitle").starts_with("Freed ")) << textOf("windowSubtitle");
    const CleanHistory::Contents lines =
        CleanHistory::read(CleanHistory::fileBeside(model->scanSession()->scanFile()));
    ASSERT_EQ(lines.entries.size(), 3u);
    EXPECT_EQ(textOf("cleanDate"),
              localDay(lines.entries.front().time, std::chrono::system_clock::now(), true));

    const QString button = QStringLiteral("putBack_~/.android/avd/Pixel_8.avd");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(qPrintable(button)); }, 60'000));
    ASSERT_TRUE(item("putBack_~/.npm/_cacache"));
    EXPECT_FALSE(shown("putBack_~/.npm/_cacache")) << "only what is in the Trash";
    click(qPrintable(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(qPrintable(button)); }, 60'000));
    EXPECT_EQ(textOf("putBackNote_~/.android/avd/Pixel_8.avd"),
              "Put back at ~/.android/avd/Pixel_8.avd");
    EXPECT_EQ(contents(home.emulator), emulatorBefore) << "back whole";

    // The sidebar's Overview row goes back to the overview.
    click("overviewRow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("windowTitle") == "Overview"; }, 60'000));
}

// "Never Show This" from a row's menu adds its path to the exclusions, says so at the foot
// of the window, and Undo takes it back.
TEST_F(CleanSheet, NeverShowThisFromARowsMenuCanBeTakenBack) {
    CleanerModel* model = fixture.model(
        {{"categories", QVariantList{QVariantMap{{"id", "npm-cache"}, {"title", "npm cache"}}}},
         {"findings", QVariantList{QVariantMap{{"category", "npm-cache"},
                                               {"title", "npm cache"},
                                               {"path", "~/.npm/_cacache"},
                                               {"bytes", 2e9}}}}});
    model->preferences()->setUnusedDays(std::nullopt);
    load(model);
    ContentState* state = window->findChild<ContentState*>();
    ASSERT_TRUE(state);
    state->setSidebarSelection(QStringLiteral("npm-cache"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("findingRow"); }, 60'000));
    QQuickItem* row = item("findingRow");
    ASSERT_TRUE(row);
    QTest::mouseClick(window, Qt::RightButton, {},
                      row->mapToScene(QPointF(row->width() / 2, 14)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* menu = row->property("contextMenu").value<QObject*>();
            return menu && menu->property("opened").toBool();
        },
        60'000));
    // Chosen as a click chooses it; where the menu lies is the menu's own test.
    ASSERT_TRUE(QMetaObject::invokeMethod(item("neverShowItem"), "triggered"));
    const QString file = QString::fromStdString(model->scanSession()->exclusionsFile().string());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), "~/.npm/_cacache\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("undoButton"); }, 60'000));
    EXPECT_EQ(textOf("undoToastText"), "~/.npm/_cacache won\u2019t be shown again");

    click("undoButton");
    EXPECT_EQ(model->exclusions()->count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("undoToast"); }, 60'000));
    written.close();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), "");
}

namespace {

// The Preferences window, made with the main window and shown when asked for.
class PreferencesWindow : public CleanSheet {
protected:
    // Opens it as Ctrl+, in the main window does, and waits until it has the focus.
    void open() {
        prefs = window->findChild<QQuickWindow*>(QStringLiteral("preferencesWindow"));
        ASSERT_TRUE(prefs);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, 60'000));
        views::press(window, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return prefs->isVisible() && QGuiApplication::focusWindow() == prefs; }, 60'000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prefs));
    }
    QString focusedName() const {
        return prefs->activeFocusItem() ? prefs->activeFocusItem()->objectName() : QString();
    }
    // Tall enough to show everything, so that a click lands where an item is drawn.
    void showWhole() {
        prefs->resize(prefs->width(), prefs->maximumHeight());
        QQuickItem* page = in("preferencesPage");
        ASSERT_TRUE(page);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page->height() >= page->property("contentHeight").toDouble(); }, 60'000));
        ASSERT_TRUE(QQuickTest::qWaitForPolish(prefs, 60'000));
    }
    QQuickItem* in(const QString& name) {
        QQuickItem* found = views::find(prefs, name);
        EXPECT_TRUE(found) << "no item called " << name.toStdString() << " in the Preferences";
        return found;
    }
    bool shownIn(const QString& name) {
        QQuickItem* found = views::find(prefs, name);
        return found && found->isVisible();
    }
    void clickIn(const QString& name) {
        ASSERT_TRUE(views::click(prefs, name)) << name.toStdString();
    }
    // Replaces what a field holds as typing does.
    void type(const QString& field, const QString& text) {
        clickIn(field);
        views::press(prefs, Qt::Key_A, Qt::ControlModifier);
        views::press(prefs, Qt::Key_Backspace);
        typeOn(text);
    }
    void typeOn(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(prefs, c.toLatin1());
    }
    static QString accessibleName(QQuickItem* item) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }
    std::string exclusionsFile(CleanerModel* model) {
        QFile file(QString::fromStdString(model->scanSession()->exclusionsFile().string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QQuickWindow* prefs = nullptr;
};

const QVariantMap noFindings{{"categories", QVariantList{}}, {"findings", QVariantList{}}};

} // namespace

// Ctrl+, opens the one Preferences window, beside the main one, and brings it forward when
// it is open already; Escape closes it (but an open popover first), and so does Ctrl+W.
// The Sorvane menu's "Preferences…" opens it too.
TEST_F(PreferencesWindow, OneWindowOpenedFromTheMainOneAndClosedByEscape) {
    load(fixture.model(noFindings));
    open();
    EXPECT_EQ(prefs->title(), "Preferences");
    EXPECT_EQ(prefs->transientParent(), window) << "it belongs to the main window";
    const auto preferenceWindows = [] {
        int count = 0;
        for (QWindow* shown : QGuiApplication::topLevelWindows())
            count += shown->isVisible() && shown->title() == "Preferences";
        return count;
    };

    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, 60'000));
    views::press(window, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == prefs; }, 60'000));
    EXPECT_EQ(preferenceWindows(), 1) << "the open one came forward";

    // The custom-days popover takes the first Escape, the window the second.
    clickIn("segment-custom");
    QObject* popover = prefs->findChild<QObject*>(QStringLiteral("customDaysPopover"));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 60'000));
    views::press(prefs, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popover->property("visible").toBool(); }, 60'000));
    EXPECT_TRUE(prefs->isVisible());
    views::press(prefs, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prefs->isVisible(); }, 60'000));

    QObject* appMenu = window->findChild<QObject*>(QStringLiteral("appMenu"));
    ASSERT_TRUE(appMenu);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, 60'000));
    views::press(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appMenu->property("opened").toBool(); }, 60'000));
    // Its items are put in place in the frame after it opens.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    click("preferencesItem");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return prefs->isVisible() && QGuiApplication::focusWindow() == prefs; }, 60'000));
    EXPECT_EQ(preferenceWindows(), 1);
    views::press(prefs, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prefs->isVisible(); }, 60'000));
}

// Every choice goes to the model as it is made, and the window follows the model when it
// changes elsewhere (the Filter menu, another part of the app).
TEST_F(PreferencesWindow, ChoicesWriteThroughToTheModelAndFollowIt) {
    CleanerModel* model = fixture.model(noFindings);
    model->watch()->setHasTray(true);
    load(model);
    open();
    showWhole();
    WatchSettings* watch = model->watch();

    // Listing.
    clickIn("segment-30");
    EXPECT_EQ(model->preferences()->unusedDays(), 30);
    model->preferences()->setUnusedDays(std::nullopt);
    EXPECT_TRUE(in("segment-any")->property("chosen").toBool());
    clickIn("sortOrder-oldest");
    EXPECT_EQ(model->preferences()->sortOrder(), FindingSort::oldest);
    model->preferences()->setSortOrder(FindingSort::size);
    EXPECT_TRUE(in("sortOrder-size")->property("chosen").toBool());
    EXPECT_FALSE(in("sortOrder-oldest")->property("chosen").toBool());

    // The schedule; while it is off the lines of a notification mean nothing.
    ASSERT_EQ(watch->schedule(), "daily");
    for (const char* schedule : {"weekly", "off", "daily"}) {
        clickIn(QStringLiteral("schedule-") + schedule);
        EXPECT_EQ(watch->schedule(), schedule);
        EXPECT_EQ(in("unusedGigabytesField")->isEnabled(), schedule != std::string("off"))
            << schedule;
        EXPECT_EQ(in("freePercentPlus")->isEnabled(), schedule != std::string("off")) << schedule;
    }

    // The unused size, shown and written in whole gigabytes, from 1 to 999.
    ASSERT_EQ(watch->notifyUnusedBytes(), 5'000'000'000);
    EXPECT_EQ(in("unusedGigabytesField")->property("text").toString(), "5");
    clickIn("unusedGigabytesPlus");
    EXPECT_EQ(watch->notifyUnusedBytes(), 6'000'000'000);
    type("unusedGigabytesField", "1000"); // the fourth digit is refused
    EXPECT_EQ(watch->notifyUnusedBytes(), 100'000'000'000);
    EXPECT_EQ(in("unusedGigabytesField")->property("text").toString(), "100");
    type("unusedGigabytesField", "0");
    views::press(prefs, Qt::Key_Tab);
    EXPECT_EQ(watch->notifyUnusedBytes(), 100'000'000'000) << "0 GB is no line";
    EXPECT_EQ(in("unusedGigabytesField")->property("text").toString(), "100")
        << "the field shows the value again once it is left";
    type("unusedGigabytesField", "1");
    views::press(prefs, Qt::Key_Return);
    EXPECT_EQ(watch->notifyUnusedBytes(), 1'000'000'000);
    EXPECT_FALSE(in("unusedGigabytesMinus")->isEnabled()) << "at the least already";
    views::press(prefs, Qt::Key_Up); // the field still has the focus
    EXPECT_EQ(watch->notifyUnusedBytes(), 2'000'000'000);
    watch->setNotifyUnusedBytes(42'400'000'000);
    EXPECT_EQ(in("unusedGigabytesField")->property("text").toString(), "42");

    // The free share, 1 to 50 percent.
    ASSERT_EQ(watch->notifyFreePercent(), 10);
    clickIn("freePercentMinus");
    EXPECT_EQ(watch->notifyFreePercent(), 9);
    type("freePercentField", "50");
    EXPECT_EQ(watch->notifyFreePercent(), 50);
    EXPECT_FALSE(in("freePercentPlus")->isEnabled());
    watch->setNotifyFreePercent(15);
    EXPECT_EQ(in("freePercentField")->property("text").toString(), "15");
    EXPECT_TRUE(in("freePercentPlus")->isEnabled());

    // Start at login, from the box and from its words.
    ASSERT_FALSE(watch->startAtLogin());
    clickIn("startAtLoginBox");
    EXPECT_TRUE(watch->startAtLogin());
    EXPECT_TRUE(in("startAtLoginBox")->property("isOn").toBool());
    clickIn("startAtLoginLabel");
    EXPECT_FALSE(watch->startAtLogin());
}

// Where the desktop has no tray the watch runs all the same, with no icon: its controls work
// and one line says what differs. A tray that comes later takes the line away.
TEST_F(PreferencesWindow, WithoutATrayTheWatchRunsWithoutAnIcon) {
    CleanerModel* model = fixture.model(noFindings);
    load(model);
    open();
    showWhole();
    ASSERT_TRUE(shownIn("noTrayNote"));
    EXPECT_EQ(in("noTrayNote")->property("text").toString().toStdString(),
              "Without a tray, the watch runs with no icon; its notification opens the window.");
    for (const char* name : {"schedule-off", "schedule-weekly", "unusedGigabytesField",
                             "freePercentField", "startAtLoginBox"})
        EXPECT_TRUE(in(QLatin1String(name))->isEnabled()) << name;
    EXPECT_EQ(in("startAtLogin")->property("text").toString().toStdString(),
              "Start at login (without a window)");
    EXPECT_TRUE(views::click(prefs, QStringLiteral("schedule-weekly")));
    EXPECT_EQ(model->watch()->schedule(), "weekly");

    model->watch()->setHasTray(true);
    EXPECT_FALSE(shownIn("noTrayNote"));
    EXPECT_EQ(in("startAtLogin")->property("text").toString().toStdString(),
              "Start at login (in the tray, without a window)");
}

// Tab goes through every control of the window in reading order, each with a name for
// assistive technology and its focus ring, scrolled into sight as the focus moves on.
TEST_F(PreferencesWindow, TabReachesEveryControlInOrderWithARingAndAName) {
    CleanerModel* model = fixture.model(noFindings);
    const int scansBefore = model->scanSession()->completedScans();
    ASSERT_EQ(model->exclusions()->add(QStringLiteral("~/keep")), "");
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scansBefore)); // an edit scans again
    model->watch()->setHasTray(true);
    load(model);
    open();
    in("exclusionField")->setProperty("text", QStringLiteral("/opt")); // so Add can be pressed
    QQuickItem* page = in("preferencesPage");
    ASSERT_TRUE(page);
    ASSERT_GT(page->property("contentHeight").toDouble(), page->height())
        << "the window scrolls, or this shows nothing about scrolling";
    const QRectF sight = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));

    QStringList visited;
    for (int step = 0; step < 60; ++step) {
        views::press(prefs, Qt::Key_Tab);
        QQuickItem* focused = prefs->activeFocusItem();
        ASSERT_TRUE(focused);
        if (!visited.isEmpty() && focused->objectName() == visited.first())
            break;
        visited.append(focused->objectName());
        const std::string name = focused->objectName().toStdString();
        EXPECT_FALSE(accessibleName(focused).isEmpty()) << name;
        QQuickItem* ring = views::find(focused, QStringLiteral("focusRing"));
        EXPECT_TRUE(ring && ring->isVisible()) << name << " shows no focus ring";
        // The page scrolls as it may (no further than its foot), so the item comes into sight.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRectF at =
                    focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
                return sight.contains(at);
            },
            60'000))
            << name << " is out of sight";
    }
    EXPECT_EQ(visited,
              (QStringList{"segment-any",          "segment-14",          "segment-30",
                           "segment-90",           "segment-180",         "segment-custom",
                           "sortOrder-size",       "sortOrder-oldest",    "schedule-off",
                           "schedule-daily",       "schedule-weekly",     "unusedGigabytesMinus",
                           "unusedGigabytesField", "unusedGigabytesPlus", "freePercentMinus",
                           "freePercentField",     "freePercentPlus",     "startAtLoginBox",
                           "remove-~/keep",        "exclusionField",      "addExclusion"}));
    EXPECT_EQ(accessibleName(in("remove-~/keep")), "Remove ~/keep");
    EXPECT_EQ(accessibleName(in("startAtLoginBox")),
              "Start at login (in the tray, without a window)");

    // The arrow keys move a segmented choice along.
    in("schedule-daily")->forceActiveFocus(Qt::TabFocusReason);
    views::press(prefs, Qt::Key_Right);
    EXPECT_EQ(model->watch()->schedule(), "weekly");
    EXPECT_EQ(focusedName(), "schedule-weekly");
    views::press(prefs, Qt::Key_Right); // the last stays
    EXPECT_EQ(model->watch()->schedule(), "weekly");
}

// Entries are added with Return or Add and taken off with their button; the file follows
// at once, and a scan after each change. What the list refuses is said under the field and
// changes nothing; the file's own bad lines are shown below.
TEST_F(PreferencesWindow, ExclusionsAreAddedRefusedAndRemoved) {
    CleanerModel* model = fixture.model(noFindings);
    load(model);
    open();
    showWhole();
    EXPECT_EQ(in("exclusionsFile")->property("text").toString(),
              model->exclusions()->property("file").toString());
    EXPECT_TRUE(shownIn("exclusionsEmpty"));
    EXPECT_FALSE(in("addExclusion")->isEnabled()) << "nothing to add yet";

    int scans = model->scanSession()->completedScans();
    type("exclusionField", "~/work/**/node_modules");
    views::press(prefs, Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shownIn("exclusion-~/work/**/node_modules"); }, 60'000));
    EXPECT_EQ(exclusionsFile(model), "~/work/**/node_modules\n");
    EXPECT_EQ(in("exclusionField")->property("text").toString(), "");
    EXPECT_FALSE(shownIn("exclusionsEmpty"));
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scans));

    scans = model->scanSession()->completedScans();
    type("exclusionField", "/opt/android-sdk");
    clickIn("addExclusion");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIn("exclusion-/opt/android-sdk"); }, 60'000));
    EXPECT_EQ(exclusionsFile(model), "~/work/**/node_modules\n/opt/android-sdk\n");
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scans));

    // Refused: said why, nothing added, the text kept to be put right; typing clears it.
    type("exclusionField", "node_modules");
    clickIn("addExclusion");
    ASSERT_TRUE(shownIn("exclusionRefusal"));
    EXPECT_EQ(in("exclusionRefusal")->property("text").toString().toStdString(),
              "\u201Cnode_modules\u201D is not an absolute path, ~/\u2026 or a pattern on one.");
    EXPECT_EQ(model->exclusions()->count(), 2);
    EXPECT_EQ(exclusionsFile(model), "~/work/**/node_modules\n/opt/android-sdk\n");
    EXPECT_EQ(in("exclusionField")->property("text").toString(), "node_modules");
    typeOn(QStringLiteral("/"));
    EXPECT_FALSE(shownIn("exclusionRefusal"));

    // Removed from the keyboard: the focus goes on to the next row, then to the field.
    scans = model->scanSession()->completedScans();
    QQuickItem* first = in("remove-~/work/**/node_modules");
    ASSERT_TRUE(first);
    EXPECT_EQ(accessibleName(first), "Remove ~/work/**/node_modules");
    first->forceActiveFocus(Qt::TabFocusReason);
    views::press(prefs, Qt::Key_Space);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return focusedName() == "remove-/opt/android-sdk"; }, 60'000));
    EXPECT_FALSE(views::find(prefs, QStringLiteral("exclusion-~/work/**/node_modules")));
    EXPECT_EQ(exclusionsFile(model), "/opt/android-sdk\n");
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scans));
    scans = model->scanSession()->completedScans();
    views::press(prefs, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == "exclusionField"; }, 60'000));
    EXPECT_EQ(exclusionsFile(model), "");
    EXPECT_TRUE(shownIn("exclusionsEmpty"));
    ASSERT_TRUE(ReportFixture::waitForScan(*model, scans));

    // A line written by hand that is no entry is shown as the list reads it.
    EXPECT_FALSE(shownIn("exclusionWarnings"));
    {
        QFile file(QString::fromStdString(model->scanSession()->exclusionsFile().string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("~/keep\nbuild\n");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIn("exclusionWarnings"); }, 60'000));
    ASSERT_EQ(model->exclusions()->warnings().size(), 1);
    EXPECT_EQ(in("exclusionWarning")->property("text").toString(),
              model->exclusions()->warnings().constFirst());
    EXPECT_TRUE(shownIn("exclusion-~/keep"));
}

#include "CleanSheetTests.moc"
