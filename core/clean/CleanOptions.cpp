/*
 * Turns command-line arguments into checked values and throws ArgumentError with a sentence to
 * show when one is wrong. parseCleanOptions goes over its arguments twice: itemNumbers collects
 * the item numbers, then its own loop handles the flags. Both passes have to agree on which flags
 * take a value, or a value would be read as an item number. The strict number readers wholeNumber
 * and wholeDouble accept an argument only when all of it is a number.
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
    // Only one sign is taken off, so "--5" leaves "-5" and fails the digit check below.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read with the sign so that the most negative number fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // A number beyond 64 bits sets the error and counts as no number, instead of being cut to fit.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return std::nullopt;
    return value;
}

bool isValueFlag(const std::string& argument) {
    const auto& flags = CleanArguments::valueFlags;
    return std::find(flags.begin(), flags.end(), argument) != flags.end();
}

// The whole text as a double: no white space or other characters around the number.
std::optional<double> wholeDouble(const std::string& text) {
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // Text left over after the number refuses "7d", while "1e2" is read as 100. "nan" and "inf"
    // pass here, so callers must check for them.
    if (end == start || *end != '\0')
        return std::nullopt;
    return value;
}

} // namespace

// For 3 --older-than 30 7 the result is 3 and 7. Other text is passed over without an error.
std::vector<std::int64_t> CleanArguments::itemNumbers(const std::vector<std::string>& arguments) {
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A new flag that takes a value has to be added to valueFlags as well as to
        // parseCleanOptions, or its value would be taken for an item number here.
        if (isValueFlag(arguments[i])) {
            ++i; // its value is not an item number
            continue;
        }
        if (auto number = wholeNumber(arguments[i]))
            numbers.push_back(*number);
    }
    return numbers;
}

void rejectUnknownFlags(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& known,
                        const std::optional<std::string>& command) {
    for (const std::string& argument : arguments) {
        // Single-dash arguments such as "-h" pass, as they do not start with "--".
        if (!argument.starts_with("--") || argument == "--help" ||
            std::find(known.begin(), known.end(), argument) != known.end())
            continue;
        std::string message = "unknown flag " + argument + ". Known flags";
        if (command)
            message += " for " + *command;
        message += ": ";
        // Each flag can end in a comma because "--help." closes the list.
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
        // One argument at a time, so that values, which the loop steps over, are not checked as
        // flags.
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
        // Flags without a value have already moved on to the next round, so whatever gets here
        // needs one.
        if (i + 1 >= arguments.size())
            throw ArgumentError(argument + " needs a value.");
        // The step onto the value also keeps the next round from reading it as a flag.
        const std::string& value = arguments[++i];
        if (argument == "--category") {
            options.categories.push_back(value);
        } else if (argument == "--risk") {
            // A separate bool records the repeat, so that a second limit is refused rather than
            // replacing the first. --category may be repeated and adds to the list.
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
            const std::optional<double> days = wholeDouble(value);
            // NaN needs its own test: it compares false with everything, so neither the check
            // against 0 nor the upper limit would catch it.
            if (!days || std::isnan(*days) || std::isinf(*days) || *days < 0)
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
    // 2^43 megabytes times 2^20 is 2^63, one more than a signed 64-bit number holds, so the limit
    // itself is refused and 2^43 - 1 is the largest value.
    constexpr std::int64_t limit = std::int64_t{1} << 43; // keeps megabytes × 2^20 in range
    std::optional<std::int64_t> size;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--min-size")
            continue;
        // The optional doubles as the "already given" mark, which also works for a size of 0.
        if (size)
            throw ArgumentError("--min-size given more than once.");
        if (i + 1 >= arguments.size())
            throw ArgumentError("--min-size needs a value.");
        const std::string& value = arguments[++i];
        const std::optional<std::int64_t> number = wholeNumber(value);
        if (!number || *number < 0 || *number >= limit)
            throw ArgumentError("--min-size needs a whole number of megabytes (0 or more), got '" +
                                value + "'.");
        size = *number;
    }
    return size.value_or(10);
}

} // namespace sorvane
