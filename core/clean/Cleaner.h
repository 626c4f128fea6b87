#pragma once

#include "clean/SafetyGuard.h"
#include "model/Finding.h"
#include "model/ToolCommand.h"
#include "tools/ToolRunning.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sorvane {

// What the user can do about a failed item.
struct CleanupFix {
    struct OpenApplication {
        std::string bundleIdentifier;
        std::string name;
        friend bool operator==(const OpenApplication&, const OpenApplication&) = default;
    };
    struct RevealInFinder {
        std::string path;
        friend bool operator==(const RevealInFinder&, const RevealInFinder&) = default;
    };

    std::variant<OpenApplication, RevealInFinder> value;

    static CleanupFix openApplication(std::string bundleIdentifier, std::string name) {
        return {OpenApplication{std::move(bundleIdentifier), std::move(name)}};
    }
    static CleanupFix revealInFinder(std::string path) { return {RevealInFinder{std::move(path)}}; }

    friend bool operator==(const CleanupFix&, const CleanupFix&) = default;
};

// The result for one finding.
struct CleanupOutcome {
    Finding finding;
    bool succeeded = false;
    std::string message;
    std::optional<CleanupFix> fix;

    std::string id() const { return finding.id(); }
    friend bool operator==(const CleanupOutcome&, const CleanupOutcome&) = default;
};

// A tool command that did not succeed.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(ToolCommand command, std::string output);
    ToolCommand command() const { return command_; }
    const std::string& output() const { return output_; }
    std::string description() const { return what(); }

private:
    ToolCommand command_;
    std::string output_;
};

// Removes findings one at a time, each behind the safety guard, and reports one outcome
// per finding. Holds no state between calls.
class Cleaner {
public:
    Cleaner(SafetyGuard safety, ToolRunning& runner)
        : safety_(std::move(safety))
        , runner_(runner) {}

    // For each finding, the guard's refusal (its description), or nothing when it would pass.
    std::vector<std::pair<Finding, std::optional<std::string>>>
    plan(const std::vector<Finding>& findings) const;

    // Cleans the findings in order. The callbacks run on the calling thread. Never
    // throws; returns exactly one outcome per finding, in input order.
    std::vector<CleanupOutcome> clean(const std::vector<Finding>& findings,
                                      const std::function<void(const Finding&)>& onStart,
                                      const std::function<void(const CleanupOutcome&)>& onOutcome,
                                      const std::function<void(const std::string&)>& progress,
                                      std::stop_token stop = {});

private:
    std::string perform(const Finding& finding, const std::string& path,
                        std::vector<ToolCommand>& alreadyRun, std::stop_token stop);
    std::string runCommand(const Finding& finding, const std::string& path,
                           std::vector<ToolCommand>& alreadyRun, std::stop_token stop);

    SafetyGuard safety_;
    ToolRunning& runner_;
};

// The sentence for a failed item and the fix to offer, as the cleaner chooses them.
std::string failureMessage(const Finding& finding, const std::exception& error);
std::optional<CleanupFix> failureFix(const Finding& finding);

} // namespace sorvane
