#include "platform/DirectoryReader.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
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
    status.device = static_cast<std::int32_t>(makedev(buffer.stx_dev_major, buffer.stx_dev_minor));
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

} // namespace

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

void closeDescriptor(int descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
}

bool identityOf(int descriptor, std::int32_t& device, std::uint64_t& inode) {
    struct statx buffer;
    if (::statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &buffer) != 0)
        return false;
    device = static_cast<std::int32_t>(makedev(buffer.stx_dev_major, buffer.stx_dev_minor));
    inode = buffer.stx_ino;
    return true;
}

bool vanished(int error) {
    return error == ENOENT || error == ENOTDIR;
}

DirectoryReader::DirectoryReader()
    : buffer_(new char[bufferSize]) {}

long DirectoryReader::readBatch(int directory) {
    ssize_t filled;
    do
        filled = ::getdents64(directory, buffer_.get(), bufferSize);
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
