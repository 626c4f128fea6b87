/*
 * Works out how many processors the calling thread can use, from two independent limits. The
 * affinity mask gives the count, with the online processors as fallback; the cgroup v2 quotas,
 * read from the thread's group up to the root of the hierarchy, can then only lower it. A limit
 * that cannot be read is passed over.
 */
#include "platform/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>

namespace sorvane::platform {

namespace {

// The CPUs of the calling thread's affinity mask; the set grows until the kernel's
// mask fits it, for machines with more CPUs than a cpu_set_t holds.
std::optional<std::size_t> affinityProcessors() {
    // EINVAL leads to another try with twice the bits, up to 65536; other errors end the search
    // and leave the count to the caller's fallback.
    for (std::size_t count = CPU_SETSIZE; count <= (1u << 16); count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (!set)
            return std::nullopt;
        const std::size_t size = CPU_ALLOC_SIZE(count);
        if (::sched_getaffinity(0, size, set) == 0) {
            const int cpus = CPU_COUNT_S(size, set);
            CPU_FREE(set);
            return cpus > 0 ? std::optional<std::size_t>(cpus) : std::nullopt;
        }
        CPU_FREE(set);
        if (errno != EINVAL)
            return std::nullopt;
    }
    return std::nullopt;
}

std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The group's path in the cgroup v2 hierarchy ("0::/user.slice/…"), or nothing.
std::optional<std::string> unifiedGroup() {
    std::ifstream file("/proc/self/cgroup");
    for (std::string line; std::getline(file, line);)
        if (line.starts_with("0::"))
            return line.substr(3);
    return std::nullopt;
}

// The lowest quota of the group and the groups above it. cgroup v2 is mounted at
// /sys/fs/cgroup, or beside the v1 controllers at /sys/fs/cgroup/unified.
std::optional<std::size_t> quotaOfGroups() {
    const std::optional<std::string> group = unifiedGroup();
    if (!group || !group->starts_with('/'))
        return std::nullopt;
    std::optional<std::size_t> lowest;
    for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
        if (::access((std::string(root) + "/cgroup.controllers").c_str(), F_OK) != 0)
            continue;
        // A group is also bound by the quotas above it, so "/a/b" reads cpu.max for "/a/b", "/a"
        // and "/". A file that is absent yields an empty line, which counts as no limit.
        for (std::string path = *group;;) {
            if (const auto allowed = quotaProcessors(firstLine(root + path + "/cpu.max")))
                lowest = lowest ? std::min(*lowest, *allowed) : *allowed;
            if (path == "/" || path.empty())
                break;
            const auto slash = path.find_last_of('/');
            // Cutting "/a" at its slash would leave an empty path, so it becomes "/", where the
            // loop ends after one last read.
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
        break;
    }
    return lowest;
}

} // namespace

std::optional<std::size_t> quotaProcessors(std::string_view cpuMax) {
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, space);
    const std::string_view periodText = cpuMax.substr(space + 1);
    unsigned long long quota = 0;
    unsigned long long period = 0;
    const auto parsed = [](std::string_view text, unsigned long long& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    // "max" is no number and fails here, which is how an unlimited group yields nothing. A zero
    // period must not reach the division.
    if (!parsed(quotaText, quota) || !parsed(periodText, period) || quota == 0 || period == 0)
        return std::nullopt;
    // 250000 of 100000 gives 349999 / 100000 = 3, and 50000 gives 1, so a small quota does not
    // round to zero.
    return static_cast<std::size_t>((quota + period - 1) / period);
}

std::size_t usableProcessors() {
    std::size_t count = affinityProcessors().value_or(0);
    if (count == 0) {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<std::size_t>(online) : 1;
    }
    // A mask of 8 CPUs with a quota of 2 gives 2; a quota above the mask changes nothing.
    if (const auto quota = quotaOfGroups())
        count = std::min(count, *quota);
    return std::max<std::size_t>(1, count);
}

} // namespace sorvane::platform
