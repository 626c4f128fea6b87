#pragma once

#include <cstdint>
#include <functional>

namespace sorvane {

// Identifies one piece of storage held by several names or clones.
struct SharedFileKey {
    enum class Kind : std::uint8_t { cloneFamily = 0, hardLink = 1 };

    Kind kind = Kind::hardLink;
    std::int32_t device = 0;
    std::uint64_t id = 0; // clone identifier, or file identifier for a hard link

    friend bool operator==(const SharedFileKey&, const SharedFileKey&) = default;
    friend auto operator<=>(const SharedFileKey&, const SharedFileKey&) = default;
};

// How a piece of shared storage is held.
struct SharedFileCount {
    std::uint32_t seen = 0;  // members found inside the measured tree
    std::uint32_t total = 0; // members that exist on the volume
    std::int64_t bytes = 0;  // freed once every member is gone

    friend bool operator==(const SharedFileCount&, const SharedFileCount&) = default;
};

} // namespace sorvane

template <> struct std::hash<sorvane::SharedFileKey> {
    std::size_t operator()(const sorvane::SharedFileKey& key) const noexcept {
        std::size_t h = std::hash<std::uint64_t>{}(key.id);
        h ^= std::hash<std::int64_t>{}((static_cast<std::int64_t>(key.device) << 8) |
                                       static_cast<std::int64_t>(key.kind)) +
             0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
