// The command line around the commands: help for each command, the version, the exit
// statuses in the help, and what the shell completions ask for.

#include "Cli.h"
#include "CommandLine.h"
#include "ReportTable.h"

#include "model/ScanStore.h"
#include "scan/Catalog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

// Runs the built sorvane as a child process and checks its exit status, standard output and
// standard error against the command declarations linked into the test. The tests read
// cli::commands() and the category catalog in process, then require the help, the manual page
// source and the shell completions to say the same, so a declaration changed alone fails here.
// Each test gets a fresh fixture with its own temporary home, and state passes to the child
// through files in it and through its environment. A saved scan must therefore be written before
// the command that reads it is run.
class CommandLine : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so nothing saved by one test is seen
    // by the next, while commands run within one test share this folder.
    test::TempDir home;

    // The executable goes in front as the program name, so callers pass only what follows it. Both
    // variables point into the temporary home, which is why a scan saved under data/varnel is the
    // one the child process reads.
    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.path().string()},
                                            {"XDG_DATA_HOME", (home / "data").string()}});
    }

    // The newline ends a line rather than separating two, so "a\n\nb\n" gives "a", "" and "b" with
    // no empty entry at the end, and empty text gives no lines. Blank lines in the middle are
    // kept.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }

    // What a shell's completion of sorvane offers for the last of `words`, one value each,
    // sorted; the built sorvane is first on PATH, as the installed one would be.
    std::set<std::string> offered(const std::string& shell, const std::vector<std::string>& words) {
        const std::string completions = std::string(SORVANE_SOURCE_DIR) + "/packaging/completions";
        const std::string bin = std::filesystem::path(test::sorvaneExecutable()).parent_path();
        // The rest of the caller's PATH is kept after the build folder because env has to find
        // bash or fish on it; the fallback covers a PATH that is not set.
        const char* path = std::getenv("PATH");
        const std::map<std::string, std::string> environment{
            {"HOME", home.path().string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")}};
        std::vector<std::string> command;
        // The script's completion function is called directly, after filling in the variables bash
        // would set. "_" becomes $0 and the completion file $1; after the shift, the arguments are
        // sorvane and the words. For {"scan", "--"} that is three arguments, so COMP_CWORD is 2,
        // the index of "--", the word being completed.
        if (shell == "bash") {
            command = {"/usr/bin/env",
                       "bash",
                       "--norc",
                       "--noprofile",
                       "-c",
                       "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                       "_sorvane; printf '%s\\n' \"${COMPREPLY[@]}\"",
                       "_",
                       completions + "/sorvane.bash",
                       "sorvane"};
            // Each word stays an argument of its own, so an empty last word survives: {""} gives
            // COMP_CWORD 1 and completes a word not yet begun.
            command.insert(command.end(), words.begin(), words.end());
        } else {
            // fish takes the whole command line as one string. A last word of "" leaves "sorvane "
            // with its trailing space, which asks for a new word. The words are joined without
            // quoting, so a word with a space in it would count as two.
            std::string line = "sorvane";
            for (const std::string& word : words)
                line += " " + word;
            command = {"/usr/bin/env",
                       "fish",
                       "--no-config",
                       "-c",
                       "source $argv[1]; complete -C $argv[2]",
                       completions + "/sorvane.fish",
                       line};
        }
        const auto result = test::runProcess(command, environment);
        EXPECT_EQ(result.status, 0) << shell << ": " << result.err;
        // The set drops order and duplicates, which the shells may treat differently. fish puts a
        // description after a tab, which is cut off; without a tab, find gives npos and the whole
        // line is kept. Empty lines are skipped because printf writes one even when COMPREPLY is
        // empty.
        std::set<std::string> values;
        for (const std::string& line : lines(result.out))
            if (!line.empty())
                values.insert(line.substr(0, line.find('\t')));
        return values;
    }
};

// The words of an example as a shell splits them: single quotes dropped, up to a pipe.
std::vector<std::string> exampleWords(std::string_view line) {
    // Splitting happens at blanks before the quotes are dropped, so a quoted value containing a
    // space would come out as two words. The pipe is recognized only as a word of its own: "list
    // --json | jq ." gives "list" and "--json".
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word && word != "|";) {
        std::erase(word, '\'');
        words.push_back(word);
    }
    return words;
}

