/*
 * Gives tests temporary folders, small files, child processes and prepared scan data. Most process
 * helpers build their argument arrays first, then fork and exec, and report the exit status in one
 * form: the program's own, or 128 plus the signal that ended it. Helpers that capture output drain
 * it before they reap the child, so a full pipe cannot block it. Holder and Background each own a
 * child and end it in their destructors; a Holder talks to its child in single letters over two
 * pipes. The namespace checks and the bind-mount helper are built on these pieces.
 */
#include "support/TestSupport.h"

#include "model/ScanStore.h"
#include "scan/Catalog.h"

#include "model/ScanReport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sorvane::test {

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place with the name it chose, so it needs a writable string,
    // and the path is taken from that string afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors go into `ec` because a destructor must not throw. Each folder gets its owner
    // permissions back before the iterator's next step, which is when it is entered. Links are
    // skipped because changing permissions follows them and would alter a target that may lie
    // outside this folder.
    std::error_code ec;
    // Folders a test made unreadable or unwritable still go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    // A bare name such as "a.txt" has no parent path, so there is no folder to create.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, not an exception; processEnded() relies on
// this for a process that is gone.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeExecutable(const std::filesystem::path& path, const std::string& script) {
    writeFile(path, "#!/bin/sh\n" + script);
    // This replaces the permissions instead of adding to them: the script ends up as 0700, which
    // only its owner can run.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// `set_` records whether chattr succeeded, which depends on the user's rights and the file system.
// An immutable path cannot be deleted, so an object of this type has to go, or be cleared, before
// the TempDir that contains the path.
Immutable::Immutable(std::filesystem::path path)
    : path_(std::move(path)) {
    set_ = runProcess({"/usr/bin/chattr", "+i", path_.string()}).status == 0;
}

Immutable::~Immutable() {
    clear();
}

void Immutable::clear() {
    if (set_)
        runProcess({"/usr/bin/chattr", "-i", path_.string()});
    // Resetting the flag lets a test clear early; the destructor's second call then does nothing.
    set_ = false;
}

namespace {

// The test's environment with `environment` applied, as "NAME=value" strings.
std::vector<std::string> environmentStrings(const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The split is at the first '=', so a value may contain more of them: "A=b=c" gives the
        // name "A" and the value "b=c".
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : environment) {
        // An empty value removes the variable, so a caller cannot set one to the empty string this
        // way.
        if (value.empty())
            env.erase(key);
        else
            env[key] = value;
    }
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : env)
        envStrings.push_back(key + "=" + value);
    return envStrings;
}

