/*
 * Builds one cleanable item and answers questions about it from its stored fields. The yes/no
 * facts and the kind label are looked up in the text-keyed metadata, so an absent key reads as
 * false or as no label.
 */
#include "model/Finding.h"

namespace sorvane {

Finding::Finding(std::string categoryID, FindingKind kind, std::string title, std::string path,
                 std::int64_t allocatedBytes, std::int64_t exclusiveBytes,
                 std::optional<Date> lastActivity, Risk risk, CleanupAction action,
                 std::vector<std::string> notes, std::map<std::string, std::string> metadata)
    : categoryID(std::move(categoryID))
    , kind(kind)
    , title(std::move(title))
    , path(std::move(path))
    , allocatedBytes(allocatedBytes)
    , exclusiveBytes(exclusiveBytes)
    , lastActivity(lastActivity)
    , risk(risk)
    , action(std::move(action))
    , notes(std::move(notes))
    , metadata(std::move(metadata)) {}

std::optional<std::string> Finding::kindLabel() const {
    auto it = metadata.find(MetadataKey::kind);
    if (it == metadata.end())
        return std::nullopt;
    return it->second;
}

bool Finding::metadataIs(const char* key, const char* value) const {
    auto it = metadata.find(key);
    return it != metadata.end() && it->second == value;
}

bool Finding::freesNotablyLess() const {
    // Nine tenths in whole numbers, without overflowing near the largest sizes.
    const std::int64_t nineTenths = allocatedBytes / 10 * 9 + allocatedBytes % 10 * 9 / 10;
    // With 95 allocated bytes the threshold is 95 / 10 * 9 + 5 * 9 / 10 = 81 + 4 = 85, so 84
    // exclusive bytes count as notably less and 85 do not.
    return !isUnreadable() && exclusiveBytes < nineTenths;
}

bool Finding::waitsForPrograms() const {
    return action.isActionable() && !(action.kind == CleanupAction::Case::command &&
                                      action.tool == ToolCommand::dockerPrune);
}

} // namespace sorvane
