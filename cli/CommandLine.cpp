/*
 * Checks the arguments of a command against its declaration, and writes the usage, help and
 * completion texts from those same declarations, so that an option declared once is both accepted
 * and described. parseArguments walks the words in order and lets checkValue test each value
 * before it is stored; the accessors of ParsedArguments later convert the stored text again. Help
 * texts are built from usageLines, entry and examplesHelp, which all wrap their lines through
 * wrapped(). Bad input is reported by throwing ArgumentError, while the lookups return null and
 * printDeclarations returns false.
 */
#include "CommandLine.h"

#include "ReportTable.h"

#include "model/Risk.h"
#include "model/SorvaneVersion.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>

namespace sorvane::cli {

namespace {

// In display columns. A single word wider than the room left on a fresh line still overruns it, as
// words are not split.
constexpr std::size_t helpWidth = 80;

// “text”, made printable: how every message quotes what was typed.
std::string quoted(const std::string& text) {
    return "\u201C" + printable(text) + "\u201D";
}

// The test for empty matters: all_of is true for no characters, and the callers rely on a lone "+"
// or a missing side of a decimal point being refused.
bool digitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits after at most a plus sign, as people write a count or a size: never negative
// (not even "-0"), no spaces, no other base, no exponent.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // std::from_chars takes no plus sign, so one is removed first. A second sign, as in "++5" or
    // "+-5", then fails the digit test.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (!digitsOnly(text))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too large: 9223372036854775808 is one more than 64 signed bits
    // hold and gives nothing, which checkValue reports as out of range.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A plain decimal number ("30", "+7", "1.5"): digits with at most one point between
// digits, and nothing else, so that "0x10", "1e5", "-0" or " 7" are not read as some number.
std::optional<double> plainDecimal(std::string text) {
    if (text.starts_with('+'))
        text.erase(0, 1);
    const std::size_t point = text.find('.');
    const std::string_view view = text;
    // Split at the first point, so in "1.2.3" the right side is "2.3" and fails. Both sides need a
    // digit: "5." and ".5" are refused.
    const bool plain = point == std::string::npos ? digitsOnly(view)
                                                  : digitsOnly(view.substr(0, point)) &&
                                                        digitsOnly(view.substr(point + 1));
    if (!plain)
        return std::nullopt;
    // A number too large for a double comes back as infinity, which checkValue then finds above
    // the option's limit.
    return std::strtod(text.c_str(), nullptr);
}

// Words that must be an option, never the value of the option before them.
bool looksLikeOption(const std::string& word) {
    // A word with a single dash, such as "-5", may still be a value and is left for checkValue to
    // judge. "--" itself counts as an option here.
    return word.starts_with("--") || word == "-h";
}

// --help is added by hand because parseArguments handles it itself and it need not be declared; a
// command without options gives just "--help".
std::string optionList(const std::vector<const Option*>& options) {
    std::string list;
    for (const Option* option : options)
        list += std::string(option->name) + ", ";
    return list + "--help";
}

// Checks one value of `option`; throws ArgumentError saying what it needs.
void checkValue(const Option& option, const std::string& value) {
    const std::string name(option.name);
    const std::string noun(option.noun);
    switch (option.kind) {
    // These pass unchecked. Whether a category exists depends on the saved scan, so `clean` finds
    // that out later, in choose().
    case ValueKind::none:
    case ValueKind::text:
    case ValueKind::category:
        return;
    case ValueKind::folder:
    case ValueKind::path:
        // An empty value would mean the current folder, which nobody asked for.
        if (value.empty())
            throw ArgumentError(name + " needs " + noun + "; an empty value names none.");
        return;
    case ValueKind::risk:
        if (!riskFromLabel(value))
            throw ArgumentError("unknown risk " + quoted(value) +
                                ". Use one of: safe, review, careful.");
        return;
    case ValueKind::count:
    case ValueKind::decimal: {
        // Written as the kind is written: digits (with a point, for a decimal), at most a
        // plus sign before them.
        std::string_view digits = value;
        // Only the test of a count needs this: plainDecimal gets the whole value and drops the
        // sign itself.
        if (digits.starts_with('+'))
            digits.remove_prefix(1);
        const bool written =
            option.kind == ValueKind::count ? digitsOnly(digits) : plainDecimal(value).has_value();
        // The form is judged before the range, so that "abc" and a number too large get different
        // messages. It also makes sure that plainDecimal has a value where it is dereferenced
        // below.
        if (!written)
            throw ArgumentError(name + " needs " + noun + " (0 or more), got " + quoted(value) +
                                ".");
        // A count is compared as a whole number (a double cannot tell 2^53 + 1 from 2^53),
        // and one too long for 64 bits is out of range too.
        const bool inRange = option.kind == ValueKind::count
                                 ? wholeNumber(value) && *wholeNumber(value) <= option.most
                                 : *plainDecimal(value) <= double(option.most);
        if (!inRange)
            throw ArgumentError(name + " needs " + noun + " from 0 to " +
                                std::to_string(option.most) + ", got " + quoted(value) + ".");
        return;
    }
    }
}

// `words` wrapped within helpWidth columns, a space between them: the first line after
// `first`, the others after `indent` spaces.
std::string wrapped(const std::string& first, std::size_t indent,
                    const std::vector<std::string>& words) {
    // `first` must bring its own spacing, since no space is added between it and the first word.
    std::string out = first;
    std::size_t column = displayWidth(first);
    bool lineEmpty = true;
    for (const std::string& word : words) {
        const std::size_t width = displayWidth(word);
        // The 1 is the space before the word: at column 70 a word of 9 still fits, as 70 + 1 + 9
        // is 80, and one of 10 moves to the next line. On a line without words this test is
        // skipped, so a word that is too wide is placed there and leaves no blank line.
        if (!lineEmpty && column + 1 + width > helpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += width;
        lineEmpty = false;
    }
    // The closing newline is always added, so callers join the results without one; with no words
    // the result is `first` and a newline.
    return out + "\n";
}

// The words of `text`, split at its spaces except those inside brackets.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words(1);
    int depth = 0;
    for (char c : text) {
        // Spaces count as breaks only at depth 0, so "[--name VALUE] more" gives two words. The
        // brackets have to balance: after a stray one the depth stays off 0 and the text that
        // follows is no longer split.
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == ' ' && depth == 0)
            words.emplace_back();
        else
            words.back() += c;
    }
    // Two spaces in a row, or one at either end, leave empty words behind, which would show up as
    // extra spaces in the wrapped text.
    std::erase(words, std::string());
    return words;
}

std::string wrapped(const std::string& first, std::size_t indent, std::string_view text) {
    return wrapped(first, indent, wordsOf(text));
}

// "  NAME      help", the help aligned at `column` and wrapped under itself.
std::string entry(const std::string& name, std::size_t column, std::string_view help) {
    std::string first = "  " + name;
    // At least two spaces must separate name and help. With the column at 26, a name of up to 22
    // fits beside its help (2 + 22 + 2); a longer one gets a line of its own and the help starts
    // below it.
    if (displayWidth(first) + 2 > column)
        return first + "\n" + wrapped(std::string(column, ' '), column, help);
    first += std::string(column - displayWidth(first), ' ');
    return wrapped(first, column, help);
}

std::string optionWords(const Option& option) {
    std::string words(option.name);
    if (!option.value.empty())
        words += " " + std::string(option.value);
    return words;
}

// The result goes to wrapped() as a single word, so the space between an option and its value
// never becomes a line break. A repeatable option ends in "...".
std::string synopsisWord(const Option& option) {
    return "[" + optionWords(option) + "]" + (option.repeatable ? "..." : "");
}

// The pointer leads into command.actions, so it is good only as long as the command is; null means
// there is no such action.
const Action* findAction(const Command& command, std::string_view name) {
    for (const Action& action : command.actions)
        if (action.name == name)
            return &action;
    return nullptr;
}

// The options that go with `action`, or all of the command's without one.
std::vector<const Option*> optionsOf(const Command& command, const Action* action) {
    // Pointers into command.options, in the order of declaration, which is the order in which
    // help, error messages and completions list them.
    std::vector<const Option*> options;
    for (const Option& option : command.options)
        if (!action || std::ranges::find(action->options, option.name) != action->options.end())
            options.push_back(&option);
    return options;
}

std::string actionNames(const Command& command) {
    std::string names;
    for (std::size_t i = 0; i < command.actions.size(); ++i) {
        // Three names a, b and c give "a, b or c": the last one is joined with "or", those before
        // it with a comma.
        if (i > 0)
            names += i + 1 == command.actions.size() ? " or " : ", ";
        names += command.actions[i].name;
    }
    return names;
}

// One usage line: `margin` spaces, "sorvane NAME WORDS...", wrapped with its continuation
// under the first word after the name.
std::string usageLine(std::size_t margin, std::string_view name,
                      const std::vector<std::string>& words) {
    // Margin and "sorvane " are ASCII, so for a command name in ASCII the byte length is also the
    // width: margin 7 and "clean" give 7 + 8 + 5 + 1, so further lines start at column 21.
    const std::string lead = std::string(margin, ' ') + "sorvane " + std::string(name) + " ";
    return wrapped(lead, lead.size(), words);
}

// The numbers repeat the exit constants of Cli.h as plain text, so a change to either needs the
// other changed too.
const char* const exitStatusHelp =
    "Exit status:\n"
    "  0    Done; also when a clean was declined or nothing matched.\n"
    "  1    Failed: no saved scan or one that cannot be read, a saved scan older than\n"
    "       7 days, another clean running, an item that was not cleaned or put back,\n"
    "       or output that could not be written.\n"
    "  2    Usage error: an unknown command or option, or a bad value.\n"
    "  130  Stopped by Ctrl-C (SIGINT), SIGTERM or SIGHUP, or a clean whose output\n"
    "       nobody reads any more; a stopped scan saves nothing.\n";

std::string examplesHelp(const std::vector<Example>& examples) {
    std::string out;
    for (const Example& example : examples)
        out += "  sorvane " + std::string(example.line) + "\n" + wrapped("      ", 6, example.what);
    return out;
}

// These words are part of what printDeclarations prints for the shell completions, so whatever
// reads that output depends on their spelling. Folder and path share one word.
const char* completionWord(ValueKind kind) {
    switch (kind) {
    case ValueKind::none:
        return "flag";
    case ValueKind::text:
        return "text";
    case ValueKind::folder:
    case ValueKind::path:
        return "folders";
    case ValueKind::count:
    case ValueKind::decimal:
        return "number";
    case ValueKind::risk:
        return "risks";
    case ValueKind::category:
        return "categories";
    }
    return "text";
}

// The same for operands. Here paths and folders do differ: "files" and "folders".
const char* completionWord(OperandKind kind) {
    switch (kind) {
    case OperandKind::none:
        return "none";
    case OperandKind::itemNumbers:
        return "items";
    case OperandKind::restoreIDs:
        return "restorable";
    case OperandKind::paths:
        return "files";
    case OperandKind::folders:
        return "folders";
    case OperandKind::exclusions:
        return "exclusions";
    case OperandKind::commands:
        return "commands";
    }
    return "none";
}

} // namespace

