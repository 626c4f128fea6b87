#pragma once

// Helpers shared by the test programs: temporary folders and real processes.

#include "clean/CleanHistory.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorvane {
struct ScanReport;
}

namespace sorvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

// Writes `contents` to `path`, creating missing folders.
void writeFile(const std::filesystem::path& path, const std::string& contents);
std::string readFile(const std::filesystem::path& path);

// Writes a shell script that only its owner may run: a fake tool.
void writeExecutable(const std::filesystem::path& path, const std::string& script);

// Sets the immutable flag of a file (chattr +i), which keeps even root from changing or
// removing it, and clears it again at the latest when the object goes, so that a test
// that stops half-way leaves nothing its temporary folder cannot remove. False when the
// flag could not be set: the file system keeps none.
class Immutable {
public:
    explicit Immutable(std::filesystem::path path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    explicit operator bool() const { return set_; }
    // Clears the flag now.
    void clear();

private:
    std::filesystem::path path_;
    bool set_ = false;
};

struct ProcessOutput {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `arguments` (the first is the executable's path) with the environment of the
// test plus `environment` (an empty value removes a variable), and waits for it.
ProcessOutput runProcess(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {},
                         const std::string& input = "");

// Runs `arguments` like runProcess, with standard input /dev/null and standard output a
// pipe whose read end goes to `reader`, which reads what it wants of it and returns; the
// read end is closed then, as `head` closes it, and `afterClose` runs. Without a reader
// the read end is closed before the command starts. Gives the exit status and standard
// error.
ProcessOutput runWithOutputReader(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& environment,
                                  const std::function<void(int)>& reader,
                                  const std::function<void()>& afterClose = {});

// Runs `body` in a child process, for what needs other credentials, limits or mounts
// than the test itself; gives the child's exit status (128 + signal when it died) and
// what `body` returned.
std::pair<int, std::string> runInChild(const std::function<std::string()>& body);

// In a child process: becomes the unprivileged user "nobody" (tests run as root, and
// root reads and removes anything), or exits with status 120.
void dropToNobody();

// Runs `sorvane` with `arguments` and HOME set to `home`; once `started` exists (a fake
// tool creates it), sends `signals` one after another (Ctrl-C, SIGINT, by default) and
// waits. Gives the exit status and what the command wrote on standard output.
ProcessOutput interruptSorvane(const std::vector<std::string>& arguments,
                               const std::filesystem::path& home,
                               const std::filesystem::path& started,
                               const std::vector<int>& signals = {2});

// Whether the process has ended (gone, or a zombie nobody has reaped yet), waiting up
// to a few seconds for it.
bool processEnded(int pid);

// The number `sorvane list` gives the finding of `report` at `path`, as the commands
// take it; empty when the report has none there.
std::string itemNumber(const ScanReport& report, const std::filesystem::path& path);

// A line of the clean history as a clean of `program` ("cli" or "app") writes it for the
// item at `path`: a project's dependencies, deleted unless `outcome` and `message` say
// otherwise, with no Trash entry.
HistoryEntry historyLine(const std::string& clean, const std::string& program, Date time,
                         const std::string& path, const std::string& title,
                         const std::string& outcome = "cleaned", std::int64_t freedBytes = 0,
                         const std::string& message = "deleted");

// The built `sorvane` executable.
std::string sorvaneExecutable();

// A child process that takes hold of `path` and keeps it until it ends: works in it, holds
// it open, or has it mapped (and closed). leave() sends it to "/" instead.
class Holder {
public:
    enum class Hold { workIn, open, map };

    Holder(Hold hold, const std::string& path);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    int pid() const { return pid_; }
    void leave();
    // Ends the child and waits for it.
    void end();

private:
    char answer();

    int pid_ = 0;
    int answers_ = -1;
    int orders_ = -1;
};

// A program started in the background (standard input /dev/null), killed and reaped at
// the latest when the object goes, so that a test that stops half-way leaves none behind.
class Background {
public:
    explicit Background(const std::vector<std::string>& arguments);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    int pid() const { return pid_; }
    // Waits up to `seconds` for `path` to exist; false when the time ran out or the
    // program ended first.
    bool waitFor(const std::filesystem::path& path, int seconds = 30);
    // Kills the program and waits for it.
    void end();

private:
    int pid_ = 0;
};

// Whether this process may make mount namespaces of its own (`unshare -m`: root, and a
// system that allows it).
bool canMakeMountNamespaces();
// Whether the unprivileged user "nobody" may make user and mount namespaces of its own
// (`unshare -rm`), as a rootless container does.
bool nobodyCanMakeNamespaces();

// A `sleep` in a mount namespace of its own, as a program in a container is: there,
// `folder` is bind-mounted at a path that exists in no other namespace (below `scratch`, an
// empty folder here that a tmpfs covers there), and `hold`, a shell command run in the bind
// mount ("cd sub", "exec 3< file"), takes hold of what it names. `rootless`: in a user
// namespace of its own too (`unshare -r`), so that an unprivileged user can. Null when the
// program did not get that far.
std::unique_ptr<Background> holdThroughBindMount(const std::filesystem::path& folder,
                                                 const std::filesystem::path& scratch,
                                                 const std::string& hold, bool rootless = false);

// A saved scan of `home` with three items, numbered in this order: the Homebrew and Yarn
// caches, each cleaned by its tool (the test writes fake ones), and "first", removed
// outright and so cleaned before the tools prune.
void saveTwoToolsAndFirst(const std::filesystem::path& home);

} // namespace sorvane::test
