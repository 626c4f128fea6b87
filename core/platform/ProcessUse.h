#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

// A running program of the user's that uses something inside a finding: its name as the
// system shows it (at most 15 characters on Linux) and its process id.
struct ProcessUse {
    std::int64_t pid = 0;
    std::string program;

    friend bool operator==(const ProcessUse&, const ProcessUse&) = default;
};

// "In use by node (PID 4242) and code (PID 977)": the programs, the first three by name.
std::string inUseList(const std::vector<ProcessUse>& users);

// Why an item in use was left alone, and what to do: "In use by node (PID 4242). Quit it,
// then clean again."
std::string inUseMessage(const std::vector<ProcessUse>& users);

} // namespace sorvane
