#pragma once

// Fixture helpers for the project walk and activity dating tests: files with chosen
// modification times and real git repositories with known commit dates.

#include "platform/Date.h"
#include "support/TestSupport.h"
#include "tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorvane::test {

// Creates an empty file (and its folders) unless something is already there.
inline void touch(const std::filesystem::path& path) {
    if (!std::filesystem::exists(std::filesystem::symlink_status(path)))
        writeFile(path, "");
}

inline void makeFolders(const std::filesystem::path& base, const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        std::filesystem::create_directories(base / path);
}

// A chain of `levels` folders with long names below `base`, with `folders` and empty
// `files` at the bottom. Its paths pass PATH_MAX, so it is made relative to descriptors
// and removed by `rm`, which walks the same way.
class DeepFolders {
public:
    DeepFolders(std::filesystem::path base, int levels, const std::vector<std::string>& folders,
                const std::vector<std::string>& files)
        : base_(std::move(base)) {
        std::filesystem::create_directories(base_);
        const std::string name(200, 'n');
        int fd = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < levels && fd >= 0; ++level) {
            ::mkdirat(fd, name.c_str(), 0755);
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        EXPECT_GE(fd, 0) << "could not make the deep folders";
        for (const std::string& folder : folders)
            EXPECT_EQ(::mkdirat(fd, folder.c_str(), 0755), 0) << folder;
        for (const std::string& file : files) {
            const int made = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT, 0644);
            EXPECT_GE(made, 0) << file;
            ::close(made);
        }
        ::close(fd);
    }
    ~DeepFolders() { runProcess({"/bin/rm", "-rf", base_.string()}); }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

private:
    std::filesystem::path base_;
};

// Sets both times of the entry itself (a symbolic link is not followed).
inline void setModificationTime(const std::filesystem::path& path, Date date) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch());
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The directories of $PATH, in order.
inline std::vector<std::string> environmentSearchPath() {
    const char* path = std::getenv("PATH");
    return searchPathFromShellOutput(path ? path : "");
}

// A runner that looks in `first` before the directories of $PATH, so that fake tools
// written there take the place of real ones.
inline std::unique_ptr<ToolRunner>
runnerLookingFirstIn(const std::filesystem::path& first, double timeout = 60.0,
                     std::chrono::duration<double> killGrace = std::chrono::seconds(5)) {
    return std::make_unique<ToolRunner>(
        timeout,
        [first] {
            std::vector<std::string> path{first.string()};
            for (const std::string& directory : environmentSearchPath())
                path.push_back(directory);
            return path;
        },
        killGrace);
}

inline std::string gitExecutable() {
    for (const std::string& directory : environmentSearchPath()) {
        const auto candidate = std::filesystem::path(directory) / "git";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "/usr/bin/git";
}

// Runs git in `repo` with a fixed identity and no system or global configuration; `date`
// (seconds since 1970) becomes the author and committer date, and `environment` sets more
// variables for it (a HOME of its own, say). Fails the test when git fails.
inline std::string git(const std::filesystem::path& repo, std::vector<std::string> arguments,
                       std::optional<std::int64_t> date = std::nullopt,
                       const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> command{gitExecutable(),
                                     "-C",
                                     repo.string(),
                                     "-c",
                                     "user.name=Test",
                                     "-c",
                                     "user.email=test@example.com",
                                     "-c",
                                     "protocol.file.allow=always",
                                     "-c",
                                     "init.defaultBranch=main"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> variables{{"GIT_CONFIG_NOSYSTEM", "1"},
                                                 {"GIT_CONFIG_GLOBAL", "/dev/null"}};
    if (date) {
        const std::string stamp = "@" + std::to_string(*date) + " +0000";
        variables["GIT_AUTHOR_DATE"] = stamp;
        variables["GIT_COMMITTER_DATE"] = stamp;
    }
    for (const auto& [name, value] : environment)
        variables[name] = value;
    std::filesystem::create_directories(repo);
    const ProcessOutput result = runProcess(command, variables);
    EXPECT_EQ(result.status, 0) << "git failed: " << result.err;
    return result.out;
}

} // namespace sorvane::test
