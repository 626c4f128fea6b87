/*
 * Removes findings one by one and turns what happens to each into an outcome with a message, a
 * byte count and, where there is one, a fix. For a finding, clean has the guard check the path,
 * asks the exclusions, looks for programs using it, measures where needed and calls perform, which
 * removes files or hands tools to runCommand. Failures travel up as exceptions and are worded by
 * failureMessage, partly from the text they carry. Callers sort with cleaningOrder beforehand, as
 * clean keeps the order it is given.
 */
#include "clean/Cleaner.h"

#include "platform/GitRepository.h"

#include "model/Text.h"
#include "platform/Paths.h"
#include "platform/ProcessUsage.h"
#include "platform/Removal.h"
#include "platform/Trash.h"
#include "scan/Catalog.h"
#include "scan/DiskUsage.h"
#include "tools/ToolCommands.h"
#include "tools/ToolRunnerError.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

namespace sorvane {

namespace {

// An item left alone because programs use it.
struct InUse : std::runtime_error {
    // The base is built before the member, so the message is made while `programs` still holds its
    // entries. The list is kept because clean offers its first program as the fix.
    explicit InUse(std::vector<ProcessUse> programs)
        : std::runtime_error(inUseMessage(programs))
        , users(std::move(programs)) {}
    std::vector<ProcessUse> users;
};

// An item the user's exclusions keep out.
struct Excluded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&text](const char* n) { return text.find(n) != std::string::npos; });
}

// The kind is tested first, as the tool says something about the action only when it is a command.
bool isCommand(const Finding& finding, ToolCommand command) {
    return finding.action.kind == CleanupAction::Case::command && finding.action.tool == command;
}

std::string lastLines(const std::string& output, std::size_t count) {
    const std::vector<std::string> lines = nonEmptyLines(output);
    // With five lines and a count of 2 this starts at index 3; with fewer lines than the count it
    // starts at 0 instead of wrapping below zero.
    const std::size_t from = lines.size() > count ? lines.size() - count : 0;
    return joined(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()),
        " \u00B7 ");
}

std::string metadataValue(const Finding& finding, const char* key) {
    auto found = finding.metadata.find(key);
    return found == finding.metadata.end() ? std::string() : found->second;
}

// The tool and arguments of a command, for this finding; `path` is the one the guard
// returned, never the stored one.
std::pair<const char*, std::vector<std::string>> commandLineOf(ToolCommand command,
                                                               const Finding& finding) {
    namespace T = ToolCommands;
    switch (command) {
    case ToolCommand::dockerPrune:
        return {T::docker, T::dockerSystemPrune()};
    case ToolCommand::brewCleanup:
        return {T::brew, T::brewCleanup()};
    case ToolCommand::npmCacheClean:
        return {T::npm, T::npmCacheClean()};
    case ToolCommand::pnpmStorePrune:
        return {T::pnpm, T::pnpmStorePrune()};
    case ToolCommand::yarnCacheClean:
        return {T::yarn, T::yarnCacheClean()};
    case ToolCommand::bunCacheClean:
        return {T::bun, T::bunCacheClean()};
    case ToolCommand::simctlDelete:
        return {T::xcrun, T::xcrunSimctlDelete(metadataValue(finding, MetadataKey::udid))};
    case ToolCommand::thinLocalSnapshots:
        return {T::tmutil, T::tmutilThinLocalSnapshots()};
    case ToolCommand::gitWorktreeRemove:
        break; // done in-process: see removeWorktree
    case ToolCommand::goCleanModcache:
        return {T::go, T::goCleanModcache()};
    }
    // A worktree removal would end here with no tool to run, so runCommand has to branch off to
    // removeWorktree before it asks for a command line.
    return {"", {}};
}

bool runsOncePerClean(ToolCommand command) {
    // These two act on the finding's own simulator or folder, so one run does not cover the next
    // finding. The others take no argument from the finding, and a second run would repeat the
    // first.
    return command != ToolCommand::simctlDelete && command != ToolCommand::gitWorktreeRemove;
}

