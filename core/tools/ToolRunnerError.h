#pragma once

#include <stdexcept>
#include <string>

namespace sorvane {

// The time limit as the user reads it: "15 seconds", "1 minute", "10 minutes". Whole
// minutes read as minutes from 60 seconds on; anything else as seconds.
std::string timeLimitInWords(double seconds);

// A tool that could not be found, or that was stopped at its time limit.
class ToolRunnerError : public std::runtime_error {
public:
    enum class Kind { toolNotFound, timedOut };

    static ToolRunnerError toolNotFound(const std::string& tool);
    // `name` is the executable's file name; `seconds` the limit it ran into.
    static ToolRunnerError timedOut(const std::string& name, double seconds);

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    double seconds() const { return seconds_; }
    std::string description() const { return what(); }

private:
    ToolRunnerError(Kind kind, std::string name, double seconds, const std::string& description);

    Kind kind_;
    std::string name_;
    double seconds_;
};

} // namespace sorvane