// Names must match exactly, with no abbreviations; null means unknown. The pointer leads into the
// list that commands() gives, which has to outlive its use.
const Command* findCommand(std::string_view name) {
    for (const Command& command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

// An option that was not given yields a shared empty list, static so that the returned reference
// stays valid. A flag that was given yields an empty list as well, so the result cannot tell
// whether a flag is there.
const std::vector<std::string>& ParsedArguments::values(std::string_view option) const {
    static const std::vector<std::string> none;
    const auto found = values_.find(option);
    return found == values_.end() ? none : found->second;
}

std::optional<std::string> ParsedArguments::value(std::string_view option) const {
    const std::vector<std::string>& all = values(option);
    if (all.empty())
        return std::nullopt;
    // Of a repeatable option the last value counts; use values() to get them all.
    return all.back();
}

// Nothing comes back for an absent option and also for text that is no whole number. For an option
// declared as a count the second case does not arise, as checkValue has refused such text already.
std::optional<std::int64_t> ParsedArguments::count(std::string_view option) const {
    const std::optional<std::string> text = value(option);
    return text ? wholeNumber(*text) : std::nullopt;
}

std::optional<double> ParsedArguments::decimal(std::string_view option) const {
    const std::optional<std::string> text = value(option);
    return text ? plainDecimal(*text) : std::nullopt;
}

// Throws ArgumentError at the first word that does not fit. When helpRequested is set nothing else
// is filled in, so the caller has to look at it first, as runCommand does.
ParsedArguments parseArguments(const Command& command, const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    const std::string commandName(command.name);
    // Help is asked for anywhere before "--", whatever else is wrong.
    for (const std::string& argument : arguments) {
        // What follows "--" is operands, so a "--help" there is an ordinary word.
        if (argument == "--")
            break;
        // This pass does not know which words are values: "--root --help" asks for help and does
        // not complain about a missing folder.
        if (argument == "--help" || argument == "-h") {
            parsed.helpRequested = true;
            return parsed;
        }
    }
    const Action* action = nullptr;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only the first "--" is dropped; a second one is an operand like any word after it.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // An empty argument and a lone "-" are operands. "-5" is not: it is looked up as an
        // option, and needs a "--" before it to be taken as an operand.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // In a command with actions the first operand names the action, even after "--"; the
            // operands after it are judged by that action's own kind.
            if (!command.actions.empty() && !action) {
                action = findAction(command, argument);
                if (!action)
                    throw ArgumentError("unknown action " + quoted(argument) + "; use " +
                                        actionNames(command) + ".");
                parsed.action = argument;
                continue;
            }
            const OperandKind kind = action ? action->operandKind : command.operandKind;
            if (kind == OperandKind::none)
                throw ArgumentError("unexpected argument " + quoted(argument) + ".");
            parsed.operands.push_back(argument);
            continue;
        }
        // "--name=value" gives a value that may begin with "-".
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : argument.npos;
        // Without an equals sign the position is npos, and substr then takes the whole word. Only
        // words with two dashes are split, so "-x=1" is looked up as it stands.
        const std::string name = argument.substr(0, equals);
        const std::vector<const Option*> known = optionsOf(command, action);
        const auto found =
            std::ranges::find_if(known, [&](const Option* o) { return o->name == name; });
        if (found == known.end()) {
            const std::string where = commandName + (action ? " " + parsed.action : "");
            throw ArgumentError("unknown option " + quoted(name) + ". Known options for " + where +
                                ": " + optionList(known) + ".");
        }
        const Option& option = **found;
        if (option.kind == ValueKind::none) {
            // Even "--yes=" with nothing after the sign is refused for a flag.
            if (equals != argument.npos)
                throw ArgumentError(name + " takes no value.");
            // Looking the name up creates an entry with an empty list, and that entry is what
            // records the flag as given. Doing it twice changes nothing, so a repeated flag is no
            // error.
            parsed.values_[name];
            continue;
        }
        if (parsed.has(name) && !option.repeatable)
            throw ArgumentError(name + " given more than once.");
        std::string value;
        if (equals != argument.npos) {
            // "--name=" gives an empty value, which checkValue refuses for folders, paths and
            // numbers.
            value = argument.substr(equals + 1);
        } else {
            if (i + 1 >= arguments.size())
                throw ArgumentError(name + " needs " + std::string(option.noun) + ".");
            // Moves past the value, so that the loop does not read it again as an operand or
            // option.
            value = arguments[++i];
            // "--root --json" is a missing folder, not one named --json.
            if (looksLikeOption(value)) {
                std::string message = name + " needs " + std::string(option.noun) +
                                      ", got the option " + quoted(value);
                // A folder may really have such a name, so the message shows how to write it: for
                // "--json" it suggests ./--json.
                if (option.kind == ValueKind::folder || option.kind == ValueKind::path)
                    message += std::string(" (a ") +
                               (option.kind == ValueKind::folder ? "folder" : "path") +
                               " of that name is ./" + printable(value) + ")";
                throw ArgumentError(message + ".");
            }
        }
        // Tested before it is stored, so parsed values have all passed the check of their kind.
        checkValue(option, value);
        parsed.values_[name].push_back(value);
    }
    if (!command.actions.empty() && !action)
        throw ArgumentError("name what to do: " + actionNames(command) + ".");
    return parsed;
}