// Both ways of asking must give the same text byte for byte. The check of the "Usage:" line keeps
// two equally wrong outputs, such as two empty ones, from passing.
TEST_F(CommandLine, HelpNamesACommandToShowItsHelp) {
    for (const char* command : {"scan", "list", "clean", "size"}) {
        const auto own = sorvane({command, "--help"});
        const auto viaHelp = sorvane({"help", command});
        EXPECT_EQ(viaHelp.status, 0) << command;
        EXPECT_TRUE(viaHelp.out.starts_with(std::string("Usage: sorvane ") + command))
            << viaHelp.out;
        EXPECT_EQ(viaHelp.out, own.out) << command;
        EXPECT_TRUE(viaHelp.err.empty()) << viaHelp.err;
    }
    const std::string general = sorvane({"--help"}).out;
    // The first entry spells out its type because none can be deduced from the bare braces after
    // it. Being empty, it also runs sorvane with no arguments at all, which must show the general
    // help with status 0.
    for (const std::vector<std::string>& same :
         {std::vector<std::string>{}, {"-h"}, {"help"}, {"help", "help"}, {"help", "--help"}}) {
        const auto shown = sorvane(same);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.out, general);
    }
}

// Each command's help and the general help come from its declaration: every line within
// 80 columns, arguments spelled one way, every option and example there, every example a
// command line the command takes; the general help names every command and option.
TEST_F(CommandLine, EveryHelpFitsIn80ColumnsAndNamesEveryOptionAndExample) {
    const auto general = sorvane({"--help"});
    ASSERT_EQ(general.status, 0);
    // Every help text is gathered here with the command that printed it, so the layout checks at
    // the end cover them all and can name the one that fails.
    std::vector<std::pair<std::string, std::string>> helps{{"sorvane --help", general.out}};
    for (const cli::Command& command : cli::commands()) {
        const std::string name(command.name);
        const auto own = sorvane({name, "--help"});
        ASSERT_EQ(own.status, 0) << name << ": " << own.err;
        EXPECT_EQ(sorvane({"help", name}).out, own.out) << name;
        helps.emplace_back("sorvane " + name + " --help", own.out);

        EXPECT_NE(general.out.find("\n  sorvane " + name + " "), std::string::npos)
            << "the general help leaves out " << name;
        EXPECT_NE(general.out.find(std::string(command.summary)), std::string::npos) << name;
        // An option is searched for together with its value's name and the blanks around it, so a
        // longer option that merely begins the same does not count. The general help is searched
        // for the bracketed form, as in "[--min-size MB]".
        for (const cli::Option& option : command.options) {
            std::string words(option.name);
            if (!option.value.empty())
                words += " " + std::string(option.value);
            EXPECT_NE(own.out.find("  " + words + " "), std::string::npos)
                << name << " --help leaves out " << words << ":\n"
                << own.out;
            EXPECT_NE(general.out.find("[" + words + "]"), std::string::npos)
                << "the general help leaves out " << name << " " << words;
        }
        ASSERT_FALSE(command.examples.empty()) << name << " has no examples";
        EXPECT_NE(own.out.find("\nExamples:\n"), std::string::npos) << own.out;
        for (const cli::Example& example : command.examples) {
            // The newlines on both sides require the example to stand on a line of its own,
            // neither wrapped nor followed by other text.
            EXPECT_NE(own.out.find("\n  sorvane " + std::string(example.line) + "\n"),
                      std::string::npos)
                << example.line;
            // An example line begins with the command's name, but parseArguments is handed the
            // command separately, so the name is checked and then removed. Only parsing is tried;
            // the example is not run.
            std::vector<std::string> words = exampleWords(example.line);
            ASSERT_EQ(words.front(), name) << example.line;
            words.erase(words.begin());
            EXPECT_NO_THROW(cli::parseArguments(command, words)) << example.line;
        }
    }
    for (const auto& [what, help] : helps) {
        // The limit is in columns, so displayWidth is used: size() counts bytes and would
        // overstate a line holding characters that take several bytes in UTF-8.
        for (const std::string& line : lines(help))
            EXPECT_LE(cli::displayWidth(line), 80u) << what << ": " << line;
        // One spelling of arguments that repeat: "PATH...".
        EXPECT_EQ(help.find("\u2026"), std::string::npos) << what;
        EXPECT_EQ(help.find("PATHS"), std::string::npos) << what;
    }
}

