// A FUSE file system that shows a folder as it is but numbers none of the entries it lists:
// every record of a listing, "." included, carries the inode FUSE uses for "unknown", as
// sshfs and other file systems over libfuse's high-level API do. What stat says of each
// entry is right (libfuse numbers the nodes itself).
//
//   sorvane-unnumbered-fs SOURCE MOUNTPOINT [FUSE OPTIONS…]
//
// Runs in the foreground until unmounted. Reads only.

#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string source;

std::string real(const char* path) {
    return source + path;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    return ::lstat(real(path).c_str(), st) == 0 ? 0 : -errno;
}

int readlink(const char* path, char* buffer, size_t size) {
    const ssize_t n = ::readlink(real(path).c_str(), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    DIR* folder = ::opendir(real(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent* entry = ::readdir(folder)) {
        // No attributes: the kernel is told the inode is unknown.
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    ::closedir(folder);
    return 0;
}

int open(const char* path, fuse_file_info* info) {
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(real(path).c_str(), O_RDONLY);
    if (fd < 0)
        return -errno;
    info->fh = static_cast<uint64_t>(fd);
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    const ssize_t n = ::pread(static_cast<int>(info->fh), buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int release(const char*, fuse_file_info* info) {
    ::close(static_cast<int>(info->fh));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [FUSE OPTIONS…]\n", argv[0]);
        return 2;
    }
    source = argv[1];
    fuse_operations operations{};
    operations.getattr = getattr;
    operations.readlink = readlink;
    operations.readdir = readdir;
    operations.open = open;
    operations.read = read;
    operations.release = release;
    std::vector<char*> arguments{argv[0], argv[2], const_cast<char*>("-f"),
                                 const_cast<char*>("-s")};
    for (int i = 3; i < argc; ++i)
        arguments.push_back(argv[i]);
    return fuse_main(static_cast<int>(arguments.size()), arguments.data(), &operations, nullptr);
}
