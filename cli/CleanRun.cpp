/*
 * Prepares a clean that may run, and keeps a history of what it did. CleanRun::start checks the
 * home folder, then the exclusions, then takes the lock, and returns at the first obstacle with a
 * sentence to show; only its success gives an object to plan and clean with.
 */
#include "CleanRun.h"

#include "ReportTable.h"

#include "model/Exclusions.h"
#include "model/ScanStore.h"
#include "model/Text.h"

#include <chrono>

namespace sorvane::cli {

std::string fixHint(const CleanupFix& fix) {
    if (const auto* reveal = std::get_if<CleanupFix::RevealInFinder>(&fix.value))
        return "look at " + reveal->path;
    if (const auto* show = std::get_if<CleanupFix::ShowProcess>(&fix.value))
        return "see it with: ps -p " + std::to_string(show->process.pid);
    return "open " + std::get<CleanupFix::OpenApplication>(fix.value).name + " and try again";
}

// runner_ is handed to cleaner_ here, so it must stay declared before it in the class: members are
// initialised in the order of their declaration.
CleanRun::CleanRun(const std::string& home, CleanLock lock, Exclusions exclusions)
    : lock_(std::move(lock))
    , cleaner_(SafetyGuard(home), runner_, std::move(exclusions)) {}

std::variant<std::unique_ptr<CleanRun>, std::string> CleanRun::start(const std::string& home) {
    const SafetyGuard guard(home);
    if (const auto problem = guard.homeProblem())
        return capitalized(problem->description()) +
               ". Nothing was changed. Set HOME to your own folder.";
    // The list as it is now: what it keeps is refused, whatever the saved scan says; a list
    // that cannot be read may keep anything, so nothing starts.
    Exclusions exclusions = Exclusions::read(Exclusions::defaultFile(home), home);
    if (const auto refused = exclusions.cleanRefusal())
        return printable(*refused);
    // Two cleans at once would both act on the same items and both report them removed.
    std::variant<CleanLock, CleanLock::Held> lock = CleanLock::Held{};
    // The variant starts as Held only because it must exist outside this block; it is either
    // assigned here or the function returns from the catch.
    try {
        lock = CleanLock::tryAcquire(ScanStore::defaultURL().parent_path(), "sorvane");
    } catch (const std::exception& error) {
        return "The clean could not start (" + describeError(error) + ").";
    }
    if (const auto* held = std::get_if<CleanLock::Held>(&lock))
        return CleanLock::refusal(*held) +
               " Wait for it to finish, then try again. Nothing was changed.";
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CleanRun>(
        new CleanRun(home, std::move(std::get<CleanLock>(lock)), std::move(exclusions)));
}

std::vector<CleanupOutcome>
CleanRun::clean(const std::vector<Finding>& findings,
                const std::function<void(const Finding&)>& onStart,
                const std::function<void(const CleanupOutcome&)>& onOutcome, std::stop_token stop) {
    CleanHistory::Recorder history(CleanHistory::fileBeside(ScanStore::defaultURL()), "cli",
                                   std::chrono::system_clock::now());
    auto outcomes = cleaner_.clean(
        findings, onStart,
        [&](const CleanupOutcome& outcome) {
            history.record(outcome);
            if (onOutcome)
                onOutcome(outcome);
        },
        {}, stop);
    // Read once the cleaner is done, and replaced by each clean, so it speaks of the last one
    // alone.
    historyFailure_ = history.failure();
    return outcomes;
}

} // namespace sorvane::cli