// The manual page's synopsis, and the usage at the head of each command's section, is the
// usage the declarations make: every command, action and option, none that is gone.
TEST_F(CommandLine, ManualPageSynopsisIsTheDeclaredUsage) {
    std::ifstream page(std::string(SORVANE_SOURCE_DIR) + "/packaging/man/sorvane.1.scd");
    ASSERT_TRUE(page) << "no manual page source";
    // scdoc's *bold* and _underline_ taken off: "sorvane scan [--min-size MB]...".
    auto plain = [](std::string line) {
        // Every asterisk and underscore is removed, not only those used as markup, so a usage line
        // that needs either character literally could not match its declaration.
        std::erase(line, '*');
        std::erase(line, '_');
        return line;
    };
    // The page is read once into two collections: the usage lines under "# SYNOPSIS", and those
    // under each "## " heading, keyed by the heading's text. The variable heading holds the last
    // one seen and decides where a line belongs.
    std::set<std::string> synopsis;
    std::map<std::string, std::set<std::string>> sections;
    std::string heading;
    for (std::string line; std::getline(page, line);) {
        // Deeper headings such as "### " match neither prefix, so lines below them still count for
        // the section they are in.
        if (line.starts_with("# ") || line.starts_with("## ")) {
            heading = line;
            continue;
        }
        // Both ways of setting the bold are accepted, with only the program name in it or with
        // more words. Other lines, prose included, are passed over.
        if (!line.starts_with("*sorvane* ") && !line.starts_with("*sorvane "))
            continue;
        // substr(3) takes off "## ", so under "## scan" only lines beginning "sorvane scan " are
        // kept. An example there that shows another command is left out of the comparison.
        if (heading == "# SYNOPSIS")
            synopsis.insert(plain(line));
        else if (heading.starts_with("## ") &&
                 plain(line).starts_with("sorvane " + heading.substr(3) + " "))
            sections[heading.substr(3)].insert(plain(line));
    }
    // These usages come from no command's declaration, so they are listed by hand; without them
    // the last loop would report them as undeclared.
    std::set<std::string> declared{"sorvane help [COMMAND]", "sorvane -h|--help",
                                   "sorvane -V|--version"};
    for (const cli::Command& command : cli::commands()) {
        // The usage lines, each unwrapped.
        std::set<std::string> usage;
        // usageOf wraps long usages, and a continuation line starts with a blank. Such a line is
        // joined to current with one space, so "sorvane x [--a]" followed by "    [--b]" becomes
        // "sorvane x [--a] [--b]". A line starting at the margin closes the usage before it; the
        // emptiness check covers the first line, which has none before it.
        std::string current;
        for (const std::string& line : lines(cli::usageOf(command))) {
            if (line.starts_with(" ")) {
                current += " " + line.substr(line.find_first_not_of(' '));
                continue;
            }
            if (!current.empty())
                usage.insert(current);
            current = line;
        }
        // No further line follows the last usage to close it, so it is added after the loop.
        usage.insert(current);
        const std::string name(command.name);
        // A command without a section gets an empty set from operator[], so the comparison fails
        // with the missing lines shown. Comparing whole sets catches extra lines as well as
        // missing ones.
        EXPECT_EQ(sections[name], usage) << "the usage in the section " << name;
        for (const std::string& line : usage) {
            EXPECT_TRUE(synopsis.contains(line)) << "the synopsis lacks: " << line;
            declared.insert(line);
        }
        for (const cli::Option& option : command.options)
            EXPECT_TRUE(std::ranges::any_of(synopsis,
                                            [&](const std::string& line) {
                                                return line.starts_with("sorvane " + name + " ") &&
                                                       line.find(std::string(option.name)) !=
                                                           std::string::npos;
                                            }))
                << "the synopsis leaves out " << name << " " << option.name;
    }
    // The other direction of the check: declared now holds every usage gathered above, so a line
    // left in the synopsis after its command or option was removed is found here.
    for (const std::string& line : synopsis)
        EXPECT_TRUE(declared.contains(line))
            << "the synopsis has what no command declares: " << line;
}

