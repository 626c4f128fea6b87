/*
 * Sorts the outcomes of a clean into lists by how each item ended and, for cleaned items, by
 * whether they went to the Trash. Each call walks the outcomes again and returns copies in clean
 * order, so there is no stored list to keep in step with them.
 */
#include "CleanResult.h"

namespace sorvane {

namespace {

template <class Keep>
std::vector<CleanupOutcome> outcomesWhere(const std::vector<CleanupOutcome>& outcomes, Keep keep) {
    std::vector<CleanupOutcome> list;
    for (const CleanupOutcome& outcome : outcomes)
        if (keep(outcome))
            list.push_back(outcome);
    return list;
}

// The comparison with `trashed` puts each cleaned item in exactly one of two lists: true keeps the
// moveToTrash items, false keeps those with another action.
std::vector<Finding> cleanedFindings(const std::vector<CleanupOutcome>& outcomes, bool trashed) {
    std::vector<Finding> list;
    for (const CleanupOutcome& outcome : outcomes)
        if (outcome.succeeded &&
            (outcome.finding.action.kind == CleanupAction::Case::moveToTrash) == trashed)
            list.push_back(outcome.finding);
    return list;
}

} // namespace

std::vector<CleanupOutcome> CleanResult::cleanedOutcomes() const {
    return outcomesWhere(outcomes, [](const CleanupOutcome& o) { return o.succeeded; });
}

std::vector<CleanupOutcome> CleanResult::skippedOutcomes() const {
    return outcomesWhere(outcomes,
                         [](const CleanupOutcome& o) { return !o.succeeded && !o.partial; });
}

std::vector<CleanupOutcome> CleanResult::partialOutcomes() const {
    return outcomesWhere(outcomes, [](const CleanupOutcome& o) { return o.partial; });
}

std::vector<Finding> CleanResult::trashedFindings() const {
    return cleanedFindings(outcomes, true);
}

std::vector<Finding> CleanResult::deletedFindings() const {
    return cleanedFindings(outcomes, false);
}

} // namespace sorvane
