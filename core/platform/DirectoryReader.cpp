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

bool read(int directory, const char* name, FileStatus& status) {
    struct statx buffer;
    if (::statx(directory, name, statusFlags, statusMask, &buffer) != 0)
        return false;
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
    return true;
}

int open(int directory, const char* name) {
    int fd;
    do
        fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool statusAt(int directory, const char* name, FileStatus& status) {
    return read(directory, name, status);
}

bool statusOf(const char* path, FileStatus& status) {
    return read(AT_FDCWD, path, status);
}

int openDirectoryAt(int directory, const char* name) {
    return open(directory, name);
}

int openDirectory(const char* path) {
    return open(AT_FDCWD, path);
}

void closeDescriptor(int descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
}

DirectoryReader::DirectoryReader()
    : buffer_(new char[bufferSize]) {}

long DirectoryReader::readBatch(int directory) {
    ssize_t filled;
    do
        filled = ::getdents64(directory, buffer_.get(), bufferSize);
    while (filled < 0 && errno == EINTR);
    return static_cast<long>(filled);
}

} // namespace sorvane::platform