// bash and fish offer every option of every command and action, as declared, and only
// those; zsh is driven in packaging.completion_zsh.
TEST_F(CommandLine, CompletionsOfferEveryDeclaredOption) {
    for (const std::string shell : {"bash", "fish"}) {
        std::set<std::string> commands;
        for (const cli::Command& command : cli::commands()) {
            commands.insert(std::string(command.name));
            // This local name hides the fixture's lines() inside the loop. Each entry is a command
            // line to complete, and expected holds the options for the entry at the same index, so
            // the two must be filled together.
            std::vector<std::vector<std::string>> lines{{std::string(command.name), "--"}};
            std::vector<std::vector<std::string_view>> expected{{}};
            for (const cli::Option& option : command.options)
                expected[0].push_back(option.name);
            // Where a command has actions, its options belong to them, so the entry for the bare
            // command is replaced by one for each action, such as "exclude add --".
            if (!command.actions.empty()) {
                lines.clear();
                expected.clear();
                for (const cli::Action& action : command.actions) {
                    lines.push_back({std::string(command.name), std::string(action.name), "--"});
                    expected.push_back(action.options);
                }
            }
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // --help is expected everywhere, whether or not it is among the declared options;
                // the set absorbs a repeat.
                std::set<std::string> wanted{"--help"};
                for (std::string_view option : expected[i])
                    wanted.insert(std::string(option));
                std::set<std::string> got = offered(shell, lines[i]);
                got.erase("--"); // before paths that begin with "-"
                EXPECT_EQ(got, wanted) << shell << " for " << ::testing::PrintToString(lines[i]);
            }
        }
        commands.insert("help");
        // An empty word asks for everything that can follow sorvane. Since the sets must be equal,
        // the internal __complete command must not be offered.
        EXPECT_EQ(offered(shell, {""}), commands) << shell;
    }
}

