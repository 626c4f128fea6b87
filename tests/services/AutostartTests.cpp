// Starting at login: the autostart entry in a temporary configuration folder, checked by
// desktop-file-validate and started by GLib as desktop sessions start autostart entries;
// and places where no entry can be written or removed.

// GLib first: its headers use names that Qt's keywords would take.
#include <gio/gdesktopappinfo.h>

#include "Autostart.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace sorvane;

namespace {

// Sets an environment variable for the life of the object (nothing: unset), then puts
// back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// desktop-file-validate's complaints about `file`; hints are only suggestions.
std::string validationProblems(const std::filesystem::path& file) {
    const auto result = test::runProcess({"/usr/bin/desktop-file-validate", file.string()});
    std::string problems;
    if (result.status != 0)
        problems += "exit status " + std::to_string(result.status) + "\n";
    for (const std::string& output : {result.out, result.err})
        if (output.find(": error:") != std::string::npos ||
            output.find(": warning:") != std::string::npos)
            problems += output;
    return problems;
}

// The entry's keys and values, as written.
std::map<std::string, std::string> keys(const std::filesystem::path& file) {
    std::map<std::string, std::string> result;
    std::istringstream lines(test::readFile(file));
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            result[line.substr(0, equals)] = line.substr(equals + 1);
    return result;
}

class AutostartTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ScopedVariable home{"HOME", (dir / "home").string()};
    ScopedVariable config{"XDG_CONFIG_HOME", (dir / "config").string()};
    // The system's autostart folders: this machine's own are not the test's.
    ScopedVariable systemConfig{"XDG_CONFIG_DIRS",
                                (dir / "xdg").string() + ":relative:" + (dir / "xdg2").string()};
    // GLib reaches for a session bus when it starts a program; there is none to reach.
    ScopedVariable sessionBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()};
    std::filesystem::path entry = dir / "config/autostart/dev.sorvane.Sorvane.desktop";

    // Starts the entry as a desktop session would, and waits for the program to end;
    // gives its arguments, the program first, or nothing when GLib would not start it.
    std::optional<std::vector<std::string>> start(const std::filesystem::path& program) {
        const auto mark = dir / "started";
        test::writeExecutable(program, "printf '%s\\n' \"$0\" \"$@\" > '" + mark.string() + "'\n");
        std::filesystem::remove(mark);
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
        if (!info)
            return std::nullopt;
        GPid pid = 0;
        GError* error = nullptr;
        const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
            info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
            [](GDesktopAppInfo*, GPid started, gpointer data) {
                *static_cast<GPid*>(data) = started;
            },
            &pid, &error);
        g_object_unref(info);
        if (!launched) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return std::nullopt;
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::nullopt;
        std::vector<std::string> arguments;
        std::istringstream lines(test::readFile(mark));
        for (std::string line; std::getline(lines, line);)
            arguments.push_back(line);
        return arguments;
    }
};

} // namespace

TEST_F(AutostartTest, EntryIsInTheConfigurationFolder) {
    const std::string fallback =
        (dir / "home/.config/autostart/dev.sorvane.Sorvane.desktop").string();
    const struct {
        const char* why;
        std::optional<std::string> configHome;
        std::string entry;
    } cases[] = {
        {"set", (dir / "elsewhere").string(),
         (dir / "elsewhere/autostart/dev.sorvane.Sorvane.desktop").string()},
        {"unset", std::nullopt, fallback},
        {"empty", "", fallback},
        {"relative", "elsewhere", fallback},
    };
    for (const auto& c : cases) {
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(Autostart::entryPath().toStdString(), c.entry) << c.why;
    }
}

