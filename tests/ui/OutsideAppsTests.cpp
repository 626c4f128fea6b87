// The location actions of a finding row against a file manager on a private session bus
// (shown there, or the parent folder opened when none answers), opening folders and the
// Trash through a stand-in `xdg-open` (and saying so when nothing could), the clipboard,
// and the reduce-motion preference read through the settings portal.

#include "Motion.h"
#include "OutsideApps.h"

#include "desktop/PrivateBus.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace sorvane;

namespace {

const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");

// A file manager: records what it is asked to show, or fails when told to.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per call that succeeded; a refused call leaves no trace here.
    QList<QStringList> shown;
    // Read on each call, so a test can switch it after the object is on the bus.
    bool fail = false;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        if (fail) {
            // The error takes the place of the normal empty reply. Returning before the append
            // keeps `shown` to items really shown.
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
            return;
        }
        shown.append(uris);
    }
};

// Everything the desktop would have opened.
struct Opened {
    QList<QUrl> urls;
    // The returned function keeps a pointer to this object, so the object must outlive every
    // OutsideApps it is given to. Success is reported before the call returns.
    OutsideApps::Opener opener() {
        return [this](const QUrl& url, const std::function<void(bool)>& finished) {
            urls.append(url);
            finished(true);
        };
    }
};

// GoogleTest builds a new fixture, and so a new bus, for each test: a service name registered in
// one test has no owner in the next.
class DesktopActions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        managerSide = bus.connect(QStringLiteral("manager"));
        appSide = bus.connect(QStringLiteral("app"));
        ASSERT_TRUE(managerSide.isConnected() && appSide.isConnected());
    }
    // Left out of SetUp so that a test can first run with nobody owning the name. The object is
    // exported before the name is taken, so a caller that finds the name also finds the object.
    void startFileManager() {
        ASSERT_TRUE(managerSide.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                               &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(managerSide.registerService(fileManagerName));
    }
    // Reveals `path` and waits until the desktop says how it went.
    std::optional<bool> reveal(OutsideApps& desktop, const QString& path) {
        // Attached before the call, because the answer may be emitted while reveal() is still
        // running.
        QSignalSpy done(&desktop, &OutsideApps::revealed);
        desktop.reveal(path);
        // wait() counts only signals that arrive after it starts, so it is skipped when one is
        // already there. An empty result means no answer, or one for another path. It equals
        // neither true nor false, so a timeout cannot pass for the folder fallback.
        if ((done.isEmpty() && !done.wait(60'000)) || done.first().at(0).toString() != path)
            return std::nullopt;
        return done.first().at(1).toBool();
    }

    // Declared before the connections, so it is destroyed after them.
    test::PrivateBus bus;
    // Both connections are placeholders until SetUp assigns the real ones, as QDBusConnection has
    // no default constructor.
    QDBusConnection managerSide{QString()};
    QDBusConnection appSide{QString()};
    FakeFileManager manager;
    Opened opened;
};

} // namespace

TEST_F(DesktopActions, RevealAsksTheFileManagerForTheItemsUri) {
    startFileManager();
    OutsideApps desktop(appSide, fileManagerName);
    desktop.setOpener(opened.opener());

    test::TempDir dir;
    // The space and the # are there for the encoding: a bare # would start a URL fragment and cut
    // the path short. "node_modules #2" has to arrive as "node_modules%20%232".
    std::filesystem::create_directories(dir / "my app/node_modules #2");
    const QString path = QString::fromStdString((dir / "my app/node_modules #2").string());
    EXPECT_EQ(reveal(desktop, path), true);
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(manager.shown[0],
              QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    // Spelled out by hand, so the encoding is not checked only against the QUrl call that built
    // the expected value.
    EXPECT_TRUE(manager.shown[0][0].endsWith(QStringLiteral("/my%20app/node_modules%20%232")));
    EXPECT_TRUE(opened.urls.isEmpty()) << "the file manager showed it";
}

TEST_F(DesktopActions, RevealOpensTheParentFolderWhenNoFileManagerAnswers) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "app/target");
    const QString path = QString::fromStdString((dir / "app/target").string());
    const QUrl parent = QUrl::fromLocalFile(QString::fromStdString((dir / "app").string()));
    {
        SCOPED_TRACE("no file manager on the bus");
        // This case has to come first: once startFileManager() has run, the name stays owned for
        // the rest of the test.
        OutsideApps desktop(appSide, fileManagerName);
        desktop.setOpener(opened.opener());
        EXPECT_EQ(reveal(desktop, path), false);
        EXPECT_EQ(opened.urls, QList<QUrl>{parent});
    }
    {
        SCOPED_TRACE("the file manager answers with an error");
        startFileManager();
        manager.fail = true;
        opened.urls.clear();
        OutsideApps desktop(appSide, fileManagerName);
        desktop.setOpener(opened.opener());
        EXPECT_EQ(reveal(desktop, path), false);
        EXPECT_EQ(opened.urls, QList<QUrl>{parent});
    }
    {
        SCOPED_TRACE("no session bus at all");
        opened.urls.clear();
        // A connection name that was never opened gives a disconnected QDBusConnection, so the
        // manager still registered from the case above is out of reach.
        OutsideApps desktop(QDBusConnection(QStringLiteral("no-such-connection")), fileManagerName);
        desktop.setOpener(opened.opener());
        EXPECT_EQ(reveal(desktop, path), false);
        EXPECT_EQ(opened.urls, QList<QUrl>{parent});
    }
}

TEST_F(DesktopActions, OpenOpensFoldersAndRevealsEverythingElse) {
    startFileManager();
    OutsideApps desktop(appSide, fileManagerName);
    desktop.setOpener(opened.opener());
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir / "build output").string());
    const QString file = QString::fromStdString((dir / "app.log").string());
    std::filesystem::create_directories(folder.toStdString());
    test::writeFile(dir / "app.log", "x");

    desktop.open(folder);
    // Checked without waiting: a folder has to reach the opener before open() returns.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});

    QSignalSpy done(&desktop, &OutsideApps::revealed);
    desktop.open(file);
    ASSERT_TRUE(!done.isEmpty() || done.wait(60'000));
    EXPECT_TRUE(done.first().at(1).toBool());
    EXPECT_EQ(manager.shown.last(), QStringList{QUrl::fromLocalFile(file).toString()});
    EXPECT_EQ(opened.urls.size(), 1) << "only the folder was opened";

    // Nothing is left to select where an item has gone: its folder is opened.
    const QString gone = QString::fromStdString((dir / "gone").string());
    // Only the parent has to exist: "gone" is missing but its folder is there, while
    // "no/such/thing" lacks its parent too.
    EXPECT_TRUE(OutsideApps::canReveal(gone));
    EXPECT_FALSE(OutsideApps::canReveal(QString::fromStdString((dir / "no/such/thing").string())));
    EXPECT_EQ(reveal(desktop, gone), false);
    // The one entry is app.log from above.
    EXPECT_EQ(manager.shown.size(), 1) << "the file manager was not asked for it";
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(QString::fromStdString(dir.path().string())));
}

