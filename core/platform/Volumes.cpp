#include "platform/Volumes.h"

#include "platform/Descriptor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

namespace sorvane::platform {

namespace {

constexpr long bcachefsMagic = 0xca451a4e;

// The first version of XFS's geometry answer: every XFS kernel knows it, and it carries
// the feature flags.
struct XfsGeometry {
    std::uint32_t blocksize, rtextsize, agblocks, agcount, logblocks, sectsize, inodesize, imaxpct;
    std::uint64_t datablocks, rtblocks, rtextents, logstart;
    unsigned char uuid[16];
    std::uint32_t sunit, swidth;
    std::int32_t version;
    std::uint32_t flags;
    std::uint32_t logsectsize, rtsectsize, dirblocksize;
};
constexpr unsigned long xfsGeometryRequest = _IOR('X', 100, XfsGeometry);
constexpr std::uint32_t xfsReflinkFlag = 0x100000;

// Whether an XFS volume may share blocks between files. Only a folder or a regular file
// is opened to ask; when the answer can't be had, sharing is assumed, which costs a
// little time but never overstates what removing a file frees.
bool xfsMayShare(const char* path) {
    struct stat before {};
    if (::lstat(path, &before) != 0 || !(S_ISDIR(before.st_mode) || S_ISREG(before.st_mode)))
        return true;
    const Descriptor fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != before.st_ino ||
        opened.st_dev != before.st_dev)
        return true;
    XfsGeometry geometry{};
    if (::ioctl(fd.get(), xfsGeometryRequest, &geometry) != 0)
        return true;
    return (geometry.flags & xfsReflinkFlag) != 0;
}

} // namespace

std::pair<std::int64_t, std::int64_t> volumeCapacity(const char* path) {
    struct statvfs statistics;
    if (::statvfs(path, &statistics) != 0)
        return {0, 0};
    const auto unit = static_cast<std::int64_t>(statistics.f_frsize);
    return {static_cast<std::int64_t>(statistics.f_blocks) * unit,
            static_cast<std::int64_t>(statistics.f_bavail) * unit};
}

VolumeFeatures volumeFeatures(const char* path) {
    // Reflinks share extents without a per-file count of who shares them, so clone counts
    // stay unsupported; what a file holds alone is the part of its extent map that isn't
    // marked shared.
    struct statfs statistics;
    if (::statfs(path, &statistics) != 0)
        return {};
    bool shares = false;
    switch (statistics.f_type) {
    case BTRFS_SUPER_MAGIC:
    case bcachefsMagic:
        shares = true;
        break;
    case XFS_SUPER_MAGIC:
        shares = xfsMayShare(path);
        break;
    default:
        break;
    }
    if (!shares || statistics.f_bsize <= 0)
        return {};
    return {true, false, static_cast<std::int64_t>(statistics.f_bsize)};
}

void raiseOpenFileLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace sorvane::platform