TEST_F(AutostartTest, EnableWritesAnEntryTheDesktopAcceptsAndDisableRemovesIt) {
    EXPECT_FALSE(Autostart::isEnabled());
    const auto program = dir / "bin/sorvane-app";
    const auto error = Autostart::enable(QString::fromStdString(program.string()));
    ASSERT_FALSE(error) << error->toStdString();
    ASSERT_TRUE(std::filesystem::is_regular_file(entry)) << "the folder is made when missing";
    EXPECT_TRUE(Autostart::isEnabled());
    EXPECT_EQ(validationProblems(entry), "");

    const auto values = keys(entry);
    EXPECT_EQ(test::readFile(entry).substr(0, 16), "[Desktop Entry]\n");
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"Type", "Application"},
             {"Name", "Sorvane"},
             {"Icon", "dev.sorvane.Sorvane"},
             {"Exec", program.string() + " --background"},
             {"Terminal", "false"},
             {"NoDisplay", "true"},
             {"X-GNOME-Autostart-enabled", "true"},
             {"StartupNotify", "false"},
         })
        EXPECT_EQ(values.count(key) ? values.at(key) : "(missing)", value) << key;
    EXPECT_NE(values.count("Comment") ? values.at("Comment").find("tray") : std::string::npos,
              std::string::npos);

    // Written again for a program that moved, it replaces the entry and leaves nothing else.
    const auto moved = dir / "opt/sorvane-app";
    ASSERT_FALSE(Autostart::enable(QString::fromStdString(moved.string())));
    EXPECT_EQ(keys(entry)["Exec"], moved.string() + " --background");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()),
                            std::filesystem::directory_iterator()),
              1);

    EXPECT_FALSE(Autostart::disable());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(Autostart::isEnabled());
    EXPECT_FALSE(Autostart::disable()) << "nothing to remove is fine";
}

// "Start at login" reads as the session decides: the user's entry over the system's of the
// same name, off when the entry is hidden, turned off the GNOME way or no entry at all.
TEST_F(AutostartTest, IsEnabledReadsTheEntryAsTheSessionDoes) {
    const std::string name = "autostart/dev.sorvane.Sorvane.desktop";
    const std::string on = "[Desktop Entry]\nType=Application\nName=Sorvane\nExec=sorvane-app\n";
    const struct {
        const char* why;
        std::optional<std::string> user, system;
        bool enabled;
    } cases[] = {
        {"none", std::nullopt, std::nullopt, false},
        {"the user's", on, std::nullopt, true},
        {"the user's, hidden", on + "Hidden=true\n", std::nullopt, false},
        {"the user's, Hidden=false", on + "Hidden=false\n", std::nullopt, true},
        {"the user's, turned off in GNOME", on + "X-GNOME-Autostart-enabled=false\n", std::nullopt,
         false},
        {"the user's, not a desktop entry", "Exec=sorvane-app\n", std::nullopt, false},
        {"the user's, not a key file at all", "\x01\x02 garbage\n[", std::nullopt, false},
        {"the system's", std::nullopt, on, true},
        {"the system's, hidden", std::nullopt, on + "Hidden=true\n", false},
        {"the system's, hidden by the user's", "[Desktop Entry]\nHidden=true\n", on, false},
        {"the system's off, the user's on", on, on + "Hidden=true\n", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir / "config");
        std::filesystem::remove_all(dir / "xdg2");
        if (c.user)
            test::writeFile(dir / "config" / name, *c.user);
        // In the second system folder: the first is searched first and has none.
        if (c.system)
            test::writeFile(dir / "xdg2" / name, *c.system);
        EXPECT_EQ(Autostart::isEnabled(), c.enabled) << c.why;
    }

    // Turned off where the system starts it, the user's entry hides the system's, as the
    // session reads it; turned on again, the user's starts the app.
    std::filesystem::remove_all(dir / "config");
    test::writeFile(dir / "xdg2" / name, on);
    ASSERT_TRUE(Autostart::isEnabled());
    ASSERT_FALSE(Autostart::disable());
    EXPECT_FALSE(Autostart::isEnabled());
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << test::readFile(entry);
    EXPECT_TRUE(g_desktop_app_info_get_is_hidden(info));
    g_object_unref(info);
    EXPECT_EQ(validationProblems(entry), "");
    ASSERT_FALSE(Autostart::enable("/usr/bin/sorvane-app"));
    EXPECT_TRUE(Autostart::isEnabled());
    EXPECT_EQ(keys(entry)["Exec"], "/usr/bin/sorvane-app --background");
}