// What an emptied folder kept, as a sentence that says part of it went.
std::string partlyEmptiedMessage(const std::vector<std::string>& left) {
    std::string message =
        "Part of it was emptied; " +
        (left.size() == 1 ? std::string("1 item is") : std::to_string(left.size()) + " items are") +
        " still there (in use, protected or on another volume): ";
    // At most three names are shown: with a, b, c, d and e left, the sentence ends "a, b, c and 2
    // more."
    const std::size_t shown = std::min<std::size_t>(left.size(), 3);
    message += joined(
        std::vector<std::string>(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(shown)),
        ", ");
    if (left.size() > 3)
        message += " and " + std::to_string(left.size() - 3) + " more";
    return message + ".";
}

bool emptiesTheTrash(const Finding& finding) {
    return finding.categoryID == "trash" &&
           finding.action.kind == CleanupAction::Case::deleteContents;
}

// Tools that remove the one item they are run for, as against those that prune.
bool removesOneItem(ToolCommand command) {
    return command == ToolCommand::gitWorktreeRemove || command == ToolCommand::simctlDelete;
}

// What is gone of an item that was removed in part: what it freed less what still
// stands, measured now.
std::int64_t freedInPart(const Finding& finding, const std::string& path) {
    // With 100 bytes recorded and 30 still there, 70 are reported. If the folder has grown to 130
    // since the scan the result is 0, not -30. The recorded size must not be negative, as clamp
    // needs its bounds in order.
    const SizeResult left = DiskUsage::measure(path, false);
    return std::clamp<std::int64_t>(finding.exclusiveBytes - left.exclusiveBytes, 0,
                                    finding.exclusiveBytes);
}

// What went of `path` since it took `before`, measured now.
std::int64_t freedSince(std::int64_t before, const std::string& path) {
    // Unlike freedInPart, this starts from a size measured during this clean, not the scan's: 500
    // before and 120 now give 380. A place that grew meanwhile counts as 0.
    return std::max<std::int64_t>(0, before - DiskUsage::measure(path, false).exclusiveBytes);
}

} // namespace

// The message is built from `output` before the last initializer moves it away. It quotes three
// lines at most, while output_ keeps the whole text.
CommandFailure::CommandFailure(ToolCommand command, std::string output)
    : std::runtime_error("`" + std::string(commandLine(command)) +
                         "` failed: " + lastLines(output, 3))
    , command_(command)
    , output_(std::move(output)) {}

std::vector<std::pair<Finding, std::optional<std::string>>>
Cleaner::plan(const std::vector<Finding>& findings) const {
    std::vector<std::pair<Finding, std::optional<std::string>>> result;
    result.reserve(findings.size());
    const std::optional<std::string> refused = exclusions_.cleanRefusal();
    for (const Finding& finding : findings) {
        // With an unreadable exclusion list each finding starts out refused, and the guard is not
        // asked about it.
        std::optional<std::string> problem = refused;
        try {
            // The guard comes first because the exclusions also need the path it returns. Its
            // refusal arrives as a SafetyError and becomes the problem text; other exceptions
            // leave plan.
            if (!problem)
                problem = excluded(finding, safety_.validate(finding));
        } catch (const SafetyError& error) {
            problem = error.description();
        }
        result.emplace_back(finding, std::move(problem));
    }
    return result;
}

std::optional<std::string> Cleaner::excluded(const Finding& finding,
                                             const std::string& path) const {
    // Both the stored path and the one from the guard are tried, so a rule that covers either of
    // them keeps the item. Text that does not start with "/" is no place a rule could cover and is
    // skipped.
    for (const std::string* place : {&finding.path, &path})
        if (place->starts_with('/'))
            if (const Exclusions::Rule* rule = exclusions_.keepingOut(*place))
                return Exclusions::refusal(*rule, safety_.home());
    return std::nullopt;
}

int Cleaner::cleaningStep(const Finding& finding) {
    // Tested before the rest, or emptying the Trash would fall through to 1 and could come after
    // moves into it.
    if (emptiesTheTrash(finding))
        return 0;
    if (finding.action.kind == CleanupAction::Case::command && !removesOneItem(finding.action.tool))
        return 2;
    return 1;
}

