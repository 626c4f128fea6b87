#include "platform/DirectoryReader.h"

#include "platform/Descriptor.h"
#include "platform/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sorvane::platform {

namespace {

// Only what measuring uses; the device numbers and attributes come with every answer.
constexpr unsigned statusMask = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_BLOCKS | STATX_MTIME;
// Cached attributes are good enough for sizes and spare network file systems a round trip.
constexpr int statusFlags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;

int read(int directory, const char* name, FileStatus& status) {
    struct statx buffer;
    if (::statx(directory, name, statusFlags, statusMask, &buffer) != 0)
        return errno;
    switch (buffer.stx_mode & S_IFMT) {
    case S_IFREG:
        status.kind = FileStatus::Kind::regular;
        break;
    case S_IFDIR:
        status.kind = FileStatus::Kind::directory;
        break;
    case S_IFLNK:
        status.kind = FileStatus::Kind::symbolicLink;
        break;
    default:
        status.kind = FileStatus::Kind::other;
    }
    status.device = deviceNumber(buffer.stx_dev_major, buffer.stx_dev_minor);
    status.inode = buffer.stx_ino;
    status.links = buffer.stx_nlink;
    status.allocated = static_cast<std::int64_t>(buffer.stx_blocks) * 512;
    status.modifiedSeconds = buffer.stx_mtime.tv_sec;
    status.modifiedNanoseconds = buffer.stx_mtime.tv_nsec;
    const auto known = buffer.stx_attributes_mask & buffer.stx_attributes;
    status.compressed = (known & STATX_ATTR_COMPRESSED) != 0;
    status.mountRoot = (known & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
}

int open(int directory, const char* name) {
    int fd;
    do
        fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::int64_t wholeBlocks(std::uint64_t bytes, std::int64_t blockSize) {
    if (blockSize <= 0)
        return static_cast<std::int64_t>(bytes);
    const auto unit = static_cast<std::uint64_t>(blockSize);
    return static_cast<std::int64_t>((bytes + unit - 1) / unit * unit);
}

// The data of an inline extent: up to the end of the file, within the extent.
std::int64_t inlineBytes(int fd, const fiemap_extent& extent) {
    const auto length = static_cast<std::int64_t>(extent.fe_length);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return length;
    return std::clamp<std::int64_t>(st.st_size - static_cast<std::int64_t>(extent.fe_logical), 0,
                                    length);
}

// Sums the unshared extents of an open file, a batch of extents per call. Data kept inline
// in the file system's metadata (small files on btrfs) takes no block of its own: it
// counts by its length, so the sum stays a floor of what removing the file frees.
std::optional<std::int64_t> privateBytes(int fd, std::int64_t blockSize) {
    // Most files have one extent; a fragmented one takes a few more calls.
    constexpr std::uint32_t batch = 64;
    alignas(fiemap) unsigned char buffer[sizeof(fiemap) + batch * sizeof(fiemap_extent)];
    auto* map = reinterpret_cast<fiemap*>(buffer);
    const fiemap_extent* extents = map->fm_extents;
    std::int64_t total = 0;
    for (std::uint64_t start = 0;;) {
        std::memset(map, 0, sizeof(fiemap));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = batch;
        // No FIEMAP_FLAG_SYNC: reading must not write the file's dirty pages out.
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return std::nullopt;
        const std::uint32_t mapped = std::min(map->fm_mapped_extents, batch);
        for (std::uint32_t i = 0; i < mapped; ++i) {
            const fiemap_extent& extent = extents[i];
            if (!(extent.fe_flags & FIEMAP_EXTENT_SHARED))
                total += extent.fe_flags & FIEMAP_EXTENT_DATA_INLINE
                             ? inlineBytes(fd, extent)
                             : wholeBlocks(extent.fe_length, blockSize);
            if (extent.fe_flags & FIEMAP_EXTENT_LAST)
                return total;
        }
        if (mapped < batch)
            return total;
        const std::uint64_t next = extents[mapped - 1].fe_logical + extents[mapped - 1].fe_length;
        if (next <= start)
            return total;
        start = next;
    }
}

} // namespace

std::optional<std::int64_t> privateBytesAt(int directory, const char* name,
                                           std::int64_t blockSize) {
    // Non-blocking and without a controlling terminal, in case the name now stands for
    // something other than the regular file it was.
    int fd;
    do
        fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    const Descriptor file(fd);
    if (!file.valid())
        return std::nullopt;
    return privateBytes(file.get(), blockSize);
}

std::optional<std::int64_t> privateBytesOf(const char* path, std::int64_t blockSize) {
    return privateBytesAt(AT_FDCWD, path, blockSize);
}

bool statusAt(int directory, const char* name, FileStatus& status, int& error) {
    error = read(directory, name, status);
    return error == 0;
}

bool statusOf(const char* path, FileStatus& status) {
    return read(AT_FDCWD, path, status) == 0;
}

int openDirectoryAt(int directory, const char* name, int& error) {
    const int fd = open(directory, name);
    error = fd < 0 ? errno : 0;
    return fd;
}

int openDirectory(const char* path) {
    return open(AT_FDCWD, path);
}

int openDirectory(const char* path, int& error) {
    return openDirectoryAt(AT_FDCWD, path, error);
}

bool keepDescriptorsToThisThread() {
    // Unsharing and closing in one call: a copy of a descriptor another thread holds (a
    // pipe's end, a lock) is never kept open by this thread.
    return ::close_range(3, ~0U, CLOSE_RANGE_UNSHARE) == 0;
}

void closeDescriptor(int descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
}

bool identityOf(int descriptor, std::int32_t& device, std::uint64_t& inode) {
    struct statx buffer;
    if (::statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &buffer) != 0)
        return false;
    device = deviceNumber(buffer.stx_dev_major, buffer.stx_dev_minor);
    inode = buffer.stx_ino;
    return true;
}

std::int32_t deviceNumber(unsigned major, unsigned minor) {
    return static_cast<std::int32_t>(makedev(major, minor));
}

bool vanished(int error) {
    return error == ENOENT || error == ENOTDIR;
}

DirectoryReader::DirectoryReader(std::size_t size)
    : size_(size)
    , buffer_(new char[size]) {}

long DirectoryReader::readBatch(int directory) {
    ssize_t filled;
    do
        filled = ::getdents64(directory, buffer_.get(), size_);
    while (filled < 0 && errno == EINTR);
    return filled < 0 ? -static_cast<long>(errno) : static_cast<long>(filled);
}

std::optional<std::uint64_t> DirectoryReader::selfInode(long filled) const {
    for (long offset = 0; offset < filled;) {
        const char* record = buffer_.get() + offset;
        std::uint16_t length;
        std::memcpy(&length, record + recordLengthOffset, sizeof length);
        offset += length;
        if (record[nameOffset] == '.' && record[nameOffset + 1] == 0) {
            std::uint64_t inode; // the record's first field
            std::memcpy(&inode, record, sizeof inode);
            return inode;
        }
    }
    return std::nullopt;
}

} // namespace sorvane::platform
