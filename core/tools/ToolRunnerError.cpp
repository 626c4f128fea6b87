/*
 * Builds the two tool errors with their finished sentences for the user. Each factory composes the
 * text and hands it to the private constructor with the kind, name and limit.
 */
#include "tools/ToolRunnerError.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace sorvane {

namespace {

std::string whole(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

} // namespace

std::string timeLimitInWords(double seconds) {
    // Both choices below use the rounded value: 59.6 becomes 60 and reads "1 minute", while 90
    // leaves 30 after fmod and stays "90 seconds". Zero also leaves no remainder; s < 60 keeps it
    // in seconds.
    const double s = std::round(seconds); // halves away from zero
    if (s < 60 || std::fmod(s, 60) != 0)
        return s == 1 ? "1 second" : whole(s) + " seconds";
    return s == 60 ? "1 minute" : whole(s / 60) + " minutes";
}

ToolRunnerError::ToolRunnerError(Kind kind, std::string name, double seconds,
                                 const std::string& description)
    : std::runtime_error(description)
    , kind_(kind)
    , name_(std::move(name))
    , seconds_(seconds) {}

ToolRunnerError ToolRunnerError::toolNotFound(const std::string& tool) {
    return {Kind::toolNotFound, tool, 0, "`" + tool + "` is not installed or not on PATH"};
}

ToolRunnerError ToolRunnerError::timedOut(const std::string& name, double seconds) {
    return {Kind::timedOut, name, seconds,
            "`" + name + "` did not finish within " + timeLimitInWords(seconds) +
                " and was stopped"};
}

} // namespace sorvane
