#pragma once

#include "clean/SafetyGuard.h"
#include "model/Exclusions.h"
#include "model/Finding.h"
#include "model/ToolCommand.h"
#include "platform/ProcessUse.h"
#include "platform/Removal.h"
#include "platform/Trash.h"
#include "tools/ToolRunning.h"

#include <cstdint>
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
    // A running program that holds the item: shown where the desktop shows programs.
    struct ShowProcess {
        ProcessUse process;
        friend bool operator==(const ShowProcess&, const ShowProcess&) = default;
    };

    std::variant<OpenApplication, RevealInFinder, ShowProcess> value;

    static CleanupFix openApplication(std::string bundleIdentifier, std::string name) {
        return {OpenApplication{std::move(bundleIdentifier), std::move(name)}};
    }
    static CleanupFix revealInFinder(std::string path) { return {RevealInFinder{std::move(path)}}; }
    static CleanupFix showProcess(ProcessUse process) { return {ShowProcess{std::move(process)}}; }

    friend bool operator==(const CleanupFix&, const CleanupFix&) = default;
};

// The result for one finding.
struct CleanupOutcome {
    Finding finding;
    bool succeeded = false;
    std::string message;
    std::optional<CleanupFix> fix;
    // Part of it went and part of it stayed (`succeeded` is false): neither cleaned nor
    // left alone. `freedBytes` is what left the volume, as measured after a removal in
    // part; `trashedBytes` is what went to the Trash, freed only once the Trash is emptied.
    bool partial = false;
    std::int64_t freedBytes = 0;
    std::int64_t trashedBytes = 0;
    // The name of its entry in the Trash's files/ folder, when it was moved there, and
    // what that entry was then.
    std::optional<std::string> trashEntry;
    std::optional<platform::EntryIdentity> trashIdentity;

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
// per finding. Holds no state between calls. What the user's exclusions keep out is
// refused, whatever the report says of it; with a list that could not be read, every
// finding is.
class Cleaner {
public:
    Cleaner(SafetyGuard safety, ToolRunning& runner, Exclusions exclusions = {})
        : safety_(std::move(safety))
        , runner_(runner)
        , exclusions_(std::move(exclusions)) {}

    // For each finding, the guard's refusal (its description), or nothing when it would pass.
    std::vector<std::pair<Finding, std::optional<std::string>>>
    plan(const std::vector<Finding>& findings) const;

    // The order one clean goes in, so that it frees what its plan promised: emptying the
    // Trash first (nothing this clean moves there is erased with it); then what is
    // removed outright or moved to the Trash, and the tools that remove one item (a
    // worktree, a simulator); then the tools that prune shared stores and caches of what
    // nothing uses any more, which after those removals is more. Within each step the
    // given order stays. cleaningStep is an item's place in it: 0, 1 or 2.
    static std::vector<Finding> cleaningOrder(std::vector<Finding> findings);
    static int cleaningStep(const Finding& finding);

    // Cleans the findings in the order given (see cleaningOrder). The callbacks run on
    // the calling thread. Never throws; returns exactly one outcome per finding, in
    // input order. Emptying the Trash never erases what this clean moved there. An item
    // that one of the user's running programs uses (see usedByPrograms), looked at again
    // right before the item, is left alone and its outcome names the programs.
    std::vector<CleanupOutcome> clean(const std::vector<Finding>& findings,
                                      const std::function<void(const Finding&)>& onStart,
                                      const std::function<void(const CleanupOutcome&)>& onOutcome,
                                      const std::function<void(const std::string&)>& progress,
                                      std::stop_token stop = {});

private:
    // What the cleaner did and said of one finding, before it becomes an outcome.
    struct Done {
        std::string message;
        std::vector<std::string> left; // entries an emptied folder kept
        std::optional<platform::TrashMove> trashMove;
    };
    Done perform(const Finding& finding, const std::string& path,
                 std::vector<ToolCommand>& alreadyRun, const std::vector<std::string>& trashedHere,
                 std::stop_token stop);
    std::string runCommand(const Finding& finding, const std::string& path,
                           std::vector<ToolCommand>& alreadyRun, std::stop_token stop);
    std::string removeWorktree(const std::string& path);

    // The exclusions' refusal of a finding at `path`, or nothing.
    std::optional<std::string> excluded(const Finding& finding, const std::string& path) const;

    SafetyGuard safety_;
    ToolRunning& runner_;
    Exclusions exclusions_;
};

// The sentence for a failed item and the fix to offer, as the cleaner chooses them.
std::string failureMessage(const Finding& finding, const std::exception& error);
std::optional<CleanupFix> failureFix(const Finding& finding);

} // namespace sorvane
