/*
 * Finds command-line tools in an ordered list of directories and runs them as child processes. The
 * list comes from a probe, either a login shell asked for its PATH or this process's own PATH,
 * followed by fixed folders. It is learned under searchMutex_, by a background thread after
 * prepare() or else by the first lookup. A run goes from locate(), which remembers its hits under
 * mutex_, to launchTool(), which turns the process outcome into a result or an exception. Where
 * both locks are needed, searchMutex_ is taken first.
 */
#include "tools/ToolRunner.h"

#include "model/Text.h"
#include "platform/FileSystem.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/UTF8.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace sorvane {

std::string toolOutputText(std::string_view bytes) {
    return trimmed(repairedUTF8(bytes));
}

std::vector<std::string> searchPathFromShellOutput(std::string_view output) {
    std::string_view path = output;
    // Searching backwards for the closing marker and then for the opening one before it skips
    // whatever the shell's startup files printed earlier. For "hello\x1e/a::/b\x1f" the path is
    // "/a::/b", which gives "/a" and "/b".
    if (const auto close = output.rfind('\x1f'); close != std::string_view::npos) {
        if (const auto open = output.rfind('\x1e', close); open != std::string_view::npos)
            path = output.substr(open + 1, close - open - 1);
    }
    std::vector<std::string> directories;
    std::size_t start = 0;
    while (start <= path.size()) {
        // find() gives npos after the last colon, so min() makes the end of the text close the
        // last piece. The next start is then size + 1, which ends the loop; an empty path ends
        // after one round with no directories.
        const auto colon = std::min(path.find(':', start), path.size());
        if (colon > start)
            directories.emplace_back(path.substr(start, colon - start));
        start = colon + 1;
    }
    return directories;
}

std::vector<std::string> searchDirectoriesFrom(const std::vector<std::string>& shellDirectories,
                                               const std::string& home) {
    // A home of "/Users/a/" becomes "/Users/a", so the joined folders hold no double slash and
    // match the same entries coming from the shell when duplicates are removed. A home of "/"
    // becomes empty and gives "/.bun/bin".
    std::string base = home;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::vector<std::string> candidates = shellDirectories;
    for (std::string directory : {
             std::string("/opt/homebrew/bin"),
             std::string("/usr/local/bin"),
             std::string("/usr/bin"),
             std::string("/bin"),
             std::string("/usr/sbin"),
             std::string("/sbin"),
             base + "/.local/share/mise/shims",
             base + "/Library/pnpm",
             base + "/.bun/bin",
             std::string("/Applications/Docker.app/Contents/Resources/bin"),
             // Where tools land on Linux outside the system folders.
             base + "/.local/bin",
             base + "/.cargo/bin",
             base + "/go/bin",
             base + "/.local/share/pnpm",
             std::string("/home/linuxbrew/.linuxbrew/bin"),
             std::string("/snap/bin"),
         })
        candidates.push_back(std::move(directory));

    // The first occurrence wins, so the order of the user's own path decides which copy of a tool
    // is found, and a fixed folder only adds what that path lacks.
    std::vector<std::string> directories;
    std::unordered_set<std::string> seen;
    for (std::string& directory : candidates)
        if (seen.insert(directory).second)
            directories.push_back(std::move(directory));
    return directories;
}

ProcessResult launchTool(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::optional<std::string>& currentDirectory,
                         const std::optional<std::vector<std::string>>& environmentPath,
                         double timeoutSeconds, std::stop_token stop,
                         std::chrono::duration<double> killGrace) {
    platform::ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.workingDirectory = currentDirectory;
    if (environmentPath)
        request.pathVariable = joined(*environmentPath, ":");
    request.timeLimit = std::chrono::duration<double>(timeoutSeconds);
    request.killGrace = killGrace;
    request.outputLimit = ToolRunner::outputLimit;

    platform::ProcessOutcome outcome = platform::runProcess(request, std::move(stop));
    // Only a time-out or a cancellation throws here. A tool that exits with a non-zero status
    // returns normally, and its caller has to check the status.
    switch (outcome.end) {
    case platform::ProcessEnd::timedOut:
        throw ToolRunnerError::timedOut(lastPathComponent(executable), timeoutSeconds);
    case platform::ProcessEnd::cancelled:
        throw CancellationError();
    case platform::ProcessEnd::exited:
        break;
    }
    return {outcome.status, toolOutputText(outcome.output)};
}

std::vector<std::string> loginShellSearchPath(const std::string& shell, double timeoutSeconds,
                                              std::stop_token stop) {
    try {
        // Octal escapes: every POSIX printf understands them, not every one knows \x.
        const ProcessResult result =
            launchTool(shell, {"-l", "-c", "printf '\\036%s\\037' \"$PATH\""}, std::nullopt,
                       std::nullopt, timeoutSeconds, std::move(stop));
        if (result.succeeded())
            return searchPathFromShellOutput(result.output);
    } catch (...) {
        // No shell path: the fixed folders still serve.
    }
    return {};
}

std::vector<std::string> loginShellSearchPath(std::stop_token stop) {
    return loginShellSearchPath(platform::loginShell(), 15.0, std::move(stop));
}

std::vector<std::string> environmentSearchPath() {
    const std::optional<std::string> path = platform::environmentValue("PATH");
    return searchPathFromShellOutput(path.value_or(""));
}

ToolRunner& ToolRunner::shared() {
    // The probe runs only once the runner is made; a shell still running at exit is
    // stopped rather than waited for.
    static ToolRunner runner(defaultCommandTimeout,
                             [] { return loginShellSearchPath(runner.probeStop_.get_token()); });
    return runner;
}

