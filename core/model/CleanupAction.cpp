/*
 * Builds cleanup actions, describes them, compares them and maps their cases to names and back.
 * The factories set the case together with its payload and leave the other fields at their
 * defaults; summary() and equality read only the payload that belongs to the case. Both name
 * lookups search one shared table.
 */
#include "model/CleanupAction.h"

#include <array>

namespace sorvane {

CleanupAction CleanupAction::command(ToolCommand tool, bool fallbackDelete) {
    CleanupAction action;
    action.kind = Case::command;
    action.tool = tool;
    action.fallbackDelete = fallbackDelete;
    return action;
}

CleanupAction CleanupAction::reportOnly(std::string reason) {
    CleanupAction action;
    action.kind = Case::reportOnly;
    action.reason = std::move(reason);
    return action;
}

CleanupAction CleanupAction::delete_() {
    CleanupAction action;
    action.kind = Case::delete_;
    return action;
}

CleanupAction CleanupAction::deleteContents() {
    CleanupAction action;
    action.kind = Case::deleteContents;
    return action;
}

// A default-constructed action already has this case, so an action nobody filled in means the
// Trash rather than permanent deletion.
CleanupAction CleanupAction::moveToTrash() {
    return CleanupAction{};
}

std::string CleanupAction::summary() const {
    switch (kind) {
    case Case::command:
        return std::string(commandLine(tool));
    case Case::reportOnly:
        return "report only: " + reason;
    case Case::delete_:
        return "delete permanently";
    case Case::deleteContents:
        return "empty folder";
    case Case::moveToTrash:
        return "move to Trash";
    }
    return "";
}

// Payload of other cases is ignored: two delete_ actions are equal even if their reasons differ.
bool operator==(const CleanupAction& a, const CleanupAction& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case CleanupAction::Case::command:
        return a.tool == b.tool && a.fallbackDelete == b.fallbackDelete;
    case CleanupAction::Case::reportOnly:
        return a.reason == b.reason;
    default:
        return true;
    }
}

namespace {
// A new case needs a row here and a larger array size; without a row, caseName returns an empty
// string and the name cannot be read back.
constexpr std::array<std::pair<CleanupAction::Case, std::string_view>, 5> caseNames{{
    {CleanupAction::Case::command, "command"},
    {CleanupAction::Case::reportOnly, "reportOnly"},
    {CleanupAction::Case::delete_, "delete"},
    {CleanupAction::Case::deleteContents, "deleteContents"},
    {CleanupAction::Case::moveToTrash, "moveToTrash"},
}};
} // namespace

std::string_view caseName(CleanupAction::Case kind) {
    for (const auto& [c, name] : caseNames)
        if (c == kind)
            return name;
    return "";
}

std::optional<CleanupAction::Case> cleanupCaseFromName(std::string_view name) {
    for (const auto& [c, n] : caseNames)
        if (n == name)
            return c;
    return std::nullopt;
}

} // namespace sorvane
