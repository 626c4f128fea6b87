// Finding installed applications by their desktop entries and starting them: real entry
// files in temporary data folders, and a real program that leaves a mark when it starts.

#include "ApplicationEntries.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace sorvane;

namespace {

std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& s : list)
        result.push_back(s.toStdString());
    return result;
}

class ApplicationEntries : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path user = dir / "user/applications";
    std::filesystem::path system = dir / "system/applications";
    std::filesystem::path program = dir / "bin/docker-desktop";
    QStringList folders{QString::fromStdString(user.string()),
                        QString::fromStdString(system.string())};

    void SetUp() override {
        std::filesystem::create_directories(user);
        std::filesystem::create_directories(system);
        test::writeExecutable(program, "touch \"$1\"\n");
    }
    void entry(const std::filesystem::path& folder, const std::string& file,
               const std::string& body) {
        test::writeFile(folder / file, "[Desktop Entry]\n" + body);
    }
    std::string docker() {
        return "Type=Application\nName=Docker Desktop\nExec=" + program.string() + " %U\n";
    }
};

} // namespace

TEST(SplitExec, UndoesQuotingAndLeavesOutFieldCodes) {
    const struct {
        const char* exec;
        std::vector<std::string> arguments;
    } cases[] = {
        {"docker-desktop %U", {"docker-desktop"}},
        {"\"/opt/My App/run\" --flag %f  %i", {"/opt/My App/run", "--flag"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME \\\\ \\`x\\`\"",
         {"sh", "-c", "echo \"hi\" $HOME \\ `x`"}},
        {"app --share=100%%", {"app", "--share=100%"}},
        {"app \"\"", {"app"}},
        {"app \"unterminated", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings(applications::splitExec(QString::fromUtf8(c.exec))), c.arguments)
            << c.exec;
}

TEST_F(ApplicationEntries, FindTheEntryByIdentifierKnownNameOrTitle) {
    entry(system, "docker-desktop.desktop", docker());
    auto found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found) << "by the identifier's Linux name";
    EXPECT_EQ(found->file.toStdString(), (system / "docker-desktop.desktop").string());
    EXPECT_EQ(strings(found->command), std::vector<std::string>{program.string()});

    // An entry named after the identifier itself comes first.
    entry(system, "com.docker.docker.desktop",
          "Type=Application\nName=Docker\nExec=" + program.string() + " --first\n");
    found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found);
    EXPECT_EQ(strings(found->command), (std::vector<std::string>{program.string(), "--first"}));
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
    };
    for (const auto& c : cases) {
        entry(system, "docker-desktop.desktop", c.body);
        EXPECT_FALSE(applications::find("com.docker.docker", "Docker", folders)) << c.why;
    }
}

TEST_F(ApplicationEntries, LaunchStartsTheProgramDetached) {
    const auto mark = dir / "started";
    entry(system, "docker-desktop.desktop",
          "Type=Application\nName=Docker Desktop\nExec=\"" + program.string() + "\" " +
              mark.string() + " %u\n");
    const auto found = applications::find("com.docker.docker", "Docker", folders);
    ASSERT_TRUE(found);
    ASSERT_TRUE(applications::launch(*found));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(mark); }, 60'000));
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
    ::setenv("XDG_DATA_DIRS", (dir.path().string() + "/system:/usr/share").c_str(), 1);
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
