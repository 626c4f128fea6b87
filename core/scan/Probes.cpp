/*
 * Turns tool output and files on disk into findings, warnings and small facts for a scan. The two
 * tool probes do not run anything themselves: they take a finished ToolOutcome, which
 * runForOutcome can produce, ask failureReason about it first and then fetch the result. The
 * worktree probe instead reads the worktree's git folder and asks the opened repository about
 * changes and unpushed commits, letting each answer raise the risk or replace the action. Nothing
 * is shared between calls, so the probes depend only on their arguments and the disk.
 */
#include "scan/Probes.h"

#include "model/Text.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "scan/ActivityResolver.h"
#include "tools/ToolCommands.h"
#include "tools/ToolRunner.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>

namespace sorvane {

namespace {

// An exception_ptr does not reveal its type, so the error is thrown again and sorted by the catch
// clauses. Errors of other types count as real failures.
bool isToolNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ToolRunnerError& e) {
        return e.kind() == ToolRunnerError::Kind::toolNotFound;
    } catch (...) {
    }
    return false;
}

// The last catch covers thrown values that do not derive from std::exception and so carry no
// message. The pointer must not be null, since rethrowing a null one is undefined.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

// Null when the outcome holds an error. The pointer refers into the outcome and is valid only as
// long as that is.
const ProcessResult* resultOf(const ToolOutcome& outcome) {
    return std::get_if<ProcessResult>(&outcome);
}

// "Jan 5, 2025", in local time, as an English abbreviated date.
std::string abbreviatedDate(Date date) {
    // A fixed table rather than strftime, whose month names follow the process locale.
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds(date));
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return "";
    // tm_mon counts from 0, so it indexes the table directly; tm_year counts from 1900, so 125
    // prints as 2025.
    return std::string(months[local.tm_mon]) + " " + std::to_string(local.tm_mday) + ", " +
           std::to_string(local.tm_year + 1900);
}

} // namespace

ToolOutcome runForOutcome(ToolRunning& runner, const std::string& tool,
                          const std::vector<std::string>& arguments, std::stop_token stop) {
    // Every exception is caught, so a caller handles success, a failing tool and a missing one as
    // values in one place.
    try {
        return runner.run(tool, arguments, std::move(stop));
    } catch (...) {
        return std::current_exception();
    }
}

// No reason does not mean there is a result: a tool that is not installed also gives none. Callers
// therefore still check resultOf before using the output.
std::optional<std::string> Probes::failureReason(const ToolOutcome& outcome) {
    if (const ProcessResult* result = resultOf(outcome)) {
        if (result->status == 0)
            return std::nullopt;
        // Only the first non-empty output line is added, which keeps the warning to one line, as
        // in "exit status 1: permission denied".
        std::string reason = "exit status " + std::to_string(result->status);
        const auto lines = nonEmptyLines(result->output);
        if (!lines.empty())
            reason += ": " + lines.front();
        return reason;
    }
    const std::exception_ptr& error = std::get<std::exception_ptr>(outcome);
    if (isToolNotFound(error))
        return std::nullopt;
    return describe(error);
}

