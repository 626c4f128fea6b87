#pragma once

#include "model/ToolCommand.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// How a finding is removed. The payload fields are meaningful only for their case:
// `tool` and `fallbackDelete` for `command`, `reason` for `reportOnly`.
struct CleanupAction {
    // `delete` is a C++ keyword, so that case is spelled `delete_` here; its raw
    // case name (in the report file) is still "delete".
    enum class Case { command, reportOnly, delete_, deleteContents, moveToTrash };

    Case kind = Case::moveToTrash;
    ToolCommand tool = ToolCommand::dockerPrune;
    bool fallbackDelete = false;
    std::string reason;

    static CleanupAction command(ToolCommand tool, bool fallbackDelete);
    static CleanupAction reportOnly(std::string reason);
    static CleanupAction delete_();
    static CleanupAction deleteContents();
    static CleanupAction moveToTrash();

    // "npm cache clean", "report only: …", "delete permanently", "empty folder", "move to Trash".
    std::string summary() const;
    bool isActionable() const { return kind != Case::reportOnly; }

    friend bool operator==(const CleanupAction& a, const CleanupAction& b);
};

// The case name as written in the report file ("command", "reportOnly", "delete", …).
std::string_view caseName(CleanupAction::Case kind);
std::optional<CleanupAction::Case> cleanupCaseFromName(std::string_view name);

} // namespace sorvane
