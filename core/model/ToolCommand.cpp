/*
 * Maps each tool command to its stable name and to its display text, and finds a command again
 * from its name. The reverse lookup compares against the forward names, so each spelling is kept
 * in one place.
 */
#include "model/ToolCommand.h"

namespace sorvane {

std::string_view rawValue(ToolCommand command) {
    // There is no default label, so compilers that check enum switches can point out an enumerator
    // without a case.
    switch (command) {
    case ToolCommand::dockerPrune:
        return "dockerPrune";
    case ToolCommand::brewCleanup:
        return "brewCleanup";
    case ToolCommand::npmCacheClean:
        return "npmCacheClean";
    case ToolCommand::pnpmStorePrune:
        return "pnpmStorePrune";
    case ToolCommand::yarnCacheClean:
        return "yarnCacheClean";
    case ToolCommand::bunCacheClean:
        return "bunCacheClean";
    case ToolCommand::simctlDelete:
        return "simctlDelete";
    case ToolCommand::thinLocalSnapshots:
        return "thinLocalSnapshots";
    case ToolCommand::gitWorktreeRemove:
        return "gitWorktreeRemove";
    case ToolCommand::goCleanModcache:
        return "goCleanModcache";
    }
    // Reached only by a value that matches no enumerator, such as a cast integer.
    return "";
}

std::optional<ToolCommand> toolCommandFromRaw(std::string_view raw) {
    // Only commands listed in allToolCommands can be found. The match is exact, including case,
    // and an empty string matches none.
    for (ToolCommand command : allToolCommands)
        if (rawValue(command) == raw)
            return command;
    return std::nullopt;
}

std::string_view commandLine(ToolCommand command) {
    switch (command) {
    case ToolCommand::dockerPrune:
        return "docker system prune";
    case ToolCommand::brewCleanup:
        return "brew cleanup";
    case ToolCommand::npmCacheClean:
        return "npm cache clean";
    case ToolCommand::pnpmStorePrune:
        return "pnpm store prune";
    case ToolCommand::yarnCacheClean:
        return "yarn cache clean";
    case ToolCommand::bunCacheClean:
        return "bun pm cache rm";
    case ToolCommand::simctlDelete:
        return "xcrun simctl delete";
    case ToolCommand::thinLocalSnapshots:
        return "tmutil thinlocalsnapshots";
    case ToolCommand::gitWorktreeRemove:
        return "git worktree remove";
    case ToolCommand::goCleanModcache:
        return "go clean -modcache";
    }
    return "";
}

} // namespace sorvane
