#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace sorvane::platform {

// How many processors the calling thread may run on: the CPUs of its affinity mask
// (taskset, cpusets, a container's CPUs), lowered to a cgroup v2 CPU quota (`cpu.max`)
// of its group or of any group above it, rounded up. At least 1. Every pool is sized
// from this, never from the machine's count alone, which a pinned process cannot use.
std::size_t usableProcessors();

// The processors a cgroup v2 `cpu.max` text ("QUOTA PERIOD") allows, rounded up:
// "200000 100000" allows 2, "150000 100000" 2 too. Nothing when it sets no limit
// ("max 100000") or is not such a text.
std::optional<std::size_t> quotaProcessors(std::string_view cpuMax);

} // namespace sorvane::platform