ProbeResult Probes::unavailableSimulators(const ToolOutcome& outcome, const std::string& home) {
    ProbeResult probe;
    if (auto reason = failureReason(outcome)) {
        probe.warnings.push_back(
            "Unavailable simulators could not be listed (xcrun simctl failed: " + *reason + ")");
        return probe;
    }
    // Reached without a result only when the tool is not installed; other errors have already
    // returned with a warning.
    const ProcessResult* result = resultOf(outcome);
    if (!result)
        return probe;

    using nlohmann::json;
    // With exceptions turned off, invalid JSON gives a discarded value. That is not an object, so
    // it falls into the unreadable case below.
    const json document = json::parse(result->output, nullptr, false);
    const json* devices = nullptr;
    bool readable = document.is_object();
    if (readable) {
        auto found = document.find("devices");
        readable = found != document.end() && found->is_object();
        if (readable) {
            devices = &*found;
            // The whole shape is checked before any finding is made: one runtime whose value is
            // not a list of objects rejects the document, so the loops below can call find on each
            // device without a type error.
            for (const auto& [runtime, list] : devices->items())
                readable = readable && list.is_array() &&
                           std::all_of(list.begin(), list.end(),
                                       [](const json& d) { return d.is_object(); });
        }
    }
    if (!readable) {
        probe.warnings.push_back(
            "Unavailable simulators could not be listed (xcrun simctl returned unreadable output)");
        return probe;
    }

    const std::string devicesFolder = joinPath(home, "Library/Developer/CoreSimulator/Devices");
    // The last non-empty piece between dots serves as the runtime's short name:
    // "com.example.iOS-17-0" gives "iOS-17-0".
    for (const auto& [runtime, list] : devices->items()) {
        std::vector<std::string> pieces;
        // The condition is <= because end + 1 passes the size once the last piece is taken, which
        // ends the loop. Empty pieces, as from a trailing dot, are dropped.
        for (std::size_t start = 0; start <= runtime.size();) {
            const auto dot = runtime.find('.', start);
            const auto end = dot == std::string::npos ? runtime.size() : dot;
            if (end > start)
                pieces.push_back(runtime.substr(start, end - start));
            start = end + 1;
        }
        const std::string shortName = pieces.empty() ? runtime : pieces.back();
        for (const json& device : list) {
            // A device lacking a text udid or name is skipped alone, without a warning; the others
            // are still reported.
            auto udid = device.find("udid");
            auto name = device.find("name");
            if (udid == device.end() || !udid->is_string() || name == device.end() ||
                !name->is_string())
                continue;
            const std::string id = udid->get<std::string>();
            std::vector<std::string> notes;
            if (auto error = device.find("availabilityError");
                error != device.end() && error->is_string())
                notes.push_back(error->get<std::string>());
            // The udid goes into the path and also into the metadata, so it can be had without
            // taking the path apart.
            probe.findings.emplace_back(
                "simulators", FindingKind::knownLocation,
                name->get<std::string>() + " (" + shortName + ")", joinPath(devicesFolder, id), 0,
                0, std::nullopt, Risk::safe,
                CleanupAction::command(ToolCommand::simctlDelete, false), std::move(notes),
                std::map<std::string, std::string>{{MetadataKey::udid, id}});
        }
    }
    return probe;
}

ProbeResult Probes::localSnapshots(const ToolOutcome& outcome) {
    ProbeResult probe;
    if (auto reason = failureReason(outcome)) {
        probe.warnings.push_back("Local snapshots could not be listed (tmutil failed: " + *reason +
                                 ")");
        return probe;
    }
    const ProcessResult* result = resultOf(outcome);
    if (!result)
        return probe;
    for (const std::string& line : nonEmptyLines(result->output)) {
        const std::string name = trimmedSpaces(line);
        if (!name.starts_with("com.apple."))
            continue; // a header line
        // The name decides the action: a Time Machine snapshot gets the thinning command, any
        // other "com.apple." snapshot is only reported.
        const bool timeMachine = name.find("TimeMachine") != std::string::npos;
        // A snapshot has no folder of its own here, so "snapshot:" plus its name stands where
        // other findings have a path.
        probe.findings.emplace_back(
            "snapshots", FindingKind::snapshot, name, "snapshot:" + name, 0, 0, std::nullopt,
            Risk::review,
            timeMachine ? CleanupAction::command(ToolCommand::thinLocalSnapshots, false)
                        : CleanupAction::reportOnly("macOS update snapshot; finish or restart the "
                                                    "pending update and macOS removes it"),
            std::vector<std::string>{
                "Size unknown: APFS does not report snapshot sizes without a full diff."});
    }
    return probe;
}

std::optional<std::string> Probes::backupLabel(const std::string& backupFolder) {
    const auto info = platform::readPropertyListDictionary(joinPath(backupFolder, "Info.plist"));
    if (!info)
        return std::nullopt;
    // Gives null both for a missing key and for a value that is not text. The pointer refers into
    // info, which outlives its uses here.
    auto text = [&info](const char* key) -> const std::string* {
        auto found = info->find(key);
        return found == info->end() ? nullptr : std::get_if<std::string>(&found->second);
    };
    const std::string* name = text("Device Name");
    if (!name)
        name = text("Display Name");
    if (!name)
        return std::nullopt;
    // The date is an extra: when it is missing or of another type, the name alone is the label.
    if (auto found = info->find("Last Backup Date"); found != info->end())
        if (const Date* date = std::get_if<Date>(&found->second))
            return *name + ", " + abbreviatedDate(*date);
    return *name;
}

// A folder that does not exist proves nothing, so it is skipped; the first that exists decides by
// whether listing it gives an error.
bool Probes::hasFullDiskAccess(const std::string& home) {
    for (const char* relative : {"Library/Safari", "Library/Mail", "Library/Messages"}) {
        const std::string candidate = joinPath(home, relative);
        if (!platform::exists(candidate))
            continue;
        return !platform::readDirectory(candidate).error; // only the first one is tried
    }
    return true; // nothing protected to test
}