std::vector<Finding> Cleaner::cleaningOrder(std::vector<Finding> findings) {
    // The sort must be stable to keep the given order within a step: prune A, delete B, empty
    // Trash C, delete D becomes C, B, D, A.
    std::ranges::stable_sort(findings, {}, &Cleaner::cleaningStep);
    return findings;
}

std::vector<CleanupOutcome>
Cleaner::clean(const std::vector<Finding>& findings,
               const std::function<void(const Finding&)>& onStart,
               const std::function<void(const CleanupOutcome&)>& onOutcome,
               const std::function<void(const std::string&)>& progress, std::stop_token stop) {
    // Filled by runCommand after a success, so a prune that failed is tried again for the next
    // finding that names it.
    std::vector<ToolCommand> alreadyRun;
    std::vector<std::string> trashedHere; // entries this clean made in the Trash
    // What a prune or an emptying of the Trash frees is what it leaves less what was
    // there, measured: a tool removes what it decides, and the Trash changes after a scan.
    // Prunes are measured together before the first runs, as one may clean another's
    // place ("covered by … already run").
    std::map<std::string, std::int64_t> before;
    bool prunesMeasured = false;
    // Step 1 items are left out: their recorded size is used when they go completely, and
    // freedInPart measures them when they do not.
    const auto measures = [](const Finding& f) {
        return cleaningStep(f) != 1 && f.path.starts_with('/');
    };
    std::vector<CleanupOutcome> outcomes;
    outcomes.reserve(findings.size());
    // A list that cannot be read may keep any of them: none is started.
    const std::optional<std::string> refused = exclusions_.cleanRefusal();
    for (const Finding& finding : findings) {
        // The outcome starts as "cancelled" and keeps that text if a stop was requested. The loop
        // does not break on a stop, so the remaining findings still get their outcome and their
        // onOutcome call, but no onStart.
        CleanupOutcome outcome{finding, false, "cancelled",  std::nullopt, false,
                               0,       0,     std::nullopt, std::nullopt};
        if (refused) {
            outcome.message = *refused;
        } else if (!stop.stop_requested()) {
            if (progress)
                progress("Cleaning " + finding.title);
            if (onStart)
                onStart(finding);
            // Declared outside the try so that the last handler can measure the place again. It is
            // still empty there if the guard refused the finding.
            std::string path;
            try {
                path = safety_.validate(finding);
                if (const auto refusal = excluded(finding, path))
                    throw Excluded(*refusal);
                if (finding.waitsForPrograms()) {
                    std::optional<std::vector<ProcessUse>> users =
                        DiskUsage::usersOf(path, platform::ProcessUsage::read(), stop);
                    // No list at all and an empty list mean different things: the first ends the
                    // item as cancelled, the second says that no program uses it. Mixing them up
                    // would let a search that was cut short pass as permission to remove.
                    if (!users)
                        throw CancellationError();
                    if (!users->empty())
                        throw InUse(std::move(*users));
                }
                if (measures(finding) && cleaningStep(finding) == 2 && !prunesMeasured) {
                    prunesMeasured = true;
                    // Goes over the whole list, not just this finding. If a first prune takes 50
                    // of the 200 bytes at a later prune's place and the later one leaves 30, the
                    // later one reports 170; measured after the first, it would report 120.
                    // Findings with the same path share one measurement.
                    for (const Finding& f : findings)
                        if (measures(f) && cleaningStep(f) == 2 && !before.contains(f.path))
                            before[f.path] = DiskUsage::measure(f.path, false).exclusiveBytes;
                } else if (measures(finding) && !before.contains(finding.path)) {
                    // Reached for emptying the Trash, since the first prune has already filled in
                    // the sizes of the others.
                    before[finding.path] = DiskUsage::measure(path, false).exclusiveBytes;
                }
                // Complete failures come out of this call as exceptions. A normal return can still
                // be a partial result, which shows in `left`.
                Done done = perform(finding, path, alreadyRun, trashedHere, stop);
                outcome.message = std::move(done.message);
                if (done.trashMove) {
                    // Noted at once, so that an emptying of the Trash later in the same list
                    // spares this entry.
                    trashedHere.push_back(done.trashMove->entry);
                    outcome.trashEntry = done.trashMove->entry;
                    outcome.trashIdentity = done.trashMove->identity;
                }
                if (done.left.empty()) {
                    outcome.succeeded = true;
                    // A move to the Trash frees nothing until the Trash is emptied.
                    if (done.trashMove)
                        outcome.trashedBytes = finding.exclusiveBytes;
                    else if (before.contains(finding.path))
                        outcome.freedBytes = freedSince(before.at(finding.path), path);
                    else
                        outcome.freedBytes = finding.exclusiveBytes;
                } else {
                    outcome.partial = true;
                    outcome.message = partlyEmptiedMessage(done.left);
                    outcome.freedBytes = before.contains(finding.path)
                                             ? freedSince(before.at(finding.path), path)
                                             : freedInPart(finding, path);
                    outcome.fix = failureFix(finding);
                }
            } catch (const CancellationError&) {
                outcome.message = "cancelled";
            } catch (const Excluded& refusal) {
                // This handler and the next must stand before the one for std::exception, which
                // would match them too and replace their sentences. An exclusion gets no fix.
                outcome.message = refusal.what();
            } catch (const InUse& inUse) {
                outcome.message = inUse.what();
                // There is a first program to show, as InUse is thrown just for a list that is not
                // empty.
                outcome.fix = CleanupFix::showProcess(inUse.users.front());
            } catch (const std::exception& error) {
                outcome.message = failureMessage(finding, error);
                outcome.fix = failureFix(finding);
                // A removal that broke off after taking something away is partial, not a plain
                // failure: its own sentence replaces the general one, and the bytes come from
                // measuring what still stands. With nothing removed, the outcome stays an ordinary
                // failure with 0 bytes.
                const auto* removal = dynamic_cast<const platform::RemovalError*>(&error);
                if (removal && removal->counts().removed > 0 && !path.empty()) {
                    outcome.partial = true;
                    outcome.message = removal->what();
                    outcome.freedBytes = freedInPart(finding, path);
                }
            }
        }
        outcomes.push_back(outcome);
        if (onOutcome)
            onOutcome(outcomes.back());
    }
    return outcomes;
}

