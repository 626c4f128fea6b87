#pragma once

#include "model/Finding.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace sorvane {

// Why the guard refused a finding. Carries the finding's stored path, or the reason of a
// report-only action.
class SafetyError : public std::runtime_error {
public:
    enum class Kind {
        notAbsolute,
        outsideHome,
        protectedPath,
        isSymlink,
        crossesVolume,
        missing,
        notActionable,
        // The report describes the item otherwise than a scan would: carries the phrase
        // that says how.
        notFromScan,
        // Not a refusal of one item: the home folder itself is unfit to clean from ("/",
        // relative, or no folder at all). Carries the home folder.
        unusableHome
    };

    SafetyError(Kind kind, std::string value);

    Kind kind() const { return kind_; }
    const std::string& value() const { return value_; }
    std::string description() const { return what(); }

    friend bool operator==(const SafetyError& a, const SafetyError& b) {
        return a.kind_ == b.kind_ && a.value_ == b.value_;
    }

private:
    Kind kind_;
    std::string value_;
};

// Nothing is removed without passing this guard, immediately before acting.
class SafetyGuard {
public:
    // Whether each finding is first checked against what a scan lists at its path (see
    // originProblem). `trusted` is for findings the caller made itself and never read
    // from a report: the cleaner's own tests, which clean hand-made items.
    enum class Origins { checked, trusted };

    explicit SafetyGuard(const std::string& home, Origins origins = Origins::checked);

    const std::string& home() const { return home_; }
    const std::string& resolvedHome() const { return resolvedHome_; }

    // The path the cleaner may act on; throws SafetyError. Only reads the file system.
    std::string validate(const Finding& finding) const;

    // Why nothing may be cleaned with this home folder, or nothing when it is fit.
    std::optional<SafetyError> homeProblem() const;

private:
    Origins origins_;
    std::string rawHome_;
    std::string home_;
    std::string resolvedHome_;
};

} // namespace sorvane
