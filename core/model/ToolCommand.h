#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvane {

// A clean-up command owned by an outside tool. Its raw value is the case name.
enum class ToolCommand {
    dockerPrune,
    brewCleanup,
    npmCacheClean,
    pnpmStorePrune,
    yarnCacheClean,
    bunCacheClean,
    simctlDelete,
    thinLocalSnapshots,
    gitWorktreeRemove,
    goCleanModcache,
};

inline constexpr std::array<ToolCommand, 10> allToolCommands{
    ToolCommand::dockerPrune,     ToolCommand::brewCleanup,        ToolCommand::npmCacheClean,
    ToolCommand::pnpmStorePrune,  ToolCommand::yarnCacheClean,     ToolCommand::bunCacheClean,
    ToolCommand::simctlDelete,    ToolCommand::thinLocalSnapshots, ToolCommand::gitWorktreeRemove,
    ToolCommand::goCleanModcache,
};

std::string_view rawValue(ToolCommand command);
std::optional<ToolCommand> toolCommandFromRaw(std::string_view raw);

// The text shown to the user; the arguments actually run belong to the cleaner.
std::string_view commandLine(ToolCommand command);

} // namespace sorvane