namespace {

// Removal starts at the home folder with its links resolved and walks the rest of the
// checked path without following any link, so a home reached through a link works.
platform::RemovalTarget removalTarget(const SafetyGuard& guard, const std::string& path) {
    // The path must lie below the home folder as the guard spells it. For the home "/home/u",
    // "/home/u/a/b" is cut after 8 characters to "a/b"; for "/" one character goes, as there is no
    // further slash to skip. The home folder itself would make substr throw.
    const std::string& home = guard.home();
    return {guard.resolvedHome(), path.substr(home == "/" ? 1 : home.size() + 1)};
}

} // namespace

Cleaner::Done Cleaner::perform(const Finding& finding, const std::string& path,
                               std::vector<ToolCommand>& alreadyRun,
                               const std::vector<std::string>& trashedHere, std::stop_token stop) {
    switch (finding.action.kind) {
    case CleanupAction::Case::moveToTrash: {
        // Only into the Trash a scan lists, where it can be seen and emptied later.
        const std::optional<std::string> trash = UserFolders::trashOf(safety_.home());
        // The error carries no removed entries, so clean does not call it partial. EXDEV is not
        // among the permission codes failureMessage rewords, so this sentence is shown as written.
        if (!trash)
            throw platform::RemovalError(
                EXDEV, {},
                "It was left where it is: your Trash ($XDG_DATA_HOME/Trash) is outside your "
                "home folder, where cleaning can\u2019t see or empty it. Nothing was changed.");
        return {"moved to Trash (empty the Trash to free the space)",
                {},
                platform::moveToTrash(removalTarget(safety_, path), *trash)};
    }
    case CleanupAction::Case::delete_:
        platform::removeTree(removalTarget(safety_, path));
        return {"deleted", {}, std::nullopt};
    case CleanupAction::Case::deleteContents:
        // The freedesktop Trash keeps its files/ and info/ folders, or trashing breaks; what
        // this clean put there stays.
        if (finding.categoryID == "trash" && lastPathComponent(path) == "Trash")
            return {"emptied", platform::emptyTrash(removalTarget(safety_, path), trashedHere),
                    std::nullopt};
        // The names of entries that could not go are returned, not thrown, and make clean report
        // the item as partly emptied.
        return {"emptied", platform::removeContents(removalTarget(safety_, path)), std::nullopt};
    case CleanupAction::Case::reportOnly:
        // Such a finding is there to be read, and asking to clean it ends as a refusal that gives
        // its reason.
        throw SafetyError(SafetyError::Kind::notActionable, finding.action.reason);
    case CleanupAction::Case::command:
        return {runCommand(finding, path, alreadyRun, std::move(stop)), {}, std::nullopt};
    }
    return {};
}