// A bad number or value is a usage error (status 2) that says in a sentence what the
// option needs, before anything is read or written; numbers are whole decimal numbers
// in range (days may have a decimal point), never another base, sign or exponent, and an
// option's value is never the option after it.
TEST_F(CommandLine, BadNumbersAndValuesAreUsageErrorsThatSayWhy) {
    // The message is what follows "sorvane COMMAND: " on standard error, without the final
    // newline; the loop over the cases adds both.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // These openings have two endings: "(0 or more)" answers text that is not a plain number, and
    // "from 0 to N" answers a well-formed number that is too large.
    const std::string megabytes = "--min-size needs a whole number of megabytes ";
    const std::string days = "--older-than needs a number of days ";
    const std::string cleanOptions =
        "Known options for clean: --category, --risk, --older-than, --yes, --allow-stale, "
        "--json, --help.";
    // Limits are tried one step beyond: 8796093022208 against a largest value of 8796093022207.
    // The twenty nines do not fit in 64 bits, and must still be reported as out of range with the
    // digits as typed, not as malformed.
    std::vector<Case> cases{
        {{"scan", "--min-size"}, "--min-size needs a whole number of megabytes."},
        {{"scan", "--min-size", "8796093022208"},
         megabytes + "from 0 to 8796093022207, got \u201C8796093022208\u201D."},
        {{"scan", "--min-size", "99999999999999999999"},
         megabytes + "from 0 to 8796093022207, got \u201C99999999999999999999\u201D."},
        {{"scan", "--min-size", "1", "--min-size", "2"}, "--min-size given more than once."},
        {{"scan", "--min-size", "--json"},
         "--min-size needs a whole number of megabytes, got the option \u201C--json\u201D."},
        {{"scan", "--root", "--json"},
         "--root needs a folder, got the option \u201C--json\u201D (a folder of that name is "
         "./--json)."},
        {{"scan", "--exclude", "--json"},
         "--exclude needs a path or a pattern, got the option \u201C--json\u201D (a path of "
         "that name is ./--json)."},
        {{"scan", "--exclude"}, "--exclude needs a path or a pattern."},
        {{"scan", "--root", ""}, "--root needs a folder; an empty value names none."},
        {{"scan", "--json=yes"}, "--json takes no value."},
        {{"scan", "now"}, "unexpected argument \u201Cnow\u201D."},
        {{"clean", "--older-than", "--json"},
         "--older-than needs a number of days, got the option \u201C--json\u201D."},
        {{"clean", "--older-than", "100000.5"},
         days + "from 0 to 100000, got \u201C100000.5\u201D."},
        {{"clean", "--older-than", "1", "--older-than", "2"}, "--older-than given more than once."},
        {{"clean", "--risk", "Safe"},
         "unknown risk \u201CSafe\u201D. Use one of: safe, review, careful."},
        {{"clean", "--risk", ""}, "unknown risk \u201C\u201D. Use one of: safe, review, careful."},
        {{"clean", "--risk", "safe", "--risk", "careful"}, "--risk given more than once."},
        {{"clean", "--risk"}, "--risk needs a risk: safe, review or careful."},
        {{"clean", "--category"}, "--category needs a category id."},
        {{"clean", "--category", "--yes"},
         "--category needs a category id, got the option \u201C--yes\u201D."},
        {{"clean", "--force"}, "unknown option \u201C--force\u201D. " + cleanOptions},
        {{"clean", "-3"}, "unknown option \u201C-3\u201D. " + cleanOptions},
        // The earliest problem in argument order is the one told.
        {{"clean", "--bogus", "--risk"}, "unknown option \u201C--bogus\u201D. " + cleanOptions},
        {{"clean", "--risk", "x", "--bogus"},
         "unknown risk \u201Cx\u201D. Use one of: safe, review, careful."},
        {{"clean", "3x"},
         "unexpected argument \u201C3x\u201D: give item numbers as `sorvane list` shows them."},
        {{"clean", "+3"},
         "unexpected argument \u201C+3\u201D: give item numbers as `sorvane list` shows them."},
        {{"history", "--days", "-1"},
         "--days needs a whole number of days (0 or more), got \u201C-1\u201D."},
        {{"history", "--days", "2147483648"},
         "--days needs a whole number of days from 0 to 2147483647, got \u201C2147483648\u201D."},
        {{"history", "--days", "--json"},
         "--days needs a whole number of days, got the option \u201C--json\u201D."},
        {{"list", "--json", "x"}, "unexpected argument \u201Cx\u201D."},
        {{"size"}, "no path given."},
        {{"size", "--bogus"},
         "unknown option \u201C--bogus\u201D. Known options for size: --json, --help."},
        {{"restore", "--json"},
         "unknown option \u201C--json\u201D. Known options for restore: --help."},
        {{"restore", "bogus"}, "\u201Cbogus\u201D is not an ID; `sorvane history` shows them."},
        {{"exclude"}, "name what to do: add, remove or list."},
        {{"exclude", "frob"}, "unknown action \u201Cfrob\u201D; use add, remove or list."},
        {{"exclude", "add", "--json"},
         "unknown option \u201C--json\u201D. Known options for exclude add: --help."},
        {{"exclude", "list", "x"}, "unexpected argument \u201Cx\u201D."},
        {{"help", "scan", "list"}, "give one command at most."},
    };
    // Numbers are written plainly: other ways of writing one are refused, not read as
    // whatever a C library makes of them.
    for (const char* size : {"-5", "1.5", "-0", "0x10", "1e5", " 5", "5 ", "++5", "", "ten"})
        cases.push_back({{"scan", "--min-size", size},
                         megabytes + "(0 or more), got \u201C" + size + "\u201D."});
    // Days may have a fraction, but a decimal point needs digits on both sides, so "1." and ".5"
    // are refused. Blanks around the number count as part of the value and are refused too.
    for (const char* number : {"-1", "abc", "inf", "nan", "3 days", "0x10", "1e-400", "-0", "1e5",
                               "2.5e1", " 7", "1.", ".5", "1..5", "++1", ""})
        cases.push_back({{"clean", "--older-than", number},
                         days + "(0 or more), got \u201C" + number + "\u201D."});
    // One leading plus is allowed, as the accepted "+7" below shows, but "+-1" must not slip
    // through once the plus is taken off.
    for (const char* number : {"1.5", "+-1", "1e3"})
        cases.push_back({{"history", "--days", number},
                         "--days needs a whole number of days (0 or more), got \u201C" +
                             std::string(number) + "\u201D."});
    // The whole of standard error is compared, so a second message or a usage text after the first
    // would fail. Standard output must stay empty, so that a program reading it gets no partial
    // result.
    for (const Case& c : cases) {
        const auto result = sorvane(c.arguments);
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.status, cli::exitUsage) << shown;
        EXPECT_EQ(result.err, "sorvane " + c.arguments[0] + ": " + c.message + "\n") << shown;
        EXPECT_TRUE(result.out.empty()) << shown << ": " << result.out;
    }
    // All the cases share one home, so this single look after the loop covers every one of them.
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "varnel")) << "a scan ran";

    // What is written plainly is taken, and "--name=value" gives any value.
    for (const std::vector<std::string>& good :
         {std::vector<std::string>{"history", "--days", "+7"},
          {"history", "--days=0", "--json"},
          {"exclude", "list", "--json"}}) {
        const auto result = sorvane(good);
        EXPECT_EQ(result.status, 0) << ::testing::PrintToString(good) << ": " << result.err;
    }
}

