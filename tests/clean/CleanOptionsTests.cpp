/*
 * Drives the command-line parsing of a clean with literal argument lists and compares the parsed
 * options, or the exact sentence of the thrown ArgumentError, with what is expected. Two small
 * helpers turn a throw into its message, so a table of cases can be checked with plain string
 * comparisons. The sentences are compared word for word, which means that a change to the wording,
 * to the list of known flags or to their order has to be made here as well.
 */
#include "clean/CleanOptions.h"

#include <gtest/gtest.h>

using namespace sorvane;

namespace {

// Turns the throw into a plain string. When the arguments parse, the result is "(parsed)", which
// matches no expected sentence, so a case that should have been refused fails with a readable
// difference instead of passing silently.
std::string parseError(const std::vector<std::string>& arguments) {
    try {
        parseCleanOptions(arguments);
    } catch (const ArgumentError& error) {
        return error.message();
    }
    return "(parsed)";
}

// Works like parseError, for the parser that looks for the minimum size.
std::string minSizeError(const std::vector<std::string>& arguments) {
    try {
        parseMinSizeMB(arguments);
    } catch (const ArgumentError& error) {
        return error.message();
    }
    return "(parsed)";
}

} // namespace

TEST(CleanOptions, ParsesNumbersFlagsAndValues) {
    EXPECT_EQ(parseCleanOptions({}), CleanOptions{});

    CleanOptions expected;
    expected.numbers = {3, 7};
    expected.maxRisk = Risk::review;
    expected.categories = {"npm-cache", "bun-cache"};
    expected.confirmed = true;
    EXPECT_EQ(parseCleanOptions({"3", "7", "--risk", "review", "--category", "npm-cache",
                                 "--category", "bun-cache", "--yes"}),
              expected);

    // The flag takes the word after it, so 30 is the age and the 5 that follows is an item number.
    const CleanOptions olderThan = parseCleanOptions({"--older-than", "30", "5"});
    EXPECT_EQ(olderThan.olderThanDays, 30.0);
    EXPECT_EQ(olderThan.numbers, std::vector<std::int64_t>{5});
    EXPECT_EQ(parseCleanOptions({"--older-than", "1.5"}).olderThanDays, 1.5);
    EXPECT_EQ(parseCleanOptions({"--older-than", "0"}).olderThanDays, 0.0);
    EXPECT_EQ(parseCleanOptions({"--older-than", "100000"}).olderThanDays, 100000.0);

    // A value is taken whatever it looks like, and words that are not numbers are ignored.
    const CleanOptions odd = parseCleanOptions(
        {"--category", "--yes", "words", "+4", "-2", "--allow-stale", "--help", "--yes"});
    // The first --yes is swallowed as the value of --category, so the confirmation checked below
    // comes from the one at the end of the list.
    EXPECT_EQ(odd.categories, std::vector<std::string>{"--yes"});
    // A sign does not make a word a flag here: "+4" gives 4 and "-2" stays a negative number,
    // while "words" is passed over.
    EXPECT_EQ(odd.numbers, (std::vector<std::int64_t>{4, -2}));
    EXPECT_TRUE(odd.allowStale);
    EXPECT_TRUE(odd.confirmed);

    // The 2 is missing from the result because it is the value of --risk. 9223372036854775808 is
    // one above the largest signed 64-bit value and is dropped, while its negative is exactly
    // INT64_MIN and is kept. "1e3" and "0x10" are not read up to their first odd character; they
    // are dropped whole.
    EXPECT_EQ(CleanArguments::itemNumbers({"1", "--risk", "2", "9223372036854775807",
                                           "9223372036854775808", "-9223372036854775808", "1e3",
                                           "0x10", "", "-"}),
              (std::vector<std::int64_t>{1, 9223372036854775807, INT64_MIN}));
}