ToolRunner::ToolRunner(double commandTimeout)
    : ToolRunner(commandTimeout, [] { return environmentSearchPath(); }) {}

ToolRunner::ToolRunner(double commandTimeout, SearchPathProbe searchPathProbe,
                       std::chrono::duration<double> killGrace)
    : commandTimeout_(commandTimeout)
    , searchPathProbe_(std::move(searchPathProbe))
    , killGrace_(killGrace) {}

ToolRunner::~ToolRunner() {
    probeStop_.request_stop();
}

void ToolRunner::learnSearchDirectories(std::unique_lock<std::mutex>& lock,
                                        const Learned& learned) {
    // Set before the lock is released, so that other callers wait for this probe instead of
    // starting their own. The lock is held on entry and again on return, but not while the probe
    // or `learned` runs, as either may take long or call back into the runner.
    search_ = Search::probing;
    lock.unlock();
    std::vector<std::string> shellDirectories;
    try {
        if (searchPathProbe_)
            shellDirectories = searchPathProbe_();
    } catch (...) {
        // As with a failing login shell: the fixed folders alone.
    }
    std::vector<std::string> directories =
        searchDirectoriesFrom(shellDirectories, platform::homeFolder());
    lock.lock();
    // A probe that said nothing (a shell that failed) keeps what was remembered.
    const bool answered = !shellDirectories.empty();
    // With remembered directories in place, an empty answer changes nothing. Without them, even an
    // empty answer must be stored, since the list then still holds the fixed folders. Cached hits
    // are dropped only when the list changes, because another directory may now come first.
    if ((answered || !provisional_) && directories != searchDirectories_) {
        searchDirectories_ = std::move(directories);
        std::lock_guard hits(mutex_);
        resolved_.clear();
    }
    provisional_ = false;
    search_ = Search::known;
    searchKnown_.notify_all();
    lock.unlock();
    // remembered_ can be read without the lock because it is written only before the probe starts.
    if (learned)
        learned(answered ? shellDirectories : remembered_);
    lock.lock();
}

void ToolRunner::prepare() {
    prepare({}, nullptr);
}

// The stop reaches the probe only if it uses probeStop_, as the one in shared() does; any other
// probe is simply waited for. The stop request cannot be withdrawn. Must not be called from
// `learned`, which runs on the thread being joined.
void ToolRunner::stopPreparing() {
    probeStop_.request_stop();
    if (prober_.joinable())
        prober_.join();
}

void ToolRunner::prepare(std::vector<std::string> remembered, Learned learned) {
    std::unique_lock lock(searchMutex_);
    if (search_ != Search::unknown)
        return;
    // Marked here rather than in the thread, so that a lookup arriving before the thread gets
    // going does not start a second probe.
    search_ = Search::probing;
    remembered_ = std::move(remembered);
    const bool waitedFor = remembered_.empty();
    if (!waitedFor) {
        searchDirectories_ = searchDirectoriesFrom(remembered_, platform::homeFolder());
        provisional_ = true;
    }
    lock.unlock();
    prober_ = std::jthread([this, waitedFor, learned = std::move(learned)] {
        // Nothing waits for a probe that remembered directories stand in for: it yields
        // the processor to everything else, the scan first.
        if (!waitedFor)
            platform::runThreadInBackground();
        std::unique_lock probing(searchMutex_);
        learnSearchDirectories(probing, learned);
    });
}

std::vector<std::string> ToolRunner::searchDirectories() {
    std::unique_lock lock(searchMutex_);
    if (search_ == Search::unknown)
        learnSearchDirectories(lock, nullptr);
    // Returns at once when the list is known or remembered directories stand in for it; otherwise
    // it blocks until the probe under way has finished.
    searchKnown_.wait(lock, [this] { return search_ == Search::known || provisional_; });
    return searchDirectories_;
}

// Only hits are cached, so a tool installed after a failed lookup can be found by the next one.
// mutex_ is released before searchDirectories() is called, because learning takes mutex_ while
// holding searchMutex_ and the opposite order could deadlock.
std::optional<std::string> ToolRunner::locate(const std::string& tool) {
    {
        std::lock_guard lock(mutex_);
        if (const auto hit = resolved_.find(tool); hit != resolved_.end())
            return hit->second;
    }
    for (const std::string& directory : searchDirectories()) {
        // A relative entry would resolve against whatever folder we or the tool run in.
        if (directory.empty() || directory.front() != '/')
            continue;
        std::string candidate = directory;
        if (candidate.back() != '/')
            candidate += '/';
        candidate += tool;
        if (platform::isExecutableFile(candidate)) {
            std::lock_guard lock(mutex_);
            resolved_.emplace(tool, candidate);
            return candidate;
        }
    }
    return std::nullopt;
}

ProcessResult ToolRunner::run(const std::string& tool, const std::vector<std::string>& arguments,
                              const std::optional<std::string>& currentDirectory,
                              std::stop_token stop) {
    const std::optional<std::string> executable = locate(tool);
    if (!executable)
        throw ToolRunnerError::toolNotFound(tool);
    // The tool gets the same directories as its PATH, so helpers it starts by name, such as the
    // node behind an npm script, can be found even when this process inherited a shorter PATH.
    return launchTool(*executable, arguments, currentDirectory, searchDirectories(),
                      commandTimeout_, std::move(stop), killGrace_);
}

} // namespace sorvane
