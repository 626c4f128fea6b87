#pragma once

// The command lines of the outside tools, shared by the scanner, the probes and the
// cleaner so that each tool is always asked the same way. Each function gives the
// arguments that follow the tool's name.

#include <initializer_list>
#include <string>
#include <vector>

namespace sorvane::ToolCommands {

using Arguments = std::vector<std::string>;

inline constexpr char xcrun[] = "xcrun";
inline constexpr char tmutil[] = "tmutil";
inline constexpr char docker[] = "docker";
inline constexpr char brew[] = "brew";
inline constexpr char npm[] = "npm";
inline constexpr char pnpm[] = "pnpm";
inline constexpr char yarn[] = "yarn";
inline constexpr char bun[] = "bun";
inline constexpr char go[] = "go";

// git is never started: the scan reads repositories and a clean removes a linked work tree
// in-process, so no program a repository's configuration names ever runs.

// xcrun: JSON whose "devices" maps runtimes to arrays of {udid, name, availabilityError}.
inline Arguments xcrunListUnavailableDevices() {
    return {"simctl", "list", "devices", "unavailable", "-j"};
}

inline Arguments xcrunSimctlDelete(const std::string& udid) {
    return {"simctl", "delete", udid};
}

// tmutil: one snapshot name per line, names beginning with "com.apple.".
inline Arguments tmutilListLocalSnapshots() {
    return {"listlocalsnapshots", "/"};
}

inline Arguments tmutilThinLocalSnapshots() {
    return {"thinlocalsnapshots", "/", "999999999999", "4"};
}

// docker: the status check fails with a non-zero status when the engine is not running.
inline Arguments dockerServerVersion() {
    return {"info", "--format", "{{.ServerVersion}}"};
}

inline Arguments dockerSystemPrune() {
    return {"system", "prune", "--all", "--volumes", "--force"};
}

inline Arguments brewCleanup() {
    return {"cleanup", "--prune=all"};
}

inline Arguments npmCacheClean() {
    return {"cache", "clean", "--force"};
}

inline Arguments pnpmStorePrune() {
    return {"store", "prune"};
}

inline Arguments yarnCacheClean() {
    return {"cache", "clean", "--all"};
}

inline Arguments bunCacheClean() {
    return {"pm", "cache", "rm"};
}

inline Arguments goCleanModcache() {
    return {"clean", "-modcache"};
}

} // namespace sorvane::ToolCommands
