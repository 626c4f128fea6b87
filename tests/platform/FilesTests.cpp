// Writing the project's files in the user's folders: never through a link at the file's
// name or on the way below the home folder, never over something that is not a file.

#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

class HomeVariable {
public:
    explicit HomeVariable(const std::string& home) {
        if (const char* old = std::getenv("HOME"))
            old_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeVariable() {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    std::optional<std::string> old_;
};

} // namespace

TEST(WriteFileAtomically, RefusesLinksAndWhatIsNotAFileAndLeavesThemAlone) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path victim = dir / "victim";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(home / ".config");
    fs::create_directories(elsewhere);
    test::writeFile(victim, "keep\n");
    HomeVariable homeVariable(home.string());

    fs::create_symlink(victim, home / ".config/linked-file");
    fs::create_symlink(elsewhere, home / ".config/linked-folder");
    ASSERT_EQ(::mkfifo((home / ".config/fifo").c_str(), 0600), 0);
    fs::create_directories(home / ".config/folder");
    const struct {
        const char* why;
        fs::path path;
        const char* said;
    } cases[] = {
        {"a link at the name", home / ".config/linked-file", "is a symbolic link"},
        {"a link on the way", home / ".config/linked-folder/sorvane/exclusions",
         "is a symbolic link"},
        {"a FIFO at the name", home / ".config/fifo", "is not a regular file"},
        {"a folder at the name", home / ".config/folder", "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            platform::writeFileAtomically(c.path, "written\n");
            ADD_FAILURE() << "written";
        } catch (const platform::FileRefused& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.said), std::string::npos)
                << refused.what();
        }
        const std::optional<std::string> why = platform::whyNotWritable(c.path);
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.said), std::string::npos) << *why;
    }
    EXPECT_EQ(test::readFile(victim), "keep\n");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_symlink(home / ".config/linked-file"));
    // Nothing half-written was left beside them.
    for (const auto& entry : fs::directory_iterator(home / ".config"))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// The home folder itself may be reached through a link, as it is on many machines: only
// what lies below it must be no link. Folders on the way are made.
TEST(WriteFileAtomically, WritesBelowAHomeReachedThroughALink) {
    test::TempDir dir;
    fs::create_directories(dir / "real-home");
    fs::create_symlink(dir / "real-home", dir / "home");
    HomeVariable homeVariable((dir / "home").string());

    const fs::path file = dir / "home/.config/sorvane/exclusions";
    EXPECT_FALSE(platform::whyNotWritable(file));
    platform::writeFileAtomically(file, "~/.cache/keepme\n");
    EXPECT_EQ(test::readFile(dir / "real-home/.config/sorvane/exclusions"), "~/.cache/keepme\n");
    platform::writeFileAtomically(file, "replaced\n");
    EXPECT_EQ(test::readFile(file), "replaced\n");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}
