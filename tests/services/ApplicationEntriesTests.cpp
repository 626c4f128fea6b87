// Finding installed applications by their desktop entries and starting them: real entry
// files in temporary data folders, a real program that leaves a mark when it starts, and a
// D-Bus activatable application on a private session bus.

// GLib first: its headers use names that Qt's keywords would take.
#include <gio/gio.h>

#include "../desktop/PrivateBus.h"
#include "ApplicationEntries.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace sorvane;

namespace {

// Exercises the lookup of desktop entries and the start of what they name, with real files in two
// temporary data folders, one for the user and one for the system. The fixture writes a small
// program; a test then writes entries that name it, asks find for an identifier and a title, and
// compares the file, name or command that comes back. The order of the folder list matters, since
// an entry in the user's folder can hide the system's entry of the same file name. Command lines
// are compared as standard strings, converted from Qt's lists here.
std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& s : list)
        result.push_back(s.toStdString());
    return result;
}

class ApplicationEntries : public ::testing::Test {
protected:
    // Declared first because the paths below are built from it, and members are initialized in the
    // order of their declaration.
    test::TempDir dir;
    std::filesystem::path user = dir / "user/applications";
    std::filesystem::path system = dir / "system/applications";
    std::filesystem::path program = dir / "bin/docker-desktop";
    QStringList folders{QString::fromStdString(user.string()),
                        QString::fromStdString(system.string())};

    void SetUp() override {
        std::filesystem::create_directories(user);
        std::filesystem::create_directories(system);
        // The body creates the file named by its first argument, so the launch test can see both
        // that the program ran and that its argument arrived.
        test::writeExecutable(program, "touch \"$1\"\n");
    }
    void entry(const std::filesystem::path& folder, const std::string& file,
               const std::string& body) {
        // The group header is added here, so a body starts inside the main group and leaves it
        // only by opening another one.
        test::writeFile(folder / file, "[Desktop Entry]\n" + body);
    }
    std::string docker() {
        return "Type=Application\nName=Docker Desktop\nExec=" + program.string() + " %U\n";
    }
};

} // namespace

TEST_F(ApplicationEntries, FindTheEntryByIdentifierKnownNameOrTitle) {
    entry(system, "docker-desktop.desktop", docker());
    auto found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found) << "by the identifier's Linux name";
    EXPECT_EQ(found->file.toStdString(), (system / "docker-desktop.desktop").string());
    EXPECT_EQ(found->id.toStdString(), "docker-desktop.desktop");
    EXPECT_EQ(found->program.toStdString(), program.string());

    // An entry named after the identifier itself comes first.
    entry(system, "com.docker.docker.desktop",
          "Type=Application\nName=Docker\nExec=" + program.string() + " --first\n");
    found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id.toStdString(), "com.docker.docker.desktop");
    std::filesystem::remove(system / "com.docker.docker.desktop");

    // An entry under the identifier that cannot start does not stop the search.
    entry(user, "com.docker.docker.desktop", "Type=Application\nName=Docker\nExec=/nowhere/x\n");
    found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file.toStdString(), (system / "docker-desktop.desktop").string());
    std::filesystem::remove(user / "com.docker.docker.desktop");

    // The user's Hidden entry of the same name removes the system's, by any way of looking.
    entry(user, "docker-desktop.desktop", "Type=Application\nName=Docker Desktop\nHidden=true\n");
    EXPECT_FALSE(applications::find("com.docker.docker", "Docker", folders));
    std::filesystem::remove(user / "docker-desktop.desktop");

    // Without a known file name, by its Name, with " Desktop" after it or not.
    std::filesystem::rename(system / "docker-desktop.desktop", system / "vendor-docker.desktop");
    found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found) << "by its title";
    EXPECT_EQ(found->name.toStdString(), "Docker Desktop");
    EXPECT_FALSE(applications::find("com.docker.docker", "Podman", folders));
}

TEST_F(ApplicationEntries, OnlyEntriesThatCanStartCount) {
    const struct {
        const char* why;
        std::string body;
    } cases[] = {
        {"not an application", "Type=Link\nName=Docker\nURL=https://example.com\n"},
        {"program missing", "Type=Application\nName=Docker\nExec=/nowhere/docker %U\n"},
        {"program not on the path", "Type=Application\nName=Docker\nExec=no-such-program-here\n"},
        {"TryExec missing",
         "Type=Application\nName=Docker\nTryExec=/nowhere/docker\nExec=" + program.string() + "\n"},
        {"no Exec", "Type=Application\nName=Docker\n"},
        {"in another group",
         "Name=Docker\n[Desktop Action New]\nType=Application\nExec=" + program.string() + "\n"},
        {"hidden", "Type=Application\nName=Docker\nHidden=true\nExec=" + program.string() + "\n"},
    };
    for (const auto& c : cases) {
        entry(system, "docker-desktop.desktop", c.body);
        EXPECT_FALSE(applications::find("com.docker.docker", "Docker", folders)) << c.why;
    }
}

