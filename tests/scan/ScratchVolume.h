#pragma once

// Real file systems for tests: a small sparse image made with the file system's own mkfs,
// attached to a loop device and mounted, or a tmpfs. Needs root, loop devices and the
// kernel's support for the file system; without them `make` says why not, for a skip.

#include <filesystem>
#include <memory>
#include <string>

namespace sorvane::test {

class ScratchVolume {
public:
    enum class Kind { btrfs, xfs, xfsWithoutReflink, ext4, tmpfs };

    // A new volume of `kind` mounted at folder/name; the image lies next to it. Nothing,
    // with `whyNot` set, when it cannot be made here.
    static std::unique_ptr<ScratchVolume> make(Kind kind, const std::filesystem::path& folder,
                                               std::string& whyNot);

    // Unmounts; the loop device detaches itself once the volume is unmounted.
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    const std::filesystem::path& path() const { return mountPoint_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return mountPoint_ / relative;
    }

    // Writes every dirty file of the volume out, so extents are on disk and final.
    void sync() const;

    // Takes every free block of the volume, root's reserve included, into one file at its
    // root (`filler()`), until a new file cannot take a byte (ENOSPC). False when it
    // could not be filled so.
    bool fill() const;
    std::filesystem::path filler() const { return mountPoint_ / ".filler"; }

    static const char* name(Kind kind);

    // In a test program, once, before any thread is started: later mounts go into a mount
    // namespace of the program's own, so that whatever ends the program, they end with it.
    // Does nothing where that is not allowed.
    static void isolateMounts();

private:
    explicit ScratchVolume(std::filesystem::path mountPoint)
        : mountPoint_(std::move(mountPoint)) {}

    std::filesystem::path mountPoint_;
};

} // namespace sorvane::test