std::string Cleaner::runCommand(const Finding& finding, const std::string& path,
                                std::vector<ToolCommand>& alreadyRun, std::stop_token stop) {
    const ToolCommand command = finding.action.tool;
    // A finding covered by an earlier run still counts as a success, and clean measures what went
    // from its own place.
    if (runsOncePerClean(command) &&
        std::find(alreadyRun.begin(), alreadyRun.end(), command) != alreadyRun.end())
        return "covered by `" + std::string(commandLine(command)) + "`, already run";

    try {
        // Checked here because commandLineOf would otherwise pass an empty identifier to the tool.
        if (command == ToolCommand::simctlDelete && !finding.metadata.contains(MetadataKey::udid))
            throw CommandFailure(command, "missing simulator id");
        if (command == ToolCommand::gitWorktreeRemove)
            return removeWorktree(path);
        if (command == ToolCommand::dockerPrune) {
            // The server is asked for its version before the prune. The words "not running" below
            // are what failureMessage looks for to tell the user to start Docker, so the two must
            // change together.
            const ProcessResult status =
                runner_.run(ToolCommands::docker, ToolCommands::dockerServerVersion(), stop);
            if (!status.succeeded())
                throw CommandFailure(command, "Docker is not running.");
        }
        const auto [tool, arguments] = commandLineOf(command, finding);
        const ProcessResult result = runner_.run(tool, arguments, stop);
        if (!result.succeeded())
            throw CommandFailure(command, result.output);
        // Recorded after the result is known to be good. simctlDelete is entered too, but
        // runsOncePerClean keeps it from being looked up.
        alreadyRun.push_back(command);
        const std::string lines = lastLines(result.output, 2);
        return lines.empty() ? "done" : lines;
    } catch (const ToolRunnerError& error) {
        // Direct deletion needs both a tool that is not installed and a finding that allows it.
        // After a timeout, say, the tool may have done part of its work, so the error goes on to
        // clean. This way does not mark the command as run.
        if (error.kind() != ToolRunnerError::Kind::toolNotFound || !finding.action.fallbackDelete)
            throw;
        platform::removeTree(removalTarget(safety_, path));
        return "deleted directly (" + error.description() + ")";
    }
}

// What `git worktree remove` does, read and done in-process: a repository's configuration
// can name programs (filters, hooks, an ssh command) that git itself would start.
std::string Cleaner::removeWorktree(const std::string& path) {
    const ToolCommand command = ToolCommand::gitWorktreeRemove;
    platform::GitRepositories repositories;
    // The answers below are either a GitFailure or a value, and the failure is tested first, since
    // std::get throws on the wrong alternative. A question that cannot be answered stops the
    // removal.
    const auto opened = repositories.open(path);
    if (const auto* failed = std::get_if<platform::GitFailure>(&opened))
        throw CommandFailure(command, failed->reason);
    platform::GitRepository& repository =
        *std::get<std::shared_ptr<platform::GitRepository>>(opened);
    const auto block = repository.worktreeRemovalBlock();
    if (const auto* failed = std::get_if<platform::GitFailure>(&block))
        throw CommandFailure(command, failed->reason);
    // An empty optional means that nothing blocks the removal; a text is the reason it may not go.
    if (const auto& reason = std::get<std::optional<std::string>>(block))
        throw CommandFailure(command, *reason);
    const auto changes = repository.changeCount();
    if (const auto* failed = std::get_if<platform::GitFailure>(&changes))
        throw CommandFailure(command, failed->reason);
    // failureMessage recognises this case by "modified" and "untracked", so the wording here
    // decides which advice the user sees.
    if (std::get<std::int64_t>(changes) > 0)
        throw CommandFailure(command, "it has modified or untracked files");
    platform::removeTree(removalTarget(safety_, path));
    // The folder is gone by now, so a failure to clear the repository's entry is told in a success
    // message. Throwing would report the removed worktree as failed.
    if (const auto failed = repository.pruneRemovedWorktree())
        return "removed; the repository still lists it (" + failed->reason +
               "): `git worktree prune` in the main repository clears that";
    return "removed";
}

