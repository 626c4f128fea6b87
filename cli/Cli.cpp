#include "Cli.h"

#include "clean/CleanOptions.h"
#include "model/SorvaneVersion.h"
#include "platform/Terminal.h"
#include "platform/Volumes.h"

#include <iostream>
#include <string_view>

namespace sorvane::cli {

namespace {

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    int (*run)(const Arguments&);
};

constexpr Command commands[] = {
    {"scan", "scan [--min-size MB] [--root DIR]... [--json]",
     "Scan for space developer tools take, and save the report.", scanCommand},
    {"list", "list [--json]", "Show the findings of the last saved scan, numbered.", listCommand},
    {"clean",
     "clean [N...] [--category ID]... [--risk R] [--older-than DAYS] [--yes] [--allow-stale] "
     "[--json]",
     "Remove chosen findings of the saved scan, safely.", cleanCommand},
    {"size", "size [--json] PATHS", "Measure paths: size on disk and what removing each frees.",
     sizeCommand},
};

void printHelp() {
    std::cout << "sorvane " << SorvaneVersion::current
              << ": find the disk space developer tools take, and reclaim it safely.\n\n"
                 "Usage: sorvane COMMAND [OPTIONS]\n\nCommands:\n";
    for (const Command& c : commands)
        std::cout << "  sorvane " << c.usage << "\n      " << c.summary << "\n";
    std::cout << "\nEach command takes --help. Other options:\n"
                 "  sorvane --help       Show this help.\n"
                 "  sorvane --version    Show the version.\n";
}

std::string knownCommands() {
    std::string list;
    for (const Command& c : commands) {
        if (!list.empty())
            list += ", ";
        list += c.name;
    }
    return list;
}

} // namespace

int usageError(const std::string& command, const std::string& message) {
    std::cerr << "sorvane " << command << ": " << message << "\n";
    return exitUsage;
}

std::string absolutePathArgument(const std::string& what, const std::string& path) {
    const std::optional<std::string> absolute = platform::absolutePath(path);
    if (!absolute)
        throw ArgumentError(what + " is relative, but the current folder cannot be found (it "
                                   "may have been deleted); give an absolute path.");
    return *absolute;
}

int run(int argc, char** argv) {
    std::ios::sync_with_stdio(true);
    platform::raiseOpenFileLimit();
    Arguments all(argv + 1, argv + argc);
    if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        printHelp();
        return exitOK;
    }
    if (all[0] == "--version") {
        std::cout << "sorvane " << SorvaneVersion::current << "\n";
        return exitOK;
    }
    for (const Command& c : commands)
        if (c.name == all[0])
            return c.run(Arguments(all.begin() + 1, all.end()));
    std::cerr << "sorvane: unknown command \u201C" << all[0]
              << "\u201D. Known commands: " << knownCommands() << ".\n";
    return exitUsage;
}

} // namespace sorvane::cli
