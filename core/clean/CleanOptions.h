#pragma once

#include "model/Risk.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {

// A bad command line; `message` is the sentence to show.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& message)
        : std::runtime_error(message) {}
    std::string message() const { return what(); }
    std::string description() const { return what(); }
    friend bool operator==(const ArgumentError& a, const ArgumentError& b) {
        return a.message() == b.message();
    }
};

// The parsed arguments of the command-line clean.
struct CleanOptions {
    std::vector<std::int64_t> numbers;
    std::vector<std::string> categories;
    std::optional<Risk> maxRisk;
    std::optional<double> olderThanDays;
    bool confirmed = false;
    bool allowStale = false;

    // About 270 years: the cutoff date of any larger count is outside what a date holds.
    static constexpr int maxOlderThanDays = 100'000;

    friend bool operator==(const CleanOptions&, const CleanOptions&) = default;
};

namespace CleanArguments {
// The flags that take the following argument as their value.
inline const std::vector<std::string> valueFlags{"--category", "--risk", "--older-than"};

// The whole numbers among the arguments, skipping the values of value flags.
std::vector<std::int64_t> itemNumbers(const std::vector<std::string>& arguments);
} // namespace CleanArguments

// Parses the arguments of `clean` (without the command name); throws ArgumentError.
CleanOptions parseCleanOptions(const std::vector<std::string>& arguments);

// Throws ArgumentError at the first "--" argument that is neither known nor "--help".
void rejectUnknownFlags(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& known,
                        const std::optional<std::string>& command);

// True when the arguments hold "--help" or "-h".
bool isHelpRequest(const std::vector<std::string>& arguments);

// The "--min-size" value in megabytes, 10 without the flag; throws ArgumentError.
std::int64_t parseMinSizeMB(const std::vector<std::string>& arguments);

} // namespace sorvane