TEST_F(AutostartTest, TheSessionStartsTheProgramWhereverItIs) {
    const struct {
        const char* name;
        bool glibStarts;
    } cases[] = {
        {"sorvane-app", true},
        {"My Apps/$HOME/sorvane-app", true},
        {"quote\"back`tick\\slash/sorvane-app", true},
        {"it's (new); a&b/sorvane-app", true},
        {"tab\tand ~*?#<>|/sorvane-app", true},
        // desktop-file-validate takes a lone % for a field code. GLib looks for the program
        // before it undoes %%, so it starts no program whose path holds a %.
        {"100%/sorvane-app", false},
    };
    for (const auto& c : cases) {
        const auto program = dir / "bin" / c.name;
        const auto error = Autostart::enable(QString::fromStdString(program.string()));
        ASSERT_FALSE(error) << error->toStdString();
        EXPECT_EQ(validationProblems(entry), "") << c.name;
        if (c.glibStarts) {
            EXPECT_EQ(start(program), (std::vector<std::string>{program.string(), "--background"}))
                << c.name << "\n"
                << test::readFile(entry);
        }
    }
}

TEST_F(AutostartTest, FailuresAreSentences) {
    test::writeFile(dir / "file", "");
    const struct {
        const char* why;
        std::string configHome;
        bool canDisable;
    } cases[] = {
        {"configuration folder below a file", (dir / "file/config").string(), true},
        {"autostart is a file", (dir / "plain").string(), true},
        {"the entry is a folder", (dir / "folder").string(), false},
    };
    test::writeFile(dir / "plain/autostart", "");
    std::filesystem::create_directories(dir / "folder/autostart/dev.sorvane.Sorvane.desktop");
    for (const auto& c : cases) {
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        const auto error = Autostart::enable("/usr/bin/sorvane-app");
        ASSERT_TRUE(error) << c.why;
        EXPECT_TRUE(error->startsWith("Sorvane ") && error->endsWith(".")) << error->toStdString();
        EXPECT_TRUE(error->contains(QString::fromStdString(c.configHome)))
            << c.why << ": says where: " << error->toStdString();
        EXPECT_FALSE(Autostart::isEnabled()) << c.why;
        const auto removal = Autostart::disable();
        EXPECT_EQ(!removal, c.canDisable) << c.why;
        if (removal) {
            EXPECT_TRUE(removal->startsWith("Sorvane ") && removal->endsWith("."))
                << removal->toStdString();
        }
    }
}

// A link planted at the entry's name or on the way to it is never written through: the
// file it leads to keeps what it held, and the refusal says so.
TEST_F(AutostartTest, ALinkAtTheEntryOrOnTheWayIsNotWrittenThrough) {
    const std::filesystem::path victim = dir / "victim";
    const std::filesystem::path elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    test::writeFile(victim, "ssh-ed25519 AAAA keep me\n");
    const struct {
        const char* why;
        std::filesystem::path configHome;
        std::filesystem::path link, target;
    } cases[] = {
        {"link at the entry", dir / "at-entry",
         dir / "at-entry/autostart/dev.sorvane.Sorvane.desktop", victim},
        {"linked autostart folder", dir / "on-the-way", dir / "on-the-way/autostart", elsewhere},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(c.link.parent_path());
        std::filesystem::create_symlink(c.target, c.link);
        ScopedVariable home("HOME", dir.path().string());
        ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome.string());
        const auto error = Autostart::enable("/usr/bin/sorvane-app");
        ASSERT_TRUE(error) << c.why;
        EXPECT_TRUE(error->startsWith("Sorvane couldn’t write ") &&
                    error->contains(QStringLiteral("symbolic link")) && error->endsWith("."))
            << error->toStdString();
        EXPECT_EQ(test::readFile(victim), "ssh-ed25519 AAAA keep me\n") << c.why;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << c.why;
        EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.why;
    }
}