TEST_F(CommandLine, HelpOfAnUnknownCommandIsAUsageError) {
    const auto unknown = sorvane({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, cli::exitUsage);
    EXPECT_TRUE(unknown.out.empty());
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos) << unknown.err;
    // The names are matched as one string, so their order counts too, and a command added, renamed
    // or moved needs this line changed.
    EXPECT_NE(unknown.err.find("scan, browse, list, clean, size, history, restore, exclude, help"),
              std::string::npos)
        << unknown.err;

    const auto two = sorvane({"help", "scan", "list"});
    EXPECT_EQ(two.status, cli::exitUsage);
    EXPECT_TRUE(two.out.empty());
}

TEST_F(CommandLine, ShortVersionOptionIsTheLongOne) {
    const auto longForm = sorvane({"--version"});
    const auto shortForm = sorvane({"-V"});
    EXPECT_EQ(shortForm.status, 0);
    EXPECT_EQ(shortForm.out, longForm.out);
    // The version is written out here, so it has to be changed along with the program's own.
    // Comparing the two forms alone would not notice a wrong number printed by both.
    EXPECT_EQ(shortForm.out, "sorvane 0.2.1\n");
}

TEST_F(CommandLine, HelpExplainsEveryExitStatus) {
    const std::vector<std::string> help = lines(sorvane({"--help"}).out);
    // The heading must be a whole line exactly as written. The assertion has to come before the
    // loop, which steps past the line found and could not do so from end().
    const auto section = std::find(help.begin(), help.end(), "Exit status:");
    ASSERT_NE(section, help.end());
    std::vector<int> documented;
    // "  STATUS  MEANING", its continuation lines indented further.
    for (auto line = section + 1; line != help.end() && line->starts_with("  "); ++line) {
        std::istringstream words(*line);
        // A status is looked for only in the third column, where a continuation line has a blank,
        // so a number inside a meaning is not taken for one. Index 2 is valid even for a line of
        // just two blanks, where it gives the terminating null. The cast is needed because isdigit
        // is undefined for negative char values.
        if (int status; std::isdigit(static_cast<unsigned char>((*line)[2])) && words >> status) {
            std::string meaning;
            std::getline(words, meaning);
            EXPECT_GT(meaning.size(), 10u) << *line;
            documented.push_back(status);
        }
    }
    // Comparing vectors makes the order count as well, and a status listed twice or left out
    // fails.
    EXPECT_EQ(documented, (std::vector<int>{cli::exitOK, cli::exitFailure, cli::exitUsage,
                                            cli::exitInterrupted}));
}