TEST(CleanOptions, EveryErrorSentence) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Shows that --min-size, which parseMinSizeMB reads, is no flag of the clean itself.
    const std::string unknownMinSize =
        "unknown flag --min-size. Known flags for clean: --category, --risk, --older-than, "
        "--yes, --allow-stale, --help.";
    for (const Case& c : std::vector<Case>{
             {{"--category"}, "--category needs a value."},
             {{"--risk"}, "--risk needs a value."},
             {{"1", "--older-than"}, "--older-than needs a value."},
             {{"--risk", "safe", "--risk", "careful"}, "--risk given more than once."},
             {{"--risk", "Safe"}, "unknown risk 'Safe'. Use one of: safe, review, careful."},
             {{"--risk", ""}, "unknown risk ''. Use one of: safe, review, careful."},
             {{"--older-than", "1", "--older-than", "2"}, "--older-than given more than once."},
             {{"--older-than", "-1"}, "--older-than needs a number of days (0 or more), got '-1'."},
             {{"--older-than", "abc"},
              "--older-than needs a number of days (0 or more), got 'abc'."},
             {{"--older-than", "inf"},
              "--older-than needs a number of days (0 or more), got 'inf'."},
             {{"--older-than", "nan"},
              "--older-than needs a number of days (0 or more), got 'nan'."},
             {{"--older-than", "3 days"},
              "--older-than needs a number of days (0 or more), got '3 days'."},
             // Beyond this, the cutoff date would not fit in a time point.
             {{"--older-than", "100000.5"},
              "--older-than needs a number of days from 0 to 100000, got '100000.5'."},
             {{"--older-than", "1000000"},
              "--older-than needs a number of days from 0 to 100000, got '1000000'."},
             {{"--min-size", "100"}, unknownMinSize},
             // The earliest problem in argument order is the one reported.
             {{"--bogus", "--risk"},
              "unknown flag --bogus. Known flags for clean: --category, "
              "--risk, --older-than, --yes, --allow-stale, --help."},
             {{"--risk", "x", "--bogus"}, "unknown risk 'x'. Use one of: safe, review, careful."},
         })
        EXPECT_EQ(parseError(c.arguments), c.message);
    // Days are written as plain decimals: other ways of writing a number are refused, not
    // read as whatever strtod makes of them.
    for (const char* days :
         {"0x10", "1e-400", "-0", "1e5", "2.5e1", "1e300", " 7", "7 ", "1.", ".5", "1..5", "++1"})
        EXPECT_EQ(parseError({"--older-than", days}),
                  std::string("--older-than needs a number of days (0 or more), got '") + days +
                      "'.")
            << days;
    // One leading plus is accepted, in contrast to the "++1" refused above.
    EXPECT_EQ(parseCleanOptions({"--older-than", "+7"}).olderThanDays, 7.0);

    try {
        // "-x" is passed over and --a is known, so the first word to complain about is --b. With
        // std::nullopt as the command, the sentence says "Known flags:" without "for" and a name,
        // and --help is listed although the caller did not give it.
        rejectUnknownFlags({"-x", "--a", "--b"}, {"--a"}, std::nullopt);
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), "unknown flag --b. Known flags: --a, --help.");
    }
    EXPECT_NO_THROW(rejectUnknownFlags({"--help", "-x", "--a"}, {"--a"}, "scan"));
}

TEST(CleanOptions, HelpRequestsAndMinimumSize) {
    EXPECT_TRUE(isHelpRequest({"1", "-h"}));
    EXPECT_TRUE(isHelpRequest({"--help"}));
    // The whole word has to match: neither a longer flag nor a bare "h" asks for help.
    EXPECT_FALSE(isHelpRequest({"--helpful", "h"}));
    EXPECT_NO_THROW(parseCleanOptions({"--help"}));

    // Without the flag the answer is 10, whatever other flags are there.
    EXPECT_EQ(parseMinSizeMB({}), 10);
    EXPECT_EQ(parseMinSizeMB({"--json"}), 10);
    EXPECT_EQ(parseMinSizeMB({"--min-size", "0"}), 0);
    EXPECT_EQ(parseMinSizeMB({"--root", "x", "--min-size", "+250"}), 250);
    // 8796093022207 is 2^43 - 1, so multiplied by 1048576 it stays below 2^63. The next number
    // would reach 2^63, and it is refused below with the same sentence as a negative size.
    EXPECT_EQ(parseMinSizeMB({"--min-size", "8796093022207"}), 8796093022207);
    const std::string bad = "--min-size needs a whole number of megabytes (0 or more), got '";
    EXPECT_EQ(minSizeError({"--min-size", "-5"}), bad + "-5'.");
    EXPECT_EQ(minSizeError({"--min-size", "8796093022208"}), bad + "8796093022208'.");
    for (const char* size : {"1.5", "-0", "0x10", "1e5", " 5", "++5"})
        EXPECT_EQ(minSizeError({"--min-size", size}), bad + size + "'.") << size;
    EXPECT_EQ(minSizeError({"--min-size"}), "--min-size needs a value.");
    EXPECT_EQ(minSizeError({"--min-size", "1", "--min-size", "2"}),
              "--min-size given more than once.");
}
