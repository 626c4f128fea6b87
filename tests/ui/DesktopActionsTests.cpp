// The location actions of a finding row against a file manager on a private session bus
// (shown there, or the parent folder opened when none answers), opening folders, the
// clipboard, and the reduce-motion preference read through the settings portal.

#include "Desktop.h"
#include "Motion.h"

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

// The name real file managers use, claimed here only on the private bus, so the desktop running
// the tests is not involved.
const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");

// A file manager: records what it is asked to show, or fails when told to.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each successful call, holding all the URIs of that call.
    QList<QStringList> shown;
    bool fail = false;

public Q_SLOTS:
    // Exported by its name and parameter types, so changing either changes the D-Bus method that
    // callers have to match.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        if (fail) {
            // Replaces the reply Qt would otherwise send when the slot returns. Returning at once
            // keeps a refused call out of `shown`.
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
            return;
        }
        shown.append(uris);
    }
};

// Everything the desktop would have opened.
struct Opened {
    QList<QUrl> urls;
    // The returned function keeps a pointer to this object, so the object must outlive any Desktop
    // that uses it. Returning true reports success without starting an application.
    Desktop::Opener opener() {
        return [this](const QUrl& url) {
            urls.append(url);
            return true;
        };
    }
};

// Two connections to one bus stand in for two programs, so calls between them pass through the
// daemon. No file manager is present until a test calls startFileManager().
class DesktopActions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        managerSide = bus.connect(QStringLiteral("manager"));
        appSide = bus.connect(QStringLiteral("app"));
        ASSERT_TRUE(managerSide.isConnected() && appSide.isConnected());
    }
    void startFileManager() {
        // The object goes up before the name is claimed, so nobody can find the service with
        // nothing behind it.
        ASSERT_TRUE(managerSide.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                               &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(managerSide.registerService(fileManagerName));
    }
    // Reveals `path` and waits until the desktop says how it went.
    std::optional<bool> reveal(Desktop& desktop, const QString& path) {
        // Must exist before reveal() is called, or a signal sent during that call would be missed.
        QSignalSpy done(&desktop, &Desktop::revealed);
        desktop.reveal(path);
        // wait() only notices signals that arrive after it starts, so one already recorded is
        // checked for first. Waiting also runs the event loop, in which the fake file manager
        // answers. No signal within five seconds, or one for another path, gives nullopt, distinct
        // from the false of a fallback.
        if ((done.isEmpty() && !done.wait(5000)) || done.first().at(0).toString() != path)
            return std::nullopt;
        return done.first().at(1).toBool();
    }

    // Declared before the connections and so destroyed after them.
    test::PrivateBus bus;
    // QDBusConnection has no default constructor; the empty name gives an unconnected placeholder
    // until SetUp() assigns the real one.
    QDBusConnection managerSide{QString()};
    QDBusConnection appSide{QString()};
    FakeFileManager manager;
    Opened opened;
};

} // namespace

TEST_F(DesktopActions, RevealAsksTheFileManagerForTheItemsUri) {
    startFileManager();
    Desktop desktop(appSide, fileManagerName);
    desktop.setOpener(opened.opener());

    // The space and the # need escaping. Left as it is, the # would start a URL fragment and cut
    // the file name short.
    const QString path = QStringLiteral("/home/me/src/my app/node_modules #2");
    EXPECT_EQ(reveal(desktop, path), true);
    ASSERT_EQ(manager.shown.size(), 1);
    EXPECT_EQ(manager.shown[0],
              QStringList{QStringLiteral("file:///home/me/src/my%20app/node_modules%20%232")});
    EXPECT_TRUE(opened.urls.isEmpty()) << "the file manager showed it";
}

