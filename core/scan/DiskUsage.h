#pragma once

#include "platform/ProcessUse.h"
#include "scan/SizeResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvane {

namespace platform {
class ProcessUsage;
}

// What a volume can report beyond block counts.
struct VolumeSupport {
    bool privateSize = false;
    bool cloneCounts = false;
    std::int64_t blockSize = 0; // the unit private sizes are counted in
    friend bool operator==(const VolumeSupport&, const VolumeSupport&) = default;
};

// Volume support by device, shared by the measurements of one measureAll call. The lock
// is never held while probing.
class VolumeSupportCache {
public:
    VolumeSupport support(std::int32_t device, const std::string& path);

private:
    std::mutex lock;
    std::unordered_map<std::int32_t, VolumeSupport> byDevice;
};

namespace DiskUsage {

// Measures one path on the calling thread. A cancelled measurement comes back with
// isPartial set.
SizeResult measure(const std::string& path, bool detectClones, std::stop_token stop = {});

// Measures each distinct path once, several at a time. `detectClones` is asked once per
// path from a worker thread; `onEach` runs on the calling thread, one call at a time,
// with the number of results so far. Measurements cut short by `stop` are left out.
std::map<std::string, SizeResult> measureAll(
    const std::vector<std::string>& paths, std::function<bool(const std::string&)> detectClones,
    std::function<void(std::size_t, const SizeResult&)> onEach = {}, std::stop_token stop = {});

// As measureAll, and each result's `held` has what of `programs` the walk met in its tree:
// the path itself, the folders and files in it (each name of a hard-linked file), and the
// folders it lists but does not enter (other volumes and mounts).
std::map<std::string, SizeResult>
measureAll(const platform::ProcessUsage& programs, const std::vector<std::string>& paths,
           std::function<bool(const std::string&)> detectClones,
           std::function<void(std::size_t, const SizeResult&)> onEach = {},
           std::stop_token stop = {});

// The programs of `programs` that hold something in the tree at `path`, as a scan's
// measurement finds them; none when `path` cannot be read, nothing when `stop` ended the
// walk first.
std::optional<std::vector<ProcessUse>>
usersOf(const std::string& path, const platform::ProcessUsage& programs, std::stop_token stop = {});

// (total, free) bytes of the volume holding `path`; (0, 0) when it cannot be read.
std::pair<std::int64_t, std::int64_t> volumeCapacity(const std::string& path);

// How many measurements run at once.
std::size_t width();

} // namespace DiskUsage

} // namespace sorvane
