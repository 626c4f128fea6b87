#include "Cli.h"
#include "ReportTable.h"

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

void printHelp() {
    std::cout << generalHelp();
}

// Why standard output failed, for outputFailure: an errno value, -1 when unknown, 0 while
// it has not failed.
int outputError = 0;

std::string knownCommands() {
    std::string list;
    for (const Command& c : commands()) {
        list += c.name;
        list += ", ";
    }
    return list + "help";
}

int unknownCommand(const std::string& name) {
    std::cerr << "sorvane: unknown command \u201C" << printable(name)
              << "\u201D. Known commands: " << knownCommands() << ".\n";
    return exitUsage;
}

// `sorvane help [COMMAND]`: the same text as `sorvane --help` or `sorvane COMMAND --help`.
int helpCommand(const Arguments& arguments) {
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        printHelp();
        return exitOK;
    }
    if (arguments.size() > 1)
        return usageError("help", "give one command at most.");
    if (arguments[0] == "help") {
        printHelp();
        return exitOK;
    }
    const Command* command = findCommand(arguments[0]);
    if (!command)
        return unknownCommand(arguments[0]);
    std::cout << helpOf(*command);
    return exitOK;
}

// A command, run with its arguments once they are checked against its declaration.
int runCommand(const Command& command, const Arguments& arguments) {
    ParsedArguments parsed;
    try {
        parsed = parseArguments(command, arguments);
    } catch (const ArgumentError& error) {
        return usageError(std::string(command.name), error.message());
    }
    if (parsed.helpRequested) {
        std::cout << helpOf(command);
        return exitOK;
    }
    return command.run(parsed);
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
    // Alone on a terminal it browses; alone otherwise (a pipe, a script) it helps.
    if (all.empty() && platform::isTerminal(0) && platform::isTerminal(1))
        return runCommand(*findCommand("browse"), {});
    if (all.empty() || all[0] == "--help" || all[0] == "-h") {
        printHelp();
        return exitOK;
    }
    if (all[0] == "--version" || all[0] == "-V") {
        std::cout << "sorvane " << SorvaneVersion::current << "\n";
        return exitOK;
    }
    const Arguments rest(all.begin() + 1, all.end());
    if (all[0] == "help")
        return helpCommand(rest);
    // For the shell completions; not a command people type, so not in the help.
    if (all[0] == "__complete")
        return completeCommand(rest);
    if (const Command* command = findCommand(all[0]))
        return runCommand(*command, rest);
    return unknownCommand(all[0]);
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