namespace {

// The usage lines of `command`, each after `margin` spaces.
std::string usageLines(const Command& command, std::size_t margin) {
    if (command.actions.empty()) {
        std::vector<std::string> words;
        // Operands that begin with a bracket, the optional ones, come before the options in the
        // usage line; required ones come last.
        if (!command.operands.empty() && command.operands.starts_with('['))
            words.emplace_back(command.operands);
        for (const Option& option : command.options)
            words.push_back(synopsisWord(option));
        if (!command.operands.empty() && !command.operands.starts_with('['))
            words.emplace_back(command.operands);
        return usageLine(margin, command.name, words);
    }
    std::string out;
    for (const Action& action : command.actions) {
        // With actions there is one usage line for each, listing only the options that go with it.
        std::vector<std::string> words{std::string(action.name)};
        for (const Option* option : optionsOf(command, &action))
            words.push_back(synopsisWord(*option));
        if (!action.operands.empty())
            words.emplace_back(action.operands);
        out += usageLine(margin, command.name, words);
    }
    return out;
}

} // namespace

std::string usageOf(const Command& command) {
    return usageLines(command, 0);
}

// Each usage line is made with a margin of 7, the length of "Usage: ". Cutting those 7 spaces from
// the first line and putting the word there keeps the other lines aligned with it.
std::string helpOf(const Command& command) {
    // "Usage: " before the first line, in the margin of the others.
    std::string out = "Usage: " + usageLines(command, 7).substr(7);
    out += "\n" + std::string(command.description);
    std::vector<std::pair<std::string, std::string_view>> entries;
    if (!command.operandHelp.empty()) {
        std::string operands(command.operands);
        // The brackets of the synopsis are removed for the list of entries: "[NAME...]" appears
        // there as "NAME...".
        std::erase(operands, '[');
        std::erase(operands, ']');
        entries.emplace_back(operands, command.operandHelp);
    }
    for (const Action& action : command.actions)
        entries.emplace_back(std::string(action.name) + (action.operands.empty()
                                                             ? ""
                                                             : " " + std::string(action.operands)),
                             action.help);
    for (const Option& option : command.options)
        entries.emplace_back(optionWords(option), option.help);
    entries.emplace_back("-h, --help", "show this help");
    // The widest name sets the column, plus 2 for the indent and 2 for the gap: a widest name of
    // 10 gives 14. The cap of 26 keeps one long name from squeezing all the help texts; entry()
    // puts such a name on its own line.
    std::size_t column = 0;
    for (const auto& [name, help] : entries)
        column = std::max(column, displayWidth(name) + 4);
    column = std::min<std::size_t>(column, 26);
    // Options and the added --help make options.size() + 1 entries. More than that means there are
    // operands or actions too, and the heading names them.
    out +=
        entries.size() > command.options.size() + 1 ? "\nArguments and options:\n" : "\nOptions:\n";
    for (const auto& [name, help] : entries)
        out += entry(name, column, help);
    if (!command.examples.empty())
        out += "\nExamples:\n" + examplesHelp(command.examples);
    return out;
}

