#include "Cli.h"

#include "clean/CleanOptions.h"
#include "model/SorvaneVersion.h"
#include "platform/Interrupts.h"
#include "platform/Terminal.h"
#include "platform/Volumes.h"

#include <cerrno>
#include <iostream>
#include <string_view>
#include <system_error>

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

// Why standard output failed, for outputFailure: an errno value, -1 when unknown, 0 while
// it has not failed.
int outputError = 0;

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

bool outputWritten() {
    errno = 0;
    std::cout.flush();
    if (std::cout)
        return true;
    // The write that failed may have been an earlier one, whose errno is gone: a pipe
    // still tells that its reader has left.
    if (outputError == 0)
        outputError = platform::readerHasGone(1) ? EPIPE : errno != 0 ? errno : -1;
    return false;
}

std::string outputFailure() {
    if (outputError == EPIPE)
        return "Standard output was closed";
    if (outputError > 0)
        return "Standard output could not be written (" +
               std::generic_category().message(outputError) + ")";
    return "Standard output could not be written";
}

std::string absolutePathArgument(const std::string& what, const std::string& path) {
    const std::optional<std::string> absolute = platform::absolutePath(path);
    if (!absolute)
        throw ArgumentError(what + " is relative, but the current folder cannot be found (it "
                                   "may have been deleted); give an absolute path.");
    return *absolute;
}

namespace {

int dispatch(const Arguments& all) {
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

} // namespace

int run(int argc, char** argv) {
    std::ios::sync_with_stdio(true);
    platform::raiseOpenFileLimit();
    // `sorvane … | head`: a reader that leaves early makes writes fail, which the commands
    // notice, instead of a signal that would end the process wherever it is, even half
    // way through removing an item.
    platform::ignoreBrokenPipes();
    const int status = dispatch(Arguments(argv + 1, argv + argc));
    // An interrupted command has said what it stopped, the output's loss included.
    if (!outputWritten() && status != exitInterrupted) {
        std::cerr << outputFailure() << " before everything was written.\n";
        return status == exitOK ? exitFailure : status;
    }
    return status;
}

} // namespace sorvane::cli
