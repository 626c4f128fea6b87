#include "platform/Volumes.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

namespace sorvane::platform {

std::pair<std::int64_t, std::int64_t> volumeCapacity(const char* path) {
    struct statvfs statistics;
    if (::statvfs(path, &statistics) != 0)
        return {0, 0};
    const auto unit = static_cast<std::int64_t>(statistics.f_frsize);
    return {static_cast<std::int64_t>(statistics.f_blocks) * unit,
            static_cast<std::int64_t>(statistics.f_bavail) * unit};
}

VolumeFeatures volumeFeatures(const char* path) {
    // No Linux file system reports private sizes or clone reference counts today
    // (reflinks share extents without a per-file count of what is shared).
    struct statvfs statistics;
    if (::statvfs(path, &statistics) != 0)
        return {};
    return {};
}

void raiseOpenFileLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace sorvane::platform