TEST_F(CommandLine, CompletionsGetEveryCategoryIdFromTheCatalog) {
    const auto offered = sorvane({"__complete", "categories"});
    ASSERT_EQ(offered.status, 0);
    std::vector<std::string> ids;
    for (const std::string& line : lines(offered.out)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // Something must follow the tab: "id\t" has size 3 with the tab at 2, and 3 is not greater
        // than 3.
        EXPECT_GT(line.size(), tab + 1) << "no description: " << line;
        ids.push_back(line.substr(0, tab));
    }
    std::vector<std::string> expected;
    for (const CategoryInfo& category : Catalog::allCategories())
        expected.push_back(category.id);
    // Order and repeats count here, unlike in the completion tests that compare sets.
    EXPECT_EQ(ids, expected);
}

TEST_F(CommandLine, CompletionsOfferTheSavedScansCleanableItemNumbers) {
    // Nothing has been saved in this home yet, so there is no scan to take items from. This has to
    // run before the report is saved below.
    const auto none = sorvane({"__complete", "items"});
    EXPECT_EQ(none.status, cli::exitFailure);
    EXPECT_TRUE(none.out.empty());
    EXPECT_TRUE(none.err.empty()) << "a completion must not write over the command line";

    // The findings differ only in title, path and action, so a difference in what is offered can
    // come only from those.
    auto finding = [](std::string title, std::string path, CleanupAction action) {
        return Finding("npm-cache", FindingKind::knownLocation, std::move(title), std::move(path),
                       3'000'000, 3'000'000, std::nullopt, Risk::safe, std::move(action));
    };
    ScanReport report;
    report.scannedAt = std::chrono::system_clock::now() - 1h;
    report.categories = Catalog::allCategories();
    // An item's number is its place in the saved report. Leaving out the second finding must not
    // renumber the third, which is why 1 and 3 are expected below; renumbered, the completion
    // would name a different item from the one clean takes.
    report.findings = {finding("npm cache", "/h/.npm/_cacache", CleanupAction::moveToTrash()),
                       finding("Snapshot", "/snap", CleanupAction::reportOnly("Elsewhere.")),
                       finding("tab\there", "/h/odd", CleanupAction::delete_())};
    // This is where the child process looks, given the XDG_DATA_HOME the fixture sets; the path
    // here and that variable have to change together.
    ScanStore::save(report, home / "data" / "varnel" / "last-scan.json");

    const auto offered = sorvane({"__complete", "items"});
    ASSERT_EQ(offered.status, 0) << offered.err;
    const std::vector<std::string> offeredLines = lines(offered.out);
    // An assertion rather than an expectation, since both lines are indexed right after it.
    ASSERT_EQ(offeredLines.size(), 2u) << offered.out;
    EXPECT_TRUE(offeredLines[0].starts_with("1\t")) << offeredLines[0];
    EXPECT_NE(offeredLines[0].find("npm cache"), std::string::npos) << offeredLines[0];
    // The report-only finding is left out; a title's tab cannot split the line.
    EXPECT_TRUE(offeredLines[1].starts_with("3\t")) << offeredLines[1];
    // The one tab is the separator between number and description; the tab within the title
    // "tab\there" would make it two.
    EXPECT_EQ(std::count(offeredLines[1].begin(), offeredLines[1].end(), '\t'), 1);

    // An unknown or absent kind of completion is a usage error, a different status from the plain
    // failure given above when no scan is saved.
    EXPECT_EQ(sorvane({"__complete", "numbers"}).status, cli::exitUsage);
    EXPECT_EQ(sorvane({"__complete"}).status, cli::exitUsage);
}

} // namespace
