/*
 * Turns the words typed after a command into checked values, and refuses a bad one by throwing
 * ArgumentError with a sentence fit to show. The small parsers at the top look at the characters
 * before they convert, so a number that is only partly readable is not taken. parseCleanOptions
 * walks the arguments twice, through itemNumbers for the bare numbers and then for the flags, and
 * both walks must step over the same flag values.
 */
#include "clean/CleanOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sorvane {

namespace {

// A decimal integer with an optional sign, within the signed 64-bit range, and nothing else.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // A sign alone ("+") leaves nothing here and is refused, as is a second sign: "+-5" has become
    // "-5", and the minus is no digit.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read with the sign so that the most negative number fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Digits beyond the 64-bit range end here: "9223372036854775808" is one too large, while the
    // same digits after a minus sign fit. from_chars takes no leading plus, which is why the text
    // was rebuilt without it.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return std::nullopt;
    return value;
}

bool isValueFlag(const std::string& argument) {
    const auto& flags = CleanArguments::valueFlags;
    return std::find(flags.begin(), flags.end(), argument) != flags.end();
}

// Digits alone, as people write a count: no sign, no spaces, no other base.
bool digitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits after at most a plus sign: a size or a count of days is never negative, not
// even "-0".
bool unsignedDigits(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    return digitsOnly(text);
}

// A plain decimal number ("30", "+7", "1.5"): digits with at most one point between
// digits, and nothing else, so that "0x10", "1e5", "-0" or " 7" are not read as some
// number.
std::optional<double> plainDecimal(std::string text) {
    if (text.starts_with('+'))
        text.erase(0, 1);
    // The split is at the first point, so "1.2.3" leaves "2.3" on the right and fails, and ".5" or
    // "5." fails for its empty side.
    const std::size_t point = text.find('.');
    const bool plain = point == std::string::npos
                           ? digitsOnly(text)
                           : digitsOnly(std::string_view(text).substr(0, point)) &&
                                 digitsOnly(std::string_view(text).substr(point + 1));
    if (!plain)
        return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

std::vector<std::int64_t> CleanArguments::itemNumbers(const std::vector<std::string>& arguments) {
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // This must match the flags that parseCleanOptions reads a value for, or a value turns
        // into an item: "--older-than 30 4" gives {4}, not {30, 4}. Such a flag at the very end
        // just finishes the loop; parseCleanOptions complains about its absent value.
        if (isValueFlag(arguments[i])) {
            ++i; // its value is not an item number
            continue;
        }
        // Other words are passed over without an error, and repeated numbers stay repeated, in the
        // order typed.
        if (auto number = wholeNumber(arguments[i]))
            numbers.push_back(*number);
    }
    return numbers;
}

void rejectUnknownFlags(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& known,
                        const std::optional<std::string>& command) {
    for (const std::string& argument : arguments) {
        if (!argument.starts_with("--") || argument == "--help" ||
            std::find(known.begin(), known.end(), argument) != known.end())
            continue;
        std::string message = "unknown flag " + argument + ". Known flags";
        if (command)
            message += " for " + *command;
        message += ": ";
        for (const std::string& flag : known)
            message += flag + ", ";
        message += "--help.";
        throw ArgumentError(message);
    }
}

CleanOptions parseCleanOptions(const std::vector<std::string>& arguments) {
    static const std::vector<std::string> known{"--category", "--risk", "--older-than", "--yes",
                                                "--allow-stale"};
    CleanOptions options;
    options.numbers = CleanArguments::itemNumbers(arguments);
    bool riskGiven = false;
    bool olderThanGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.starts_with("--"))
            continue;
        // Checked one argument at a time, not all up front, since a flag's value may itself begin
        // with "--": in "--category --old" the second word is consumed below and is not taken for
        // a flag.
        rejectUnknownFlags({argument}, known, "clean");
        if (argument == "--yes") {
            options.confirmed = true;
            continue;
        }
        if (argument == "--allow-stale") {
            options.allowStale = true;
            continue;
        }
        if (argument == "--help")
            continue;
        if (i + 1 >= arguments.size())
            throw ArgumentError(argument + " needs a value.");
        const std::string& value = arguments[++i];
        if (argument == "--category") {
            options.categories.push_back(value);
        } else if (argument == "--risk") {
            if (riskGiven)
                throw ArgumentError("--risk given more than once.");
            riskGiven = true;
            options.maxRisk = riskFromLabel(value);
            if (!options.maxRisk)
                throw ArgumentError("unknown risk '" + value +
                                    "'. Use one of: safe, review, careful.");
        } else if (argument == "--older-than") {
            if (olderThanGiven)
                throw ArgumentError("--older-than given more than once.");
            olderThanGiven = true;
            // A digit string too long for a double becomes infinity and is then caught by the
            // upper limit. The limit itself is allowed: 100000 passes, 100000.5 does not.
            const std::optional<double> days = plainDecimal(value);
            if (!days)
                throw ArgumentError("--older-than needs a number of days (0 or more), got '" +
                                    value + "'.");
            // Further back than this, a cutoff date no longer fits in a time point.
            if (*days > CleanOptions::maxOlderThanDays)
                throw ArgumentError("--older-than needs a number of days from 0 to " +
                                    std::to_string(CleanOptions::maxOlderThanDays) + ", got '" +
                                    value + "'.");
            options.olderThanDays = *days;
        }
    }
    return options;
}

bool isHelpRequest(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

std::int64_t parseMinSizeMB(const std::vector<std::string>& arguments) {
    constexpr std::int64_t limit = std::int64_t{1} << 43; // keeps megabytes × 2^20 in range
    std::optional<std::int64_t> size;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--min-size")
            continue;
        // The optional also marks the flag as seen, so a repeat is noticed even after "--min-size
        // 0".
        if (size)
            throw ArgumentError("--min-size given more than once.");
        if (i + 1 >= arguments.size())
            throw ArgumentError("--min-size needs a value.");
        const std::string& value = arguments[++i];
        // The sign is checked first because wholeNumber alone would accept "-0" and "-5". The
        // limit is excluded: 2^43 megabytes are 2^63 bytes, one more than a signed 64-bit number
        // holds.
        const std::optional<std::int64_t> number =
            unsignedDigits(value) ? wholeNumber(value) : std::nullopt;
        if (!number || *number >= limit)
            throw ArgumentError("--min-size needs a whole number of megabytes (0 or more), got '" +
                                value + "'.");
        size = *number;
    }
    return size.value_or(10);
}

} // namespace sorvane