std::optional<std::string> Probes::commonGitDir(const std::string& gitDir) {
    const auto text = platform::readSmallFile(joinPath(gitDir, "commondir"));
    if (!text)
        return std::nullopt;
    // The file's trailing newline must go before the text is used as a path. For a gitDir of
    // "/r/.git/worktrees/w", the content "../.." resolves to "/r/.git".
    std::string path = trimmed(*text);
    if (!path.starts_with("/"))
        path = joinPath(gitDir, path);
    return standardizePath(path);
}

Finding Probes::worktreeFinding(const std::string& path, const std::string& gitDir,
                                platform::GitRepositories& repositories) {
    std::map<std::string, std::string> metadata{{MetadataKey::gitDir, gitDir}};
    std::optional<std::string> mainRepo;
    if (auto common = commonGitDir(gitDir)) {
        // The main repository is taken to be the folder around the common git folder: "/r/.git"
        // gives "/r".
        mainRepo = parentPath(*common);
        metadata[MetadataKey::mainRepo] = *mainRepo;
    }

    std::vector<std::string> notes;
    std::optional<std::string> branch;
    const auto head = platform::readSmallFile(joinPath(gitDir, "HEAD"));
    const std::string headText = head ? trimmed(*head) : "";
    if (head && headText.starts_with("ref: refs/heads/")) {
        // 16 is the length of "ref: refs/heads/"; the two must change together.
        branch = headText.substr(16);
        metadata[MetadataKey::branch] = *branch;
    } else {
        notes.push_back("Detached HEAD");
    }

    // Starts from the mildest verdict, review with git's own removal command. The checks below
    // only move the risk up to careful, so their order cannot lower it again.
    Risk risk = Risk::review;
    CleanupAction action = CleanupAction::command(ToolCommand::gitWorktreeRemove, false);
    // Without the git folder or a common folder there is no repository to ask, so the change and
    // upstream checks are skipped and no removal command is offered.
    if (!platform::exists(gitDir) || !mainRepo) {
        notes.push_back("Orphaned: its repository metadata is gone. Delete the folder by hand "
                        "after checking it.");
        risk = Risk::careful;
        action = CleanupAction::reportOnly("orphaned worktree");
    } else {
        const auto opened = repositories.open(path);
        const auto* repository = std::get_if<std::shared_ptr<platform::GitRepository>>(&opened);
        // A status that cannot be read says nothing, as a failing `git status` did.
        if (repository) {
            const auto changes = (*repository)->changeCount();
            // Uncommitted changes replace the command as well as raising the risk, because git
            // would refuse the removal. A count of 0 changes nothing.
            if (const auto* count = std::get_if<std::int64_t>(&changes); count && *count > 0) {
                notes.push_back(std::to_string(*count) +
                                " uncommitted change(s): git refuses to remove it until they are "
                                "committed or discarded");
                risk = Risk::careful;
                action = CleanupAction::reportOnly("has uncommitted changes");
            }
        }
        // The upstream question is about a branch, so a worktree without one skips it.
        if (branch) {
            const auto ahead =
                repository
                    ? (*repository)->commitsAheadOfUpstream()
                    : platform::GitAnswer<std::int64_t>(std::get<platform::GitFailure>(opened));
            if (const auto* count = std::get_if<std::int64_t>(&ahead); !count) {
                notes.push_back("Branch " + *branch +
                                " has no upstream (never pushed). Its commits stay in the main "
                                "repository.");
                risk = Risk::careful;
            } else if (*count >= 1) {
                // Only the risk rises here: the commits outlive the worktree folder, so the action
                // chosen so far stays.
                notes.push_back(std::to_string(*count) +
                                " commit(s) not pushed. They stay in the main repository on "
                                "branch " +
                                *branch + ".");
                risk = Risk::careful;
            }
        }
    }

    // The index time comes first as the sign of git use; the newest manifest in the worktree is
    // looked for only when the index has no readable time.
    std::optional<Date> lastActivity = platform::modificationTime(joinPath(gitDir, "index"));
    if (!lastActivity)
        if (auto manifest = ActivityResolver::newestManifest(path))
            lastActivity = manifest->date;

    // Must be set before the return, which moves the metadata into the finding.
    metadata[MetadataKey::kind] = "worktree";
    return Finding("worktrees", FindingKind::worktree, lastPathComponent(path), path, 0, 0,
                   lastActivity, risk, action, std::move(notes), std::move(metadata));
}

} // namespace sorvane
