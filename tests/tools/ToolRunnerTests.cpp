#include "tools/ToolRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <latch>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace sorvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

bool hasChildren() {
    siginfo_t info{};
    return !(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD);
}

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
bool hasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' ||
           line[close + 2] == 'X';
}

bool endsSoon(pid_t pid) {
    for (int i = 0; i < 3000 && !hasEnded(pid); ++i)
        std::this_thread::sleep_for(10ms);
    return hasEnded(pid);
}

pid_t pidFrom(const fs::path& file) {
    return static_cast<pid_t>(std::stol(test::readFile(file)));
}

// Waits for a line the tool writes: the shell creates the file before it writes to it.
// Waits until `file` holds a whole line, or at most a minute: a tool that never writes it
// fails its test instead of holding the run.
bool waitForFile(const fs::path& file) {
    const auto written = [&] {
        std::ifstream in(file);
        std::string line;
        return in && std::getline(in, line) && !in.eof();
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!written()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Sets an environment variable for one test; tests run one at a time on the main thread.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Every test ends with as many descriptors open as it began with and no child unreaped.
class ToolRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { descriptorsBefore_ = openDescriptors(); }
    void TearDown() override {
        EXPECT_EQ(openDescriptors(), descriptorsBefore_);
        EXPECT_FALSE(hasChildren());
    }

    // A fake tool: a shell script in the test's search folder.
    fs::path tool(const std::string& name, const std::string& body, const fs::path& folder = {}) {
        const fs::path path = (folder.empty() ? bin_ : folder) / name;
        test::writeFile(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        return path;
    }

    std::unique_ptr<ToolRunner> runner(double limit = 20, std::chrono::duration<double> grace = 5s,
                                       std::vector<std::string> shellPath = {}) {
        if (shellPath.empty())
            shellPath = {bin_.string()};
        return std::make_unique<ToolRunner>(
            limit, [shellPath] { return shellPath; }, grace);
    }

    test::TempDir dir_;
    fs::path bin_ = dir_ / "bin";
    std::size_t descriptorsBefore_ = 0;
};

} // namespace

TEST_F(ToolRunnerTest, LocateFindsExecutablesInOrderAndCachesOnlyHits) {
    const fs::path first = dir_ / "first", second = dir_ / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    auto r = runner(20, 5s, {first.string(), "relative", second.string()});

    EXPECT_EQ(r->locate("sv-late"), std::nullopt);
    const fs::path late = tool("sv-late", "exit 0", second);
    EXPECT_EQ(r->locate("sv-late"), late.string()) << "a miss is not remembered";

    // The hit is remembered even once an earlier folder gains the same name.
    tool("sv-late", "exit 0", first);
    EXPECT_EQ(r->locate("sv-late"), late.string());

    test::writeFile(first / "sv-plain", "not executable");
    fs::create_directories(first / "sv-folder");
    EXPECT_EQ(r->locate("sv-plain"), std::nullopt);
    EXPECT_EQ(r->locate("sv-folder"), std::nullopt);

    // A relative folder would resolve against whatever folder we happen to be in.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_.path());
    tool("sv-relative", "exit 0", dir_ / "relative");
    const auto relative = r->locate("sv-relative");
    fs::current_path(cwd);
    EXPECT_EQ(relative, std::nullopt);

    EXPECT_EQ(r->locate("sv-missing"), std::nullopt);
    try {
        r->run("sv-missing", {});
        FAIL() << "no error";
    } catch (const ToolRunnerError& e) {
        EXPECT_EQ(e.kind(), ToolRunnerError::Kind::toolNotFound);
        EXPECT_EQ(e.name(), "sv-missing");
    }
}

TEST_F(ToolRunnerTest, FindsAToolOnlyInAFixedFolderAndGivesItTheWholeSearchPath) {
    const ScopedEnvironment home("HOME", dir_.path().string());
    const ScopedEnvironment path("PATH", "/nonexistent");
    const ScopedEnvironment other("SORVANE_TOOL_TEST", "kept");
    const fs::path cargo = dir_ / ".cargo" / "bin";
    tool("sv-env", R"(printf '%s\n%s' "$PATH" "$SORVANE_TOOL_TEST")", cargo);

    // The login shell knows nothing of the tool's folder.
    auto r = runner(20, 5s, {"/from/shell", "/usr/bin"});
    EXPECT_EQ(r->locate("sv-env"), (cargo / "sv-env").string());

    std::string expected;
    for (const std::string& directory : r->searchDirectories())
        expected += (expected.empty() ? "" : ":") + directory;
    EXPECT_EQ(r->searchDirectories().front(), "/from/shell");
    EXPECT_NE(expected.find(cargo.string()), std::string::npos);

    const ProcessResult result = r->run("sv-env", {});
    EXPECT_EQ(result, (ProcessResult{0, expected + "\nkept"}));
}

TEST_F(ToolRunnerTest, RunPassesArgumentsAndFolderAndReturnsStatusWithBothStreams) {
    tool(
        "sv-report",
        R"(printf '[%s]' "$@"; echo; pwd; echo "to stderr" >&2; printf 'tail\377\n\n'; exit "${STATUS_ARG:-0}")");
    auto r = runner();
    const fs::path work = fs::canonical(dir_.path());

    const ProcessResult zero =
        r->run("sv-report", {"two words", "'quoted'", "$HOME", "", "-x"}, work.string());
    EXPECT_EQ(zero.status, 0);
    EXPECT_TRUE(zero.succeeded());
    EXPECT_EQ(zero.output,
              "[two words]['quoted'][$HOME][][-x]\n" + work.string() + "\nto stderr\ntail\uFFFD");

    const ScopedEnvironment status("STATUS_ARG", "1");
    const ProcessResult one = r->run("sv-report", {});
    EXPECT_EQ(one.status, 1);
    EXPECT_FALSE(one.succeeded());
    EXPECT_NE(one.output.find("to stderr"), std::string::npos);
}

TEST_F(ToolRunnerTest, ToolGetsNullInputOnePipeForBothStreamsAndNoOtherDescriptor) {
    // A descriptor the test leaves inheritable must still not reach the tool.
    const int leaked = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(leaked, 0);
    tool("sv-fds", R"(for fd in 0 1 2 "$1"; do readlink "/proc/$$/fd/$fd" || echo none; done)");
    const ProcessResult result = runner()->run("sv-fds", {std::to_string(leaked)});
    ::close(leaked);

    std::istringstream lines(result.output);
    std::string input, output, error, other;
    std::getline(lines, input);
    std::getline(lines, output);
    std::getline(lines, error);
    std::getline(lines, other);
    EXPECT_EQ(input, "/dev/null");
    EXPECT_TRUE(output.starts_with("pipe:")) << output;
    EXPECT_EQ(error, output);
    EXPECT_EQ(other, "none");
}

TEST_F(ToolRunnerTest, StartFailuresAreThePlatformsErrors) {
    auto r = runner();
    tool("sv-ok", "exit 0");
    test::writeFile(bin_ / "sv-broken", "#!/nonexistent/interpreter\n");
    fs::permissions(bin_ / "sv-broken", fs::perms::owner_all);

    EXPECT_THROW(r->run("sv-broken", {}), std::system_error);
    EXPECT_THROW(r->run("sv-ok", {}, (dir_ / "no-such-folder").string()), std::system_error);
    EXPECT_EQ(r->run("sv-ok", {}).status, 0);
}

TEST_F(ToolRunnerTest, KeepsOnlyTheLastMebibyteOfOutput) {
    // 2 MiB of "a" then 1 MiB of "b" ending in a newline: exactly the "b"s survive.
    const fs::path data = dir_ / "data";
    test::writeFile(data, std::string(2 << 20, 'a') + std::string((1 << 20) - 1, 'b') + "\n");
    tool("sv-loud", "cat \"$1\"");
    const ProcessResult result = runner()->run("sv-loud", {data.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.size(), (1u << 20) - 1);
    EXPECT_EQ(result.output, std::string((1 << 20) - 1, 'b'));
}

TEST_F(ToolRunnerTest, ToolThatWasCancelledBeforeItsStartIsNeverStarted) {
    tool("sv-mark", "touch \"$1\"");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(runner()->run("sv-mark", {(dir_ / "started").string()}, stop.get_token()),
                 CancellationError);
    EXPECT_FALSE(fs::exists(dir_ / "started"));
}

// The time limit and cancellation both stop the tool's whole process group, with SIGKILL
// for a tool that ignores SIGTERM, and report only once the tool has ended.
TEST_F(ToolRunnerTest, StopsTheWholeGroupAtTheLimitOrOnCancellation) {
    tool("sv-stuck", R"(
[ "$1" = ignore ] && trap '' TERM
echo $$ > "$2.leader"
sleep 30 &
echo $! > "$2.child"
wait
touch "$2.finished")");

    struct Case {
        const char* name;
        bool cancel;
        bool ignoreTerm;
    };
    for (const Case& c :
         {Case{"time limit", false, false}, Case{"time limit, TERM ignored", false, true},
          Case{"cancelled", true, false}, Case{"cancelled, TERM ignored", true, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path base =
            dir_ / (std::string(c.cancel ? "c" : "t") + (c.ignoreTerm ? "i" : ""));
        // The limit leaves a busy machine time to start the tool's shell and its child.
        auto r = runner(c.cancel ? 20 : 2, 1s);
        std::stop_source stop;
        std::jthread canceller;
        if (c.cancel)
            canceller = std::jthread([&] {
                EXPECT_TRUE(waitForFile(base.string() + ".child")) << "the tool never started";
                stop.request_stop();
            });

        try {
            r->run("sv-stuck", {c.ignoreTerm ? "ignore" : "honour", base.string()},
                   stop.get_token());
            ADD_FAILURE() << "no error";
        } catch (const ToolRunnerError& e) {
            EXPECT_FALSE(c.cancel);
            EXPECT_EQ(e.kind(), ToolRunnerError::Kind::timedOut);
            EXPECT_EQ(e.name(), "sv-stuck");
            EXPECT_EQ(e.seconds(), 2);
            EXPECT_EQ(e.description(),
                      "`sv-stuck` did not finish within 2 seconds and was stopped");
        } catch (const CancellationError&) {
            EXPECT_TRUE(c.cancel);
        }
        EXPECT_FALSE(fs::exists(base.string() + ".finished")) << "the tool ran to its end";
        ASSERT_TRUE(fs::exists(base.string() + ".child"));
        EXPECT_TRUE(hasEnded(pidFrom(base.string() + ".leader")));
        EXPECT_TRUE(endsSoon(pidFrom(base.string() + ".child")));
    }
}

// A grandchild that keeps the pipe open must not hold the caller after the tool's exit.
TEST_F(ToolRunnerTest, StopsReadingSoonAfterTheToolExits) {
    tool("sv-leaves-child", R"(
( while [ ! -e "$1" ]; do sleep 0.05; done; touch "$1.gone"; echo late ) &
echo done)");
    auto r = runner();
    const fs::path release = dir_ / "release";
    auto pending = std::async(std::launch::async,
                              [&] { return r->run("sv-leaves-child", {release.string()}); });
    const bool returned = pending.wait_for(30s) == std::future_status::ready;
    test::writeFile(release, "");
    ASSERT_TRUE(returned) << "the run waited for the grandchild";
    EXPECT_EQ(pending.get(), (ProcessResult{0, "done"}));
    // Let the grandchild see the release before the folder goes, so it does not outlive us.
    for (int i = 0; i < 200 && !fs::exists(dir_ / "release.gone"); ++i)
        std::this_thread::sleep_for(50ms);
}

TEST_F(ToolRunnerTest, TwoToolsRunAtTheSameTime) {
    // Each waits for the file the other creates: run one after the other, the first
    // would reach its time limit.
    tool("sv-meet", R"(touch "$1"; while [ ! -e "$2" ]; do sleep 0.01; done; echo met)");
    auto r = runner(20);
    const std::string a = (dir_ / "a").string(), b = (dir_ / "b").string();
    auto first = std::async(std::launch::async, [&] { return r->run("sv-meet", {a, b}); });
    auto second = std::async(std::launch::async, [&] { return r->run("sv-meet", {b, a}); });
    EXPECT_EQ(first.get(), (ProcessResult{0, "met"}));
    EXPECT_EQ(second.get(), (ProcessResult{0, "met"}));
}

// prepare() starts the probe and returns; lookups wait for that one probe's answer, and a
// second prepare() starts nothing.
TEST_F(ToolRunnerTest, PrepareLearnsTheSearchPathInTheBackground) {
    std::atomic<int> probes{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::string folder = bin_.string();
    tool("sv-ok", "exit 0");
    ToolRunner r(20, [&] {
        ++probes;
        released.wait_for(120s); // as long as a slow login shell takes, within reason
        return std::vector<std::string>{folder};
    });
    r.prepare();
    r.prepare();
    auto found = std::async(std::launch::async, [&] { return r.locate("sv-ok"); });
    EXPECT_EQ(found.wait_for(50ms), std::future_status::timeout) << "it waits for the probe";
    release.set_value();
    EXPECT_EQ(found.get(), (bin_ / "sv-ok").string());
    EXPECT_EQ(probes, 1);

    // A runner made without a probe of its own searches this process's PATH.
    ScopedEnvironment path("PATH", folder + ":/usr/bin");
    ToolRunner plain;
    EXPECT_EQ(plain.searchDirectories().front(), folder);
    EXPECT_EQ(plain.locate("sv-ok"), (bin_ / "sv-ok").string());
}

// What the app remembered from an earlier run serves at once; the probe's fresh answer
// then takes its place and is handed back to be remembered. A probe that says nothing
// leaves the remembered directories in place.
TEST_F(ToolRunnerTest, RememberedDirectoriesServeUntilTheProbeAnswers) {
    const fs::path old = dir_ / "old-bin";
    const fs::path fresh = dir_ / "fresh-bin";
    test::writeExecutable(old / "sv-tool", "echo old");
    test::writeExecutable(fresh / "sv-tool", "echo fresh");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::vector<std::string>> learned;
    ToolRunner r(20, [&] {
        released.wait_for(120s);
        return std::vector<std::string>{fresh.string()};
    });
    r.prepare({old.string()},
              [&](const std::vector<std::string>& directories) { learned.set_value(directories); });
    EXPECT_EQ(r.locate("sv-tool"), (old / "sv-tool").string()) << "no wait for the probe";
    EXPECT_EQ(r.run("sv-tool", {}).output, "old");
    release.set_value();
    EXPECT_EQ(learned.get_future().get(), std::vector<std::string>{fresh.string()});
    EXPECT_EQ(r.locate("sv-tool"), (fresh / "sv-tool").string()) << "the fresh answer wins";

    std::promise<std::vector<std::string>> kept;
    ToolRunner silent(20, [] { return std::vector<std::string>{}; });
    silent.prepare({old.string()}, [&](const std::vector<std::string>& directories) {
        kept.set_value(directories);
    });
    EXPECT_EQ(kept.get_future().get(), std::vector<std::string>{old.string()});
    EXPECT_EQ(silent.searchDirectories().front(), old.string());
}

// A probe that nothing waits for runs only when the processor is free; one that lookups
// wait for runs as usual.
TEST_F(ToolRunnerTest, ABackgroundProbeStartsItsShellAtIdlePriority) {
    // Field 41 of /proc/PID/stat is the scheduling policy: 0 normal, 5 idle.
    const fs::path shell =
        tool("sv-policy-shell", R"sh(printf '\036%s\037' "$(cut -d' ' -f41 /proc/$$/stat)")sh");
    for (const bool remembered : {true, false}) {
        std::promise<std::vector<std::string>> policy;
        ToolRunner r(20, [&] { return loginShellSearchPath(shell.string(), 10); });
        r.prepare(remembered ? std::vector<std::string>{"/nowhere"} : std::vector<std::string>{},
                  [&](const std::vector<std::string>& said) { policy.set_value(said); });
        EXPECT_EQ(policy.get_future().get(), std::vector<std::string>{remembered ? "5" : "0"});
    }
}

TEST_F(ToolRunnerTest, SearchPathIsProbedOnceUnderConcurrentFirstUse) {
    std::atomic<int> probes{0};
    const std::string folder = bin_.string();
    ToolRunner r(20, [&] {
        ++probes;
        std::this_thread::sleep_for(100ms); // widen the window for a second probe
        return std::vector<std::string>{folder};
    });
    tool("sv-ok", "exit 0");

    constexpr int callers = 8;
    std::latch start(callers);
    std::vector<std::optional<std::string>> found(callers);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < callers; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                found[i] = r.locate("sv-ok");
            });
    }
    EXPECT_EQ(probes, 1);
    for (const auto& path : found)
        EXPECT_EQ(path, (bin_ / "sv-ok").string());
    EXPECT_EQ(r.searchDirectories().front(), folder);
}

TEST_F(ToolRunnerTest, LoginShellProbeReadsThePathBetweenMarkers) {
    struct Case {
        const char* name;
        std::string body; // the fake login shell
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"profile noise around the value",
         R"([ "$1" = -l ] && [ "$2" = -c ] || exit 2
echo "Welcome back"
PATH="/p/one::/p/two:/p/one:" /bin/sh -c "$3"
echo " goodbye")",
         {"/p/one", "/p/two", "/p/one"}},
        {"non-zero status", R"(PATH=/p/one /bin/sh -c "$3"; exit 1)", {}},
        {"hangs past the limit", "sleep 30", {}},
    };
    for (const Case& c : cases) {
        const fs::path shell = tool("sv-shell", c.body);
        EXPECT_EQ(loginShellSearchPath(shell.string(), 3), c.expected) << c.name;
    }
    EXPECT_EQ(loginShellSearchPath((dir_ / "no-shell").string(), 3), std::vector<std::string>{});
}

TEST_F(ToolRunnerTest, ThousandRunsLeaveNoDescriptorOrChildBehind) {
    tool("sv-echo", R"(echo "$1"; echo err >&2)");
    auto r = runner();
    constexpr int threads = 4, runsEach = 250;
    std::atomic<int> mismatches{0}, cancelled{0};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < runsEach; ++i) {
                    const std::string n = std::to_string(t * runsEach + i);
                    std::stop_source stop;
                    if (i % 25 == 0)
                        stop.request_stop();
                    try {
                        if (r->run("sv-echo", {n}, stop.get_token()) !=
                            ProcessResult{0, n + "\nerr"})
                            ++mismatches;
                    } catch (const CancellationError&) {
                        ++cancelled;
                    }
                }
            });
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(cancelled, threads * runsEach / 25);
    // The fixture checks descriptors and children.
}