std::string failureMessage(const Finding& finding, const std::exception& error) {
    // The text is lowered once, so the words searched for below must be in small letters. These
    // tests come before those by type, because a CommandFailure differs from another just by its
    // text.
    const std::string text = lowercased(error.what());
    if (isCommand(finding, ToolCommand::gitWorktreeRemove) &&
        containsAny(text, {"modified", "untracked", "--force"}))
        return "Has uncommitted changes since the scan. Commit or stash, then try again.";
    if (isCommand(finding, ToolCommand::gitWorktreeRemove) &&
        text.find("locked") != std::string::npos)
        return "It is locked against removal. Run `git worktree unlock` on it if it may go, then "
               "clean again.";
    if (isCommand(finding, ToolCommand::dockerPrune) &&
        containsAny(text, {"not running", "cannot connect", "daemon"}))
        return "Docker isn\u2019t running, so it can\u2019t prune. Start it (open Docker Desktop, "
               "or `sudo systemctl start docker` for the service) and clean again.";
    if (const auto* refusal = dynamic_cast<const SafetyError*>(&error)) {
        // These two kinds get sentences of their own; the others use the guard's description.
        if (refusal->kind() == SafetyError::Kind::isSymlink)
            return "It\u2019s a link to somewhere else, so it was left alone.";
        if (refusal->kind() == SafetyError::Kind::missing)
            return "Already gone since the scan. Nothing to do.";
        return capitalized(refusal->description());
    }
    if (const auto* runner = dynamic_cast<const ToolRunnerError*>(&error)) {
        // A tool stopped at its time limit may have changed something, so this sentence must not
        // claim that nothing was.
        if (runner->kind() == ToolRunnerError::Kind::timedOut)
            return "`" + runner->name() + "` was still running after " +
                   timeLimitInWords(runner->seconds()) +
                   ", so it was stopped. Part of it may have been cleaned; try again later or "
                   "run it yourself in Terminal.";
        return capitalized(runner->description()) + ". Nothing was changed.";
    }
    // The codes are compared with std::errc, which covers both EACCES and EPERM on Linux. Other
    // system errors fall through to their own text.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        if (system->code() == std::errc::permission_denied ||
            system->code() == std::errc::operation_not_permitted) {
            // After a partial removal, the sentence of the removal says what is left.
            const auto* removal = dynamic_cast<const platform::RemovalError*>(&error);
            if (removal && removal->counts().removed > 0)
                return removal->what();
            return "Linux didn\u2019t allow removing it (permission denied). Nothing was changed.";
        }
    return error.what();
}

std::optional<CleanupFix> failureFix(const Finding& finding) {
    // The fix depends on the finding alone, not on the error. Docker is tested before the path, or
    // a prune with an absolute path would offer its folder instead of the application.
    if (isCommand(finding, ToolCommand::gitWorktreeRemove))
        return CleanupFix::revealInFinder(finding.path);
    if (isCommand(finding, ToolCommand::dockerPrune))
        return CleanupFix::openApplication("com.docker.docker", "Docker");
    if (finding.path.starts_with("/"))
        return CleanupFix::revealInFinder(finding.path);
    // Without an absolute path there is nothing to show, so no fix is offered.
    return std::nullopt;
}

} // namespace sorvane
