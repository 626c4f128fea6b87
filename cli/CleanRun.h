#pragma once

#include "clean/CleanHistory.h"
#include "clean/CleanLock.h"
#include "clean/Cleaner.h"
#include "model/Finding.h"
#include "tools/ToolRunner.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace sorvane::cli {

// What every clean the command line starts goes through, `clean` and `browse` alike: a
// home the guard accepts, the exclusions as the list is now (a list that cannot be read
// stops it), the clean lock held until the object goes, and the cleaner's plan and clean,
// each outcome recorded in the history as it ends.
class CleanRun {
public:
    // A run ready to plan and clean, or the sentence that says why none can start and that
    // nothing was changed.
    static std::variant<std::unique_ptr<CleanRun>, std::string> start(const std::string& home);

    CleanRun(const CleanRun&) = delete;
    CleanRun& operator=(const CleanRun&) = delete;

    // The guard's refusal of each finding, or nothing where it would pass.
    std::vector<std::pair<Finding, std::optional<std::string>>>
    plan(const std::vector<Finding>& findings) const {
        return cleaner_.plan(findings);
    }

    // Cleans the findings (in cleaning order: see Cleaner::cleaningOrder), recording each
    // outcome in the history before `onOutcome` sees it. The callbacks run on the calling
    // thread.
    std::vector<CleanupOutcome> clean(const std::vector<Finding>& findings,
                                      const std::function<void(const Finding&)>& onStart,
                                      const std::function<void(const CleanupOutcome&)>& onOutcome,
                                      std::stop_token stop);

    // Why the history misses some of the last clean's items, once it has ended.
    std::optional<std::string> historyFailure() const { return historyFailure_; }

private:
    CleanRun(const std::string& home, CleanLock lock, Exclusions exclusions);

    CleanLock lock_;
    ToolRunner runner_; // the search path the command was started with
    Cleaner cleaner_;
    std::optional<std::string> historyFailure_;
};

// What the user can do about a failed item, in words: "look at PATH", "see it with: ps -p
// 4242", "open Docker and try again".
std::string fixHint(const CleanupFix& fix);

} // namespace sorvane::cli
