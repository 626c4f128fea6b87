#pragma once

// The commands of `sorvane` as one table of declarations: each command's options, their
// values, its arguments, its help and its examples. The parser, `--help`, `help COMMAND`,
// the general help, `__complete` (which the shell completions ask) and the tests that hold
// the manual page to it all read this table, so none of them can drift from another.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::cli {

// A bad command line; `message` is the sentence to show.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& message)
        : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// What an option's value is: how the parser checks it and what the shells complete.
enum class ValueKind {
    none,     // a flag: takes no value
    text,     // any word
    folder,   // a folder; completed as folders
    path,     // a path or a pattern; completed as folders
    count,    // a whole decimal number from 0 to `most`, digits only
    decimal,  // a plain decimal number ("1.5") from 0 to `most`
    risk,     // safe, review or careful
    category, // a category id; completed from the catalog
};

struct Option {
    std::string_view name = {};  // "--min-size"
    std::string_view value = {}; // as the help writes the value, "MB"; empty for a flag
    ValueKind kind = ValueKind::none;
    std::string_view help = {}; // one line, starting lower case, no full stop
    bool repeatable = false;
    // What a missing or bad value is called in messages: "a whole number of megabytes".
    std::string_view noun = {};
    std::int64_t most = 0; // count and decimal: the largest value taken
};

// What a command's words other than options are, for the shells to complete.
enum class OperandKind { none, itemNumbers, restoreIDs, paths, folders, exclusions, commands };

// A word that names what a command does, as `exclude add`: the operands it takes and the
// options (by name) that go with it.
struct Action {
    std::string_view name = {};
    std::string_view operands = {}; // as the usage writes them: "PATH|PATTERN..."
    OperandKind operandKind = OperandKind::none;
    std::string_view help = {};
    std::vector<std::string_view> options = {};
};

struct Example {
    std::string_view line = {}; // what to type, without "sorvane "
    std::string_view what = {}; // what it does, one line
};

class ParsedArguments;

// One command. Its usage line is made from the options and `operands`; `description`
// comes after it, lines of at most 80 columns.
struct Command {
    std::string_view name = {};
    std::string_view operands = {}; // as the usage writes them: "[N...]", "PATH..."; "" for none
    OperandKind operandKind = OperandKind::none;
    std::string_view operandHelp = {}; // the operands' line among the options; "" for none
    std::string_view summary = {};     // one line for the general help, a full sentence
    std::string_view description = {};
    std::vector<Option> options = {};
    std::vector<Action> actions = {}; // when not empty, the first operand is one of these
    std::vector<Example> examples = {};
    int (*run)(const ParsedArguments&) = nullptr;
};

// Every command, in the order the help lists them (`help` is not among them).
const std::vector<Command>& commands();
const Command* findCommand(std::string_view name);

// What an ordinary command line gave a command, checked against its declaration.
class ParsedArguments {
public:
    bool helpRequested = false;
    std::string action;                // the action of a command that has them
    std::vector<std::string> operands; // in order, without the action

    bool has(std::string_view option) const { return values_.contains(option); }
    // Every value given to `option`, in order; empty when it was not given.
    const std::vector<std::string>& values(std::string_view option) const;
    std::optional<std::string> value(std::string_view option) const;
    // The value of a count or decimal option, already checked.
    std::optional<std::int64_t> count(std::string_view option) const;
    std::optional<double> decimal(std::string_view option) const;

private:
    friend ParsedArguments parseArguments(const Command&, const std::vector<std::string>&);
    std::map<std::string, std::vector<std::string>, std::less<>> values_;
};

// Checks `arguments` (those after the command's name) against `command`'s declaration:
// every option known to it (or its action), every value there and as its kind needs, no
// option twice that is not repeatable, no operands where it takes none. Throws
// ArgumentError with the sentence to show.
ParsedArguments parseArguments(const Command& command, const std::vector<std::string>& arguments);

// The usage lines, "sorvane scan [--min-size MB] ...", wrapped within 80 columns.
std::string usageOf(const Command& command);
// `sorvane COMMAND --help`.
std::string helpOf(const Command& command);
// `sorvane --help`.
std::string generalHelp();

// What `__complete` gives the shells about the declarations, one line each:
// "commands": NAME<TAB>summary; "options COMMAND [ACTION]": NAME<TAB>VALUE<TAB>REPEAT<TAB>
// help, where VALUE is what the shells complete for it (flag, text, number, folders,
// categories, risks) and REPEAT is once or repeatable; "operands COMMAND [ACTION]": one word (none,
// items, restorable, files, folders, exclusions, commands, actions); "actions COMMAND":
// NAME<TAB>help; "risks": NAME<TAB>description. False when `what` is none of these or names no
// command.
bool printDeclarations(const std::vector<std::string>& what);

} // namespace sorvane::cli
