#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvane {

// The outcome of a tool that ran to its end. A non-zero status is data, not an error.
struct ProcessResult {
    std::int32_t status = 0;
    std::string output; // standard output and error together, last 1 MiB, UTF-8, trimmed

    bool succeeded() const { return status == 0; }
    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

// A run stopped because the caller's stop token was triggered.
class CancellationError : public std::runtime_error {
public:
    CancellationError()
        : std::runtime_error("The operation was cancelled.") {}
    std::string description() const { return what(); }
};

// How the rest of the system sees a tool runner, so that tests and the cleaner can be
// given a substitute. Blocking calls; the stop token comes last.
class ToolRunning {
public:
    virtual ~ToolRunning() = default;

    // Starts learning where tools are (which may take the login shell seconds) in the
    // background, so that the first lookup finds the answer ready or on its way.
    virtual void prepare() {}

    // The absolute path of the tool's executable in the search directories, or nothing.
    virtual std::optional<std::string> locate(const std::string& tool) = 0;

    // Runs the tool with `arguments` (the tool's name is not repeated among them) and
    // waits for its end. Throws ToolRunnerError, CancellationError, or std::system_error
    // when the process cannot be started.
    virtual ProcessResult run(const std::string& tool, const std::vector<std::string>& arguments,
                              const std::optional<std::string>& currentDirectory,
                              std::stop_token stop = {}) = 0;

    ProcessResult run(const std::string& tool, const std::vector<std::string>& arguments,
                      std::stop_token stop = {}) {
        return run(tool, arguments, std::nullopt, std::move(stop));
    }
};

} // namespace sorvane