// `strings` as the null-terminated array of pointers execve takes; they point into
// `strings`, which must outlive the array.
std::vector<char*> nullTerminated(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& string : strings)
        pointers.push_back(const_cast<char*>(string.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Waits up to `seconds` for the child `pid` to end, and reaps it; false when it still runs.
bool reaped(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // An error other than an interruption also counts as ended: waitpid then has no such child
        // to wait for, for instance because it was reaped before.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(1'000);
    }
}

// Waits for the child `pid` to end; gives its exit status, or 128 + the signal it died of.
int exitStatusOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads until end of file, which comes only once every write end of the pipe is closed; callers
// therefore close their own copy first. On a read error it gives what arrived before it.
std::string readAll(int fd) {
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

} // namespace

// The first argument must be a path, since execve does not search PATH; a program that cannot be
// started gives status 127. Output and error are polled together, so a program that fills one pipe
// while the other is quiet does not stall.
ProcessOutput runProcess(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input) {
    const std::vector<std::string> envStrings = environmentStrings(environment);
    // With O_CLOEXEC the child's extra pipe ends close at exec, while the copies dup2 makes on 0,
    // 1 and 2 stay open. Without it the program would hold the write end of its own input and
    // never see that input end.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    // Both arrays are built before the fork, so the child has nothing to allocate between fork and
    // exec.
    const std::vector<char*> argv = nullTerminated(arguments);
    const std::vector<char*> envp = nullTerminated(envStrings);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty()) {
        [[maybe_unused]] auto written = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);

    ProcessOutput result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    // A program that hangs is killed before the test's own time limit, so that the test
    // fails with what it printed instead of being cut off without a word.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once no time is left poll is skipped and the result is 0, the same as a timeout. Passing
        // a negative time on would make poll wait without limit.
        const int ready = left.count() > 0 ? ::poll(fds, 2, static_cast<int>(left.count())) : 0;
        if (ready == 0) {
            ::kill(pid, SIGKILL);
            for (pollfd& fd : fds)
                if (fd.fd >= 0)
                    ::close(fd.fd);
            // The note follows whatever the program had already printed to standard error, and the
            // status collected below is 137 if the kill ended it.
            result.err += "\n[killed: still running after 240 s]\n";
            break;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed write end may be reported as POLLHUP without POLLIN, so that has to lead to
            // a read too; the read then returns 0 and the stream is finished.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, so the finished stream drops out while the
                // other is still read. The loop ends when `open` reaches 0.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    result.status = exitStatusOf(pid);
    return result;
}

// `reader` gets the raw descriptor of the child's standard output and decides how much to read;
// what it leaves unread is lost when the descriptor is closed. `afterClose` runs after that close
// and before the child is reaped, so the child may still be running. `out` in the result stays
// empty.
ProcessOutput runWithOutputReader(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& environment,
                                  const std::function<void(int)>& reader,
                                  const std::function<void()>& afterClose) {
    const std::vector<std::string> envStrings = environmentStrings(environment);
    const std::vector<char*> argv = nullTerminated(arguments);
    const std::vector<char*> envp = nullTerminated(envStrings);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    if (!reader) {
        // Nobody reads: not even the first write can go through.
        ::close(out[0]);
        out[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Standard error is read beside the reader, so that a full pipe never stalls the child.
    ProcessOutput result;
    // The descriptor is captured by value, but `result` by reference: the thread writes
    // `result.err`, which must not be touched before the join.
    std::thread errors([&result, fd = err[0]] { result.err = readAll(fd); });
    if (reader) {
        reader(out[0]);
        ::close(out[0]);
    }
    if (afterClose)
        afterClose();
    // The thread finishes when the last write end of standard error closes, so the join comes
    // before its descriptor is closed here.
    errors.join();
    ::close(err[0]);
    result.status = exitStatusOf(pid);
    return result;
}

// Runs `body` in a forked copy of the test, so changes it makes to its user or working directory
// do not reach the test itself. Its string comes back through a pipe, with status 0 if all of it
// was written and 1 if not. The child leaves by _exit, which skips the test's exit handlers and
// static destructors.
std::pair<int, std::string> runInChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string out = body();
        const bool written =
            ::write(pipeFds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // Reading comes before waiting: a child with more text than the pipe holds could not end until
    // someone read it.
    std::string out = readAll(pipeFds[0]);
    ::close(pipeFds[0]);
    return {exitStatusOf(pid), std::move(out)};
}

// Meant for a child process: the change cannot be undone, and a failure ends the calling process
// with status 120.
void dropToNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    // The order matters: groups and group id go first, because they can no longer be changed once
    // the user id is given up. Setting the real, effective and saved ids together leaves no way
    // back.
    if (!nobody || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
        ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
        ::_exit(120);
}

ProcessOutput interruptSorvane(const std::vector<std::string>& arguments,
                               const std::filesystem::path& home,
                               const std::filesystem::path& started,
                               const std::vector<int>& signals) {
    // Looked up before the fork, so that a missing SORVANE_BIN throws in the test and not in the
    // child.
    const std::string exe = sorvaneExecutable();
    // Output goes to a file beside `started`, for example "go.out" for "go", so nobody has to read
    // a pipe while the signals are sent.
    const auto output = started.parent_path() / (started.filename().string() + ".out");
    std::vector<std::string> command{exe};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = nullTerminated(command);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    // Waits at most 3000 times 10 ms, about 30 seconds, for the `started` path to appear.
    for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i)
        ::usleep(10'000);
    // The child is not reaped until all signals are sent, so its process id cannot pass to another
    // process even if the first signal ends it.
    for (int signal : signals) {
        ::kill(pid, signal);
        ::usleep(300'000);
    }
    ProcessOutput result;
    result.status = exitStatusOf(pid);
    result.out = readFile(output);
    return result;
}

// Works for processes that are not the test's children, since it reads /proc instead of waiting.
// Gives up with false after about 30 seconds.
bool processEnded(int pid) {
    for (int i = 0; i < 3000; ++i) {
        std::string stat;
        try {
            stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        } catch (const std::exception&) {
            return true;
        }
        // The state follows the command name, which ends with the last ')'.
        const auto close = stat.rfind(')');
        // In "42 (sh) Z 1" the last ')' is at index 6 and the state at index 8, hence the + 2. An
        // ended process that its parent has not reaped is in state Z and counts as ended; an empty
        // text means its entry is gone.
        if (stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z"))
            return true;
        ::usleep(10'000);
    }
    return false;
}

// Numbers start at 1 in the order of the findings, so the third finding gives "3". The first match
// wins, and an unknown path gives an empty string.
std::string itemNumber(const ScanReport& report, const std::filesystem::path& path) {
    for (std::size_t i = 0; i < report.findings.size(); ++i)
        if (report.findings[i].path == path.string())
            return std::to_string(i + 1);
    return "";
}

HistoryEntry historyLine(const std::string& clean, const std::string& program, Date time,
                         const std::string& path, const std::string& title,
                         const std::string& outcome, std::int64_t freedBytes,
                         const std::string& message) {
    HistoryEntry e;
    e.clean = clean;
    e.time = time;
    e.program = program;
    e.path = path;
    e.title = title;
    // Category and action are the same for every entry made here; the other fields set come from
    // the caller.
    e.category = "project-artifacts";
    e.action = "delete permanently";
    e.outcome = outcome;
    e.message = message;
    e.freedBytes = freedBytes;
    return e;
}

std::string sorvaneExecutable() {
    const char* path = std::getenv("SORVANE_BIN");
    if (!path)
        throw std::runtime_error("SORVANE_BIN is not set");
    return path;
}

// The child runs only system calls, and follows orders over a pipe: 'l' leaves for "/",
// end of input ends it.
Holder::Holder(Hold hold, const std::string& path) {
    // `ready` carries the child's answers to the test, and `orders` the test's letters to the
    // child.
    int ready[2];
    int orders[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(orders, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only its own two pipe ends: an end of another holder's pipe kept open here
        // would keep that holder from ever seeing its input end.
        const int answers = ::fcntl(ready[1], F_DUPFD, 100);
        // Both ends are first copied to numbers from 100 up, so that placing one on 3 cannot
        // overwrite the other if it happens to be there. The close_range call then closes
        // everything from 5 up, these copies included.
        const int commands = ::fcntl(orders[0], F_DUPFD, 100);
        if (answers < 0 || commands < 0 || ::dup2(answers, 3) != 3 || ::dup2(commands, 4) != 4 ||
            ::close_range(5, ~0U, 0) != 0)
            ::_exit(1);
        bool held = false;
        if (hold == Hold::workIn) {
            held = ::chdir(path.c_str()) == 0;
        } else {
            // For a hold other than workIn or map, the descriptor simply stays open until the
            // child exits.
            const int fd = ::open(path.c_str(), O_RDONLY);
            held = fd >= 0;
            if (held && hold == Hold::map) {
                held = ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0) != MAP_FAILED;
                ::close(fd); // only the mapping holds it now
            }
        }
        // 'r' says the hold is in place and 'x' that it failed. The constructor waits for this
        // letter, so the path is already held when it returns.
        char reply = held ? 'r' : 'x';
        if (::write(3, &reply, 1) != 1)
            ::_exit(1);
        char order = 0;
        // read returns 0 once the test closes its end of the orders pipe, and the child then
        // exits, which releases whatever it holds.
        while (::read(4, &order, 1) == 1)
            if (order == 'l') {
                reply = ::chdir("/") == 0 ? 'l' : 'x';
                if (::write(3, &reply, 1) != 1)
                    ::_exit(1);
            }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(orders[0]);
    answers_ = ready[0];
    orders_ = orders[1];
    if (pid_ < 0 || answer() != 'r') {
        // The destructor does not run for an object whose constructor throws, so the pipes and the
        // child are cleaned up here.
        end();
        throw std::runtime_error("a child could not take hold of " + path);
    }
}

Holder::~Holder() {
    end();
}

// Gives up a working directory only: a file held open or mapped stays held until the child ends.
// Waiting for the answer makes sure the child has moved before this returns.
void Holder::leave() {
    const char order = 'l';
    if (::write(orders_, &order, 1) != 1 || answer() != 'l')
        throw std::runtime_error("the child did not leave");
}

void Holder::end() {
    if (orders_ >= 0)
        ::close(orders_);
    if (answers_ >= 0)
        ::close(answers_);
    // Resetting the descriptors, and the process id below, makes a second call harmless.
    orders_ = answers_ = -1;
    // It leaves once its orders end; one that does not is killed.
    if (pid_ > 0 && !reaped(pid_, 10)) {
        ::kill(pid_, SIGKILL);
        reaped(pid_, 10);
    }
    pid_ = 0;
}

char Holder::answer() {
    pollfd ready{answers_, POLLIN, 0};
    char reply = 0;
    // 0 stands for no answer, either because 30 seconds passed or because the child is gone and
    // its pipe closed. Callers therefore just compare with the letter they expect.
    if (::poll(&ready, 1, 30'000) != 1)
        return 0;
    return ::read(answers_, &reply, 1) == 1 ? reply : 0;
}

// The program shares the test's standard output and error but reads nothing from its input. Status
// 126 means the descriptors could not be set up, 127 that the program could not be started.
Background::Background(const std::vector<std::string>& arguments) {
    const std::vector<char*> argv = nullTerminated(arguments);
    pid_ = ::fork();
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) != 0 || ::close_range(3, ~0U, 0) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
}

Background::~Background() {
    end();
}

bool Background::waitFor(const std::filesystem::path& path, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The path is checked before the child, so a program that creates it and exits between two
        // checks still counts as a success.
        if (std::filesystem::exists(path))
            return true;
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped here, so its id may be reused; clearing it keeps end()
            // from killing an unrelated process.
            pid_ = 0;
            return false;
        }
        ::usleep(2'000);
    }
    return false;
}

void Background::end() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reaped(pid_, 10);
    }
    pid_ = 0;
}

bool canMakeMountNamespaces() {
    // The static makes the trial run happen once per test process, and the later conditions are
    // tried only when the earlier ones hold.
    static const bool can =
        ::geteuid() == 0 && std::filesystem::exists("/usr/bin/unshare") &&
        runProcess({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"}).status == 0;
    return can;
}

bool nobodyCanMakeNamespaces() {
    static const bool can =
        ::geteuid() == 0 && std::filesystem::exists("/usr/bin/unshare") &&
        runInChild([] {
            // Dropping to nobody is permanent, hence the child. What is compared is unshare's own
            // status, sent back as text; if the drop fails, the child exits with no text and the
            // answer is false.
            dropToNobody();
            return std::to_string(runProcess({"/usr/bin/unshare", "-r", "-m", "/bin/true"}).status);
        }).second == "0";
    return can;
}

// Gives a running process whose working directory is `folder` seen through a bind mount in its own
// mount namespace, or null if the setup failed. The caller owns it, and destroying it ends the
// hold. `hold` is shell code run in that directory before readiness is signalled. Each step
// replaces the process by exec, so the process killed at the end is the one that holds the mount.
std::unique_ptr<Background> holdThroughBindMount(const std::filesystem::path& folder,
                                                 const std::filesystem::path& scratch,
                                                 const std::string& hold, bool rootless) {
    std::filesystem::create_directories(scratch);
    // The ready file lies beside `scratch`, as "s.ready" for "s": a file inside it would land on
    // the tmpfs, which the test cannot see from its own namespace.
    const auto ready = scratch.parent_path() / (scratch.filename().string() + ".ready");
    // "-r" maps the user to root in a new user namespace, which lets an unprivileged user mount.
    // In the script $1 is the folder, $2 the scratch folder and $3 the ready file. With "-e" a
    // failing step ends the shell, so waitFor() notices at once instead of running out its time.
    auto program = std::make_unique<Background>(std::vector<std::string>{
        "/usr/bin/unshare", rootless ? "-rm" : "-m", "--propagation", "private", "/bin/sh", "-ec",
        "mount -t tmpfs sorvane-test \"$2\"; mkdir \"$2/elsewhere\"; "
        "mount --bind \"$1\" \"$2/elsewhere\"; cd \"$2/elsewhere\"; " +
            hold + "; touch \"$3\"; exec sleep 300",
        "sh", folder.string(), scratch.string(), ready.string()});
    if (!program->waitFor(ready))
        return nullptr;
    return program;
}

// A saved scan of `home` with three items, numbered in this order: the Homebrew and Yarn
// caches, each cleaned by its tool (the test writes fake ones), and "first".
void saveTwoToolsAndFirst(const std::filesystem::path& home) {
    // Each folder named in the findings below gets a one-byte file, so the saved report matches
    // folders that exist on disk.
    test::writeFile(home / "Library/Caches/Homebrew/blob", "x");
    test::writeFile(home / "Library/Caches/Yarn/blob", "x");
    test::writeFile(home / "Library/Caches/first/x", "x");
    ScanReport report;
    report.scannedAt = std::chrono::system_clock::now();
    report.categories = Catalog::allCategories();
    report.findings = {Finding("homebrew-cache", FindingKind::knownLocation, "Homebrew cache",
                               (home / "Library/Caches/Homebrew").string(), 1, 1, std::nullopt,
                               Risk::safe, CleanupAction::command(ToolCommand::brewCleanup, true)),
                       Finding("yarn-cache", FindingKind::knownLocation, "Yarn cache",
                               (home / "Library/Caches/Yarn").string(), 1, 1, std::nullopt,
                               Risk::safe,
                               CleanupAction::command(ToolCommand::yarnCacheClean, true)),
                       // Removed outright, so cleaned before the tools prune.
                       Finding("user-caches", FindingKind::knownLocation, "first",
                               (home / "Library/Caches/first").string(), 1, 1, std::nullopt,
                               Risk::safe, CleanupAction::delete_())};
    ScanStore::save(report, home / ".local/share/varnel/last-scan.json");
}

} // namespace sorvane::test
