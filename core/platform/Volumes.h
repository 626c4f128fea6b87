#pragma once

#include <cstdint>
#include <utility>

namespace sorvane::platform {

// (total, free) bytes of the volume holding `path`: total blocks and the blocks
// unprivileged users may take, times the fundamental block size. (0, 0) when the
// volume statistics cannot be read.
std::pair<std::int64_t, std::int64_t> volumeCapacity(const char* path);

// What the volume holding `path` can report beyond block counts.
struct VolumeFeatures {
    bool privateSize = false;   // a per-file count of blocks no other file shares
    bool cloneCounts = false;   // clone identifiers and clone reference counts
    std::int64_t blockSize = 0; // the unit private sizes are counted in, with privateSize
};

// Decided by the kind of file system, once per volume: those that share extents between
// files (btrfs, bcachefs, XFS with reflink) report a private size through
// privateBytesAt (DirectoryReader.h). No Linux file system reports clone counts.
VolumeFeatures volumeFeatures(const char* path);

// Raises the soft limit on open files to the hard limit: every walker holds one
// descriptor per level of depth and several walkers run at once.
void raiseOpenFileLimit();

} // namespace sorvane::platform
