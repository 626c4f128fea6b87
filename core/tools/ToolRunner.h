#pragma once

#include "tools/ToolRunnerError.h"
#include "tools/ToolRunning.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvane {

// Finds outside tools on the user's search path and runs them with a time limit, bounded
// output and cancellation. Safe to use from several threads at once: no lock is held
// while a tool runs, so tools run side by side.
class ToolRunner final : public ToolRunning {
public:
    // Yields the directories of the user's login-shell search path, in order.
    using SearchPathProbe = std::function<std::vector<std::string>()>;

    static constexpr double defaultCommandTimeout = 600.0;
    static constexpr std::size_t outputLimit = 1'048'576;

    // The runner of the whole process, with the default limit and the login-shell probe.
    static ToolRunner& shared();

    explicit ToolRunner(double commandTimeout = defaultCommandTimeout);
    // `killGrace` is how long a tool may take to end after SIGTERM before SIGKILL.
    ToolRunner(double commandTimeout, SearchPathProbe searchPathProbe,
               std::chrono::duration<double> killGrace = std::chrono::seconds(5));

    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    using ToolRunning::run;

    std::optional<std::string> locate(const std::string& tool) override;
    ProcessResult run(const std::string& tool, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& currentDirectory,
                      std::stop_token stop = {}) override;

    double commandTimeout() const { return commandTimeout_; }

    // The probe's directories, then the well-known tool folders, without duplicates.
    // Learned on first use; concurrent first callers all wait for the one probe.
    const std::vector<std::string>& searchDirectories();

private:
    const double commandTimeout_;
    const SearchPathProbe searchPathProbe_;
    const std::chrono::duration<double> killGrace_;

    std::once_flag searchOnce_;
    std::vector<std::string> searchDirectories_; // written once, under searchOnce_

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

// The default probe: runs `shell` as a login shell that prints its PATH between the
// markers \036 and \037. Any failure yields no directories.
std::vector<std::string> loginShellSearchPath(const std::string& shell,
                                              double timeoutSeconds = 15.0);
std::vector<std::string> loginShellSearchPath();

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