TEST_F(DesktopActions, RevealOpensTheParentFolderWhenNoFileManagerAnswers) {
    const QString path = QStringLiteral("/home/me/src/app/target");
    const QUrl parent = QUrl::fromLocalFile(QStringLiteral("/home/me/src/app"));
    {
        SCOPED_TRACE("no file manager on the bus");
        // Has to come before the block that starts the file manager, which stays on the bus for
        // the rest of the test.
        Desktop desktop(appSide, fileManagerName);
        desktop.setOpener(opened.opener());
        EXPECT_EQ(reveal(desktop, path), false);
        EXPECT_EQ(opened.urls, QList<QUrl>{parent});
    }
    {
        SCOPED_TRACE("the file manager answers with an error");
        startFileManager();
        manager.fail = true;
        // Drops the folder recorded by the block above, so the comparison sees only this attempt.
        opened.urls.clear();
        Desktop desktop(appSide, fileManagerName);
        desktop.setOpener(opened.opener());
        EXPECT_EQ(reveal(desktop, path), false);
        EXPECT_EQ(opened.urls, QList<QUrl>{parent});
    }
    {
        SCOPED_TRACE("no session bus at all");
        opened.urls.clear();
        // A name that was never connected yields a connection object that is not connected.
        Desktop desktop(QDBusConnection(QStringLiteral("no-such-connection")), fileManagerName);
        desktop.setOpener(opened.opener());
        EXPECT_EQ(reveal(desktop, path), false);
        EXPECT_EQ(opened.urls, QList<QUrl>{parent});
    }
}

TEST_F(DesktopActions, OpenOpensFoldersAndRevealsEverythingElse) {
    startFileManager();
    Desktop desktop(appSide, fileManagerName);
    desktop.setOpener(opened.opener());
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir / "build output").string());
    const QString file = QString::fromStdString((dir / "app.log").string());
    std::filesystem::create_directories(folder.toStdString());
    test::writeFile(dir / "app.log", "x");

    desktop.open(folder);
    // Checked without running the event loop, so the folder must be opened within open() itself.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});

    // An existing file and a path that does not exist take the same way, through the file manager.
    for (const QString& path : {file, QString::fromStdString((dir / "gone").string())}) {
        QSignalSpy done(&desktop, &Desktop::revealed);
        desktop.open(path);
        ASSERT_TRUE(done.wait(5000)) << path.toStdString();
        EXPECT_TRUE(done.first().at(1).toBool());
        EXPECT_EQ(manager.shown.last(), QStringList{QUrl::fromLocalFile(path).toString()});
    }
    EXPECT_EQ(opened.urls.size(), 1) << "only the folder was opened";
}

TEST(CopyPath, LeavesOnlyThePathOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership in setMimeData(), so this is not deleted here. Its HTML would
    // show up in formats() if copying only added text to the old contents.
    auto* old = new QMimeData;
    old->setHtml(QStringLiteral("<b>earlier</b>"));
    clipboard->setMimeData(old);

    Desktop::copyPath(QStringLiteral("/home/me/Library/Caches/some tool"));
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
    std::map<std::pair<QString, QString>, QVariant> values;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto it = values.find({group, key});
        if (it == values.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // Wrapped twice on purpose: the portal's Read returns a variant inside a variant, and the
        // reader has to unwrap both.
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
    // Set before Motion is created, so that its first reading finds animations off, which means
    // reduced motion.
    portal.values[{group, key}] = false;
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                          &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.test.Portal")));

    Motion motion(appSide, QStringLiteral("org.test.Portal"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduced(); }, 60'000));

    // Created after the first reading has arrived, so that change is not counted.
    QSignalSpy changes(&motion, &Motion::reducedChanged);
    const auto announce = [&](const QString& g, const QString& k, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // Wrapped once, unlike the reply of Read.
        signal << g << k << QVariant::fromValue(QDBusVariant(value));
        portalSide.send(signal);
    };
    // Sent ahead of the real change. Messages from one sender arrive in order, so once reduced()
    // has turned, this one has been delivered too and the count of 1 covers it.
    announce(group, QStringLiteral("cursor-size"), 48);
    // portal.values still holds false, so this can only take effect through the value carried by
    // the signal.
    announce(group, key, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.reduced(); }, 60'000));
    EXPECT_EQ(changes.count(), 1) << "another key changes nothing";
    announce(group, key, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduced(); }, 60'000));

    // A portal without the setting, and no portal at all: animations stay on.
    portal.values.clear();
    Motion unknown(appSide, QStringLiteral("org.test.Portal"));
    Motion alone(appSide, QStringLiteral("org.test.Nobody"));
    // Nothing is announced when the preference stays as it is, so there is no event to wait for.
    // The pause lets replies and errors come in before the checks.
    QTest::qWait(200);
    EXPECT_FALSE(unknown.reduced());
    EXPECT_FALSE(alone.reduced());
}

#include "DesktopActionsTests.moc"