// A stand-in `xdg-open` first on the search path: it records each URL it is given and
// fails for those that match `refuse` (a shell pattern), as xdg-open does where no
// handler is installed.
class XdgOpenFallbacks : public ::testing::Test {
protected:
    // The `desktop` member is built before this runs, so the tests rely on both variables being
    // read when something is opened, not at construction. The old PATH stays behind the new entry
    // so that other programs are still found.
    void SetUp() override {
        savedPath = qgetenv("PATH");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("PATH", QByteArray::fromStdString((dir / "bin").string()) + ':' + savedPath);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so each state is restored as it was.
        if (savedData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    }
    // Replaced by renaming, never rewritten in place: one from the last case may still be
    // running, and the shell reads its script as it goes.
    void installXdgOpen(const std::string& refuse) {
        test::writeExecutable(dir / "bin/xdg-open.next", "echo \"$1\" >> '" +
                                                             (dir / "opened").string() +
                                                             "'\n"
                                                             "case \"$1\" in " +
                                                             refuse + ") exit 4;; esac\nexit 0\n");
        std::filesystem::rename(dir / "bin/xdg-open.next", dir / "bin/xdg-open");
    }
    QStringList openedUrls() const {
        const auto lines = QString::fromStdString(test::readFile(dir / "opened"));
        // Each line ends in a newline, so a plain split would add an empty last entry and upset
        // the counts.
        return lines.split(u'\n', Qt::SkipEmptyParts);
    }

    test::TempDir dir;
    QByteArray savedPath;
    QByteArray savedData;
    // No file manager on any bus: reveal goes straight to opening folders.
    OutsideApps desktop{QDBusConnection(QStringLiteral("no-such-connection")), fileManagerName};
};

TEST_F(XdgOpenFallbacks, TheTrashFallsBackToItsFolderAndThenSaysWhereItIs) {
    const QString trashFiles = QString::fromStdString((dir / "data/Trash/files").string());
    struct Case {
        const char* refuse; // what the stand-in cannot open
        QStringList opened;
        bool unavailable;
    };
    const Case cases[] = {
        {"nothing", {QStringLiteral("trash:///")}, false},
        {"trash:*",
         {QStringLiteral("trash:///"), QUrl::fromLocalFile(trashFiles).toString()},
         false},
        {"*", {QStringLiteral("trash:///"), QUrl::fromLocalFile(trashFiles).toString()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        // Emptied for each case, since the script appends and the line counts start from zero.
        std::filesystem::remove(dir / "opened");
        installXdgOpen(c.refuse);
        QSignalSpy unavailable(&desktop, &OutsideApps::unavailable);
        desktop.openTrash();
        // The lines are written by other processes, so the log is polled while events keep
        // running.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return openedUrls().size() == c.opened.size(); }, 60'000));
        if (c.unavailable) {
            // It may have come while the lines were awaited.
            ASSERT_TRUE(!unavailable.isEmpty() || unavailable.wait(60'000));
            // The second argument is the bare path; the first is the message, which has to contain
            // that path.
            EXPECT_EQ(unavailable.first().at(1).toString(), trashFiles);
            EXPECT_TRUE(unavailable.first().at(0).toString().contains(trashFiles))
                << unavailable.first().at(0).toString().toStdString();
        } else {
            // The first open has ended once a second one has written all its lines.
            desktop.openTrash();
            // With "trash:*" the log grows from two lines to four.
            ASSERT_TRUE(QTest::qWaitFor([&] { return openedUrls().size() == 2 * c.opened.size(); },
                                        60'000));
            // Delivers anything still queued, so a late signal would be seen by the check below.
            QCoreApplication::processEvents();
            EXPECT_TRUE(unavailable.isEmpty());
        }
        EXPECT_EQ(openedUrls().mid(0, c.opened.size()), c.opened);
    }
}

TEST_F(XdgOpenFallbacks, AFolderNothingCanOpenIsNamedInsteadOfIgnored) {
    std::filesystem::create_directories(dir / "project/target");
    const QString folder = QString::fromStdString((dir / "project/target").string());
    // Covers both ways of failing, a program that exits with an error and one that cannot be
    // started, each for open and reveal. open has to name the folder itself, reveal its parent,
    // because that is what it tries to open.
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "xdg-open fails" : "no xdg-open at all");
        if (installed)
            installXdgOpen("*");
        else
            std::filesystem::remove(dir / "bin/xdg-open");
        for (const auto& [what, expected] :
             {std::pair{QStringLiteral("open"), folder},
              std::pair{QStringLiteral("reveal"),
                        QString::fromStdString((dir / "project").string())}}) {
            QSignalSpy unavailable(&desktop, &OutsideApps::unavailable);
            if (what == QStringLiteral("open"))
                desktop.open(folder);
            else
                desktop.reveal(folder);
            ASSERT_TRUE(!unavailable.isEmpty() || unavailable.wait(60'000)) << what.toStdString();
            EXPECT_EQ(unavailable.first().at(1).toString(), expected);
        }
    }
}

TEST(CopyPath, LeavesOnlyThePathOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* old = new QMimeData;
    // HTML is put there first so that a format left over from the earlier content would show up in
    // formats(). The clipboard takes ownership of the object, so it is not deleted here.
    old->setHtml(QStringLiteral("<b>earlier</b>"));
    clipboard->setMimeData(old);

    OutsideApps::copyPath(QStringLiteral("/home/me/Library/Caches/some tool"));
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), "/home/me/Library/Caches/some tool");
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
}

namespace {

// A settings portal that knows a few values and says so for the others, as the real one
// does.
class FakeSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keyed by group and key; a pair that is absent is answered with the NotFound error.
    std::map<std::pair<QString, QString>, QVariant> values;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto it = values.find({group, key});
        if (it == values.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            // Not sent: the error above is already the reply.
            return {};
        }
        // Wrapped twice, as the portal's Read method does: the reply is a variant holding a
        // variant holding the value, and the reader has to unwrap both.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
    }
};

} // namespace

TEST(MotionTest, AnimationsTurnedOffInTheDesktopReduceMotionLive) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection portalSide = bus.connect(QStringLiteral("portal"));
    QDBusConnection appSide = bus.connect(QStringLiteral("app"));
    FakeSettings portal;
    const QString group = QStringLiteral("org.gnome.desktop.interface");
    const QString key = QStringLiteral("enable-animations");
    // Set before Motion is built, so its first read finds animations off.
    portal.values[{group, key}] = false;
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                          &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.test.Portal")));

    Motion motion(appSide, QStringLiteral("org.test.Portal"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduced(); }, 60'000));

    // Attached after the first read has settled, so it counts only changes caused by the signals
    // below.
    QSignalSpy changes(&motion, &Motion::reducedChanged);
    const auto announce = [&](const QString& g, const QString& k, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // Wrapped once here, unlike the reply of Read. `portal.values` is not updated, so the
        // announced value itself has to be used: a second read would still give false.
        signal << g << k << QVariant::fromValue(QDBusVariant(value));
        portalSide.send(signal);
    };
    // Sent first on the same connection, and D-Bus keeps one sender's messages in order. Once the
    // next signal has taken effect this one has been handled too, so a count of 1 shows it was
    // ignored.
    announce(group, QStringLiteral("cursor-size"), 48);
    announce(group, key, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.reduced(); }, 60'000));
    EXPECT_EQ(changes.count(), 1) << "another key changes nothing";
    announce(group, key, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduced(); }, 60'000));

    // A portal without the setting, and no portal at all: animations stay on.
    portal.values.clear();
    Motion unknown(appSide, QStringLiteral("org.test.Portal"));
    Motion alone(appSide, QStringLiteral("org.test.Nobody"));
    // No change is expected, so there is no signal to wait for; this gives the replies time to
    // arrive.
    QTest::qWait(200);
    EXPECT_FALSE(unknown.reduced());
    EXPECT_FALSE(alone.reduced());
}

#include "OutsideAppsTests.moc"