std::string generalHelp() {
    std::string out = "sorvane " + std::string(SorvaneVersion::current) +
                      ": find the disk space developer tools take, and reclaim it safely.\n\n"
                      "Usage: sorvane COMMAND [OPTIONS]\n\n"
                      "On a terminal, `sorvane` alone opens `sorvane browse`.\n\nCommands:\n";
    for (const Command& command : commands())
        out += usageLines(command, 2) + wrapped("      ", 6, command.summary);
    out += "  sorvane help [COMMAND]\n      Show this help, or the help of COMMAND.\n"
           "\nEach command takes --help. Other options:\n"
           "  sorvane -h, --help       Show this help.\n"
           "  sorvane -V, --version    Show the version.\n"
           "\nExamples:\n";
    // The first example of each command that has some, so the order of examples in a declaration
    // decides what the general help shows.
    std::vector<Example> examples;
    for (const Command& command : commands())
        if (!command.examples.empty())
            examples.push_back(command.examples.front());
    out += examplesHelp(examples);
    return out + "\n" + exitStatusHelp;
}

// Prints one kind of list for the shell completions, with tabs between the fields. False means
// that the request was not understood and that nothing was printed, since every test comes before
// the output it guards.
bool printDeclarations(const std::vector<std::string>& what) {
    if (what.empty())
        return false;
    const std::string& kind = what[0];
    if (kind == "commands" && what.size() == 1) {
        for (const Command& command : commands())
            std::cout << command.name << "\t" << command.summary << "\n";
        std::cout << "help\tShow the help, or the help of a command.\n";
        return true;
    }
    if (kind == "risks" && what.size() == 1) {
        // The labels are written out here and again in the message of checkValue, so a change to
        // the risks has to reach both.
        std::cout << "safe\tcaches and build output that come back by themselves\n"
                     "review\tworth a look first\n"
                     "careful\tmay hold work or data that takes long to get back\n";
        return true;
    }
    // The remaining kinds need a command in what[1] and may name one of its actions in what[2].
    if (what.size() < 2 || what.size() > 3)
        return false;
    // `help` is no declared command: it takes --help and one command's name.
    if (what[1] == "help") {
        if (what.size() != 2 || (kind != "options" && kind != "operands"))
            return false;
        std::cout << (kind == "options" ? "--help\tflag\tonce\tshow this help\n" : "commands\n");
        return true;
    }
    const Command* command = findCommand(what[1]);
    if (!command)
        return false;
    const Action* action = nullptr;
    if (what.size() == 3) {
        action = findAction(*command, what[2]);
        if (!action)
            return false;
    }
    if (kind == "options") {
        // Four fields a line: name, kind of value, whether it may be repeated, and help. With an
        // action only its own options are listed. --help follows by hand, in the same form.
        for (const Option* option : optionsOf(*command, action))
            std::cout << option->name << "\t" << completionWord(option->kind) << "\t"
                      << (option->repeatable ? "repeatable" : "once") << "\t" << option->help
                      << "\n";
        std::cout << "--help\tflag\tonce\tshow this help\n";
        return true;
    }
    if (kind == "operands") {
        // For a command with actions and none named yet, the answer is "actions": the next word
        // has to be one of them, and the kind "actions" below lists them.
        if (action)
            std::cout << completionWord(action->operandKind) << "\n";
        else
            std::cout << (command->actions.empty() ? completionWord(command->operandKind)
                                                   : "actions")
                      << "\n";
        return true;
    }
    // A command without actions prints nothing here and still gives true, as the question itself
    // was valid.
    if (kind == "actions" && !action) {
        for (const Action& each : command->actions)
            std::cout << each.name << "\t" << each.help << "\n";
        return true;
    }
    return false;
}

} // namespace sorvane::cli
