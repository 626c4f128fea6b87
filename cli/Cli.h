#pragma once

#include "CommandLine.h"

#include <string>
#include <vector>

namespace sorvane::cli {

// Exit statuses of the command; `sorvane --help`, the manual page and the README list them.
inline constexpr int exitOK = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitInterrupted = 130;

using Arguments = std::vector<std::string>;

int run(int argc, char** argv);

// The commands, declared in Commands.cpp; each gets the arguments after its name, checked
// against its declaration, and is not run for --help.
int scanCommand(const ParsedArguments& arguments);
int listCommand(const ParsedArguments& arguments);
int cleanCommand(const ParsedArguments& arguments);
int sizeCommand(const ParsedArguments& arguments);
int historyCommand(const ParsedArguments& arguments);
int restoreCommand(const ParsedArguments& arguments);
int excludeCommand(const ParsedArguments& arguments);
// The full-screen terminal browser (cli/browse).
int browseCommand(const ParsedArguments& arguments);

// What the shell completions offer, one "value<TAB>description" line each:
// `categories` gives every category id, `items` the numbers of the saved scan's findings
// that `clean` can act on, `restorable` the IDs of what `restore` can put back,
// `exclusions` the entries `exclude remove` takes; and what printDeclarations gives about
// the commands themselves. Prints nothing and fails quietly when there is nothing to offer.
int completeCommand(const Arguments& arguments);

// Prints "sorvane COMMAND: MESSAGE" on standard error and gives the usage status.
int usageError(const std::string& command, const std::string& message);

// Flushes standard output. False once a write to it has failed (its reader went away, or
// the file it goes to cannot grow): whatever comes after is lost.
bool outputWritten();
// Why standard output failed, as the start of a sentence: "Standard output was closed".
std::string outputFailure();

// A path argument: absolute, or relative to a current folder that exists. Throws
// ArgumentError (`what` names the argument in the message) otherwise.
std::string absolutePathArgument(const std::string& what, const std::string& path);

// An exclusions entry argument as the list writes it: a relative path made absolute, the
// home folder written "~". Throws ArgumentError, saying why, when it is no entry.
std::string exclusionArgument(const std::string& given, const std::string& home);

} // namespace sorvane::cli
