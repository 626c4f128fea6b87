#pragma once

#include "model/Finding.h"
#include "platform/GitRepository.h"
#include "tools/ToolRunning.h"

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sorvane {

// What a tool run gave: its result, or the error the run raised.
using ToolOutcome = std::variant<ProcessResult, std::exception_ptr>;

// Runs a tool and keeps whatever comes of it as an outcome.
ToolOutcome runForOutcome(ToolRunning& runner, const std::string& tool,
                          const std::vector<std::string>& arguments, std::stop_token stop = {});

// Findings, plus warning lines for the scan report.
struct ProbeResult {
    std::vector<Finding> findings;
    std::vector<std::string> warnings;
};

// Turn what system tools and files say into findings. Every probe is tolerant: a missing
// tool gives nothing, a failing one gives a warning line, never an error.
namespace Probes {

// Why a run counts as failed: none for success and for a tool that is not installed.
std::optional<std::string> failureReason(const ToolOutcome& outcome);

ProbeResult unavailableSimulators(const ToolOutcome& outcome, const std::string& home);
ProbeResult localSnapshots(const ToolOutcome& outcome);

// "Device Name, Jan 5, 2025" from a device backup's Info.plist, or nothing.
std::optional<std::string> backupLabel(const std::string& backupFolder);

// Whether the protected folders of the home folder can be listed.
bool hasFullDiskAccess(const std::string& home);

// The repository's common git folder named by a worktree's git folder, or nothing.
std::optional<std::string> commonGitDir(const std::string& gitDir);

// One finding for an extra git worktree, with its verdict from what git would say of its
// uncommitted changes and of the commits its branch has that its upstream lacks.
Finding worktreeFinding(const std::string& path, const std::string& gitDir,
                        platform::GitRepositories& repositories);

} // namespace Probes

} // namespace sorvane