// Entries in folders below "applications" have IDs with "-" for each "/", and hide the same
// ID further down the folders as any entry does.
TEST_F(ApplicationEntries, EntriesInSubfoldersGoByTheirDesktopFileIds) {
    std::filesystem::create_directories(system / "vendor");
    entry(system / "vendor", "docker-desktop.desktop", docker());
    auto found = applications::findById({"docker-desktop", "vendor-docker-desktop"}, folders);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id.toStdString(), "vendor-docker-desktop.desktop");
    EXPECT_EQ(found->file.toStdString(), (system / "vendor/docker-desktop.desktop").string());
    found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found) << "by its title";
    EXPECT_EQ(found->id.toStdString(), "vendor-docker-desktop.desktop");

    // The user's entry of the same ID, made flat, hides it; hidden, it removes it.
    entry(user, "vendor-docker-desktop.desktop", "Type=Application\nName=Docker\nHidden=true\n");
    EXPECT_FALSE(applications::findById({"vendor-docker-desktop"}, folders));
    EXPECT_FALSE(applications::find("com.docker.docker", "Docker", folders));
}

// Started as the desktop starts it: the Exec line split without a shell, its quoting undone,
// "%%" a percent sign inside quotes and out, the field codes left out, in the entry's Path.
TEST_F(ApplicationEntries, LaunchStartsTheProgramAsTheEntrySays) {
    const auto mark = dir / "started";
    const auto work = dir / "work";
    std::filesystem::create_directories(work);
    test::writeExecutable(program, "{ pwd; printf '%s\\n' \"$@\"; } > '" + mark.string() +
                                       ".part' && mv '" + mark.string() + ".part' '" +
                                       mark.string() + "'\n");
    entry(system, "docker-desktop.desktop",
          "Type=Application\nName=Docker Desktop\nPath=" + work.string() + "\nExec=\"" +
              program.string() + "\" \"100%% of it\" 50%% \"\\\\$HOME;x\" %u\n");
    const auto found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found);
    ASSERT_TRUE(applications::launch(*found));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(mark); }, 60'000));
    EXPECT_EQ(test::readFile(mark), work.string() + "\n100% of it\n50%\n$HOME;x\n");
}

namespace {

// An application that the desktop starts over D-Bus: org.freedesktop.Application's Activate.
class ActivatedApplication : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    int activations = 0;

Q_SIGNALS:
    void activated();

public Q_SLOTS:
    void Activate(const QVariantMap&) {
        ++activations;
        Q_EMIT activated();
    }
};

} // namespace

TEST_F(ApplicationEntries, ADBusActivatableEntryIsActivatedOverTheBus) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    const QByteArray address = bus.address().toUtf8();
    struct Restore {
        QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        bool had = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        ~Restore() {
            had ? qputenv("DBUS_SESSION_BUS_ADDRESS", old) : qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    } restore;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
    // GLib's own connection to that bus, kept while the bus runs, so that its end does not
    // end this process (GLib's session connections quit the program when the bus closes).
    GDBusConnection* glibSide = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(glibSide, nullptr);
    g_dbus_connection_set_exit_on_close(glibSide, FALSE);
    struct Unref {
        GDBusConnection* connection;
        ~Unref() { g_object_unref(connection); }
    } unref{glibSide};

    QDBusConnection appSide = bus.connect(QStringLiteral("activated"));
    ActivatedApplication application;
    ASSERT_TRUE(appSide.registerService(QStringLiteral("dev.sorvane.Activated")));
    ASSERT_TRUE(appSide.registerObject(QStringLiteral("/dev/sorvane/Activated"), &application,
                                       QDBusConnection::ExportAllSlots));
    // No program of its own: the bus starts it.
    entry(system, "dev.sorvane.Activated.desktop",
          "Type=Application\nName=Activated\nDBusActivatable=true\n");
    const auto found = applications::findById({"dev.sorvane.Activated"}, folders);
    ASSERT_TRUE(found) << "a D-Bus activatable entry needs no program of its own";
    QSignalSpy activated(&application, &ActivatedApplication::activated);
    ASSERT_TRUE(applications::launch(*found));
    ASSERT_TRUE(activated.wait(60'000)) << "Activate never came";
    EXPECT_EQ(application.activations, 1);
}

TEST_F(ApplicationEntries, FoldersFollowTheDataFolderVariables) {
    // The variables as they were, for the tests after this one.
    struct Restore {
        std::optional<std::string> dataHome = value("XDG_DATA_HOME");
        std::optional<std::string> dataDirs = value("XDG_DATA_DIRS");
        static std::optional<std::string> value(const char* name) {
            const char* v = std::getenv(name);
            return v ? std::optional<std::string>(v) : std::nullopt;
        }
        static void put(const char* name, const std::optional<std::string>& v) {
            if (v)
                ::setenv(name, v->c_str(), 1);
            else
                ::unsetenv(name);
        }
        ~Restore() {
            put("XDG_DATA_HOME", dataHome);
            put("XDG_DATA_DIRS", dataDirs);
        }
    } restore;
    ::setenv("XDG_DATA_HOME", (dir / "user").c_str(), 1);
    // A relative entry means nothing, as for every base folder.
    ::setenv("XDG_DATA_DIRS", (dir.path().string() + "/system:relative/share::/usr/share").c_str(),
             1);
    EXPECT_EQ(
        strings(applications::folders()),
        (std::vector<std::string>{user.string(), system.string(), "/usr/share/applications"}));
    entry(user, "docker-desktop.desktop", docker());
    EXPECT_TRUE(applications::find("com.docker.docker", "Docker"));
    // Unset, empty or relative: the home folder's own, as for every base folder.
    ::unsetenv("XDG_DATA_DIRS");
    for (const char* dataHome : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        if (dataHome)
            ::setenv("XDG_DATA_HOME", dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(applications::folders().value(0).toStdString(),
                  QDir::homePath().toStdString() + "/.local/share/applications")
            << (dataHome ? dataHome : "unset");
    }
}

#include "ApplicationEntriesTests.moc"
