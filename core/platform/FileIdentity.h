#pragma once

#include <cstdint>
#include <functional>

namespace sorvane::platform {

// A device number as the walk records it (FileStatus::device) from its major and minor
// numbers, which statx gives apart, stat packs into st_dev (major(), minor()) and
// /proc/PID/maps prints in hex: one encoding, so that all three compare equal.
std::int32_t deviceNumber(unsigned major, unsigned minor);

// A file or folder itself, whatever its names: its device (see deviceNumber) and inode.
struct FileIdentity {
    std::int32_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace sorvane::platform

template <> struct std::hash<sorvane::platform::FileIdentity> {
    std::size_t operator()(const sorvane::platform::FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}((id.inode * 0x9e3779b97f4a7c15ULL) ^
                                          static_cast<std::uint32_t>(id.device));
    }
};
