#pragma once

#include "tools/ToolRunnerError.h"
#include "tools/ToolRunning.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sorvane {

// Finds outside tools on the user's search path and runs them with a time limit, bounded
// output and cancellation. Safe to use from several threads at once: no lock is held
// while a tool runs, so tools run side by side.
class ToolRunner final : public ToolRunning {
public:
    // Yields the directories of the user's search path, in order.
    using SearchPathProbe = std::function<std::vector<std::string>()>;

    static constexpr double defaultCommandTimeout = 600.0;
    static constexpr std::size_t outputLimit = 1'048'576;

    // The desktop app's runner, for the whole process: the default limit, and the search
    // path of the user's login shell, as an app started from a launcher has none of its
    // own. Learned once, in the background from the first prepare().
    static ToolRunner& shared();

    // A runner that searches the search path this process was started with (the
    // command line's, started from a shell that has set it up), then the fixed folders.
    explicit ToolRunner(double commandTimeout = defaultCommandTimeout);
    // `killGrace` is how long a tool may take to end after SIGTERM before SIGKILL.
    ToolRunner(double commandTimeout, SearchPathProbe searchPathProbe,
               std::chrono::duration<double> killGrace = std::chrono::seconds(5));
    // Stops a probe under way and waits for it.
    ~ToolRunner() override;

    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    using ToolRunning::run;

    void prepare() override;
    // As the app starts: lookups use `remembered` (what the probe said on an earlier run,
    // which the app keeps) at once, while the probe runs in the background at the lowest
    // priority; once it has answered, its directories take their place. Then `learned`
    // receives what to remember for the next run (on the probe's thread): the probe's
    // answer, or the remembered directories again when it said nothing.
    using Learned = std::function<void(const std::vector<std::string>&)>;
    void prepare(std::vector<std::string> remembered, Learned learned);
    // Stops a probe under way (its login shell is ended) and waits for its thread, so
    // that nothing it calls back runs after this returns. Lookups go on with what is known.
    void stopPreparing();
    std::optional<std::string> locate(const std::string& tool) override;
    ProcessResult run(const std::string& tool, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& currentDirectory,
                      std::stop_token stop = {}) override;

    double commandTimeout() const { return commandTimeout_; }

    // The probe's directories, then the well-known tool folders, without duplicates.
    // Learned once, by prepare() or else on first use; every caller meanwhile waits for
    // that one probe, unless remembered directories stand in for its answer.
    std::vector<std::string> searchDirectories();

private:
    void learnSearchDirectories(std::unique_lock<std::mutex>& lock, const Learned& learned);

    const double commandTimeout_;
    const SearchPathProbe searchPathProbe_;
    const std::chrono::duration<double> killGrace_;

    enum class Search { unknown, probing, known };
    std::mutex searchMutex_;
    std::condition_variable searchKnown_;
    Search search_ = Search::unknown;            // guarded by searchMutex_, as are:
    std::vector<std::string> searchDirectories_; // the remembered ones while provisional_
    bool provisional_ = false;
    std::vector<std::string> remembered_; // written before the probe starts
    std::stop_source probeStop_;          // ends a login shell still running at exit
    std::jthread prober_;

    std::mutex mutex_;
    std::unordered_map<std::string, std::string> resolved_; // guarded by mutex_; hits only
};

// Starts `executable` (an absolute path) and waits for it. With `environmentPath` the
// child's PATH is those directories joined by ":", otherwise the environment is inherited
// unchanged. Throws ToolRunnerError::timedOut, CancellationError or std::system_error.
ProcessResult launchTool(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::optional<std::string>& currentDirectory,
                         const std::optional<std::vector<std::string>>& environmentPath,
                         double timeoutSeconds, std::stop_token stop = {},
                         std::chrono::duration<double> killGrace = std::chrono::seconds(5));

// The app's probe: runs `shell` as a login shell that prints its PATH between the
// markers \036 and \037. Any failure, and a stop, yield no directories.
std::vector<std::string> loginShellSearchPath(const std::string& shell,
                                              double timeoutSeconds = 15.0,
                                              std::stop_token stop = {});
std::vector<std::string> loginShellSearchPath(std::stop_token stop = {});

// The command line's probe: the directories of this process's own PATH.
std::vector<std::string> environmentSearchPath();

// The PATH between the last \036 … \037 pair of the shell's output (the whole output
// without a pair), split on ":" with empty pieces dropped.
std::vector<std::string> searchPathFromShellOutput(std::string_view output);

// `shellDirectories`, then the fixed tool folders under `home` and the system, with
// duplicates removed keeping the first.
std::vector<std::string> searchDirectoriesFrom(const std::vector<std::string>& shellDirectories,
                                               const std::string& home);

// A tool's raw output as text: invalid UTF-8 becomes U+FFFD, surrounding white space
// and newlines go.
std::string toolOutputText(std::string_view bytes);

} // namespace sorvane
