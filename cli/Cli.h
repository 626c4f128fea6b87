#pragma once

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

// The commands; each gets the arguments after its name.
int scanCommand(const Arguments& arguments);
int listCommand(const Arguments& arguments);
int cleanCommand(const Arguments& arguments);
int sizeCommand(const Arguments& arguments);

// What the shell completions offer, one "value<TAB>description" line each:
// `categories` gives every category id, `items` the numbers of the saved scan's findings
// that `clean` can act on. Prints nothing and fails quietly when there is nothing to offer.
int completeCommand(const Arguments& arguments);

// Prints "sorvane COMMAND: MESSAGE" on standard error and gives the usage status.
int usageError(const std::string& command, const std::string& message);

} // namespace sorvane::cli
