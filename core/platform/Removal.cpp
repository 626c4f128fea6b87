#include "platform/Removal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorvane::platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(other.fd_) {
        other.fd_ = -1;
    }
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

[[noreturn]] void fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// Opens the folder at an absolute path one component at a time, refusing a symbolic
// link anywhere on the way.
Descriptor openFolder(const std::string& path) {
    Descriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        fail(errno, path);
    std::size_t start = 0;
    while (start < path.size()) {
        while (start < path.size() && path[start] == '/')
            ++start;
        if (start >= path.size())
            break;
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        Descriptor next(::openat(current.get(), component.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            fail(errno, path);
        current = std::move(next);
        start = end;
    }
    return current;
}

// The parent folder's descriptor and the last component of an absolute path.
std::pair<Descriptor, std::string> openParent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos || trimmed == "/")
        fail(EINVAL, path);
    const std::string parent = slash == 0 ? "/" : trimmed.substr(0, slash);
    return {openFolder(parent), trimmed.substr(slash + 1)};
}

// Everything inside an open folder; the first error is kept, the rest goes on.
void removeInside(int folder, int& firstError);

// Removes `name` inside `parent`: a folder is opened without following links, emptied
// and removed; anything else (a symbolic link included) is unlinked as it is.
void removeEntry(int parent, const char* name, int& firstError) {
    if (::unlinkat(parent, name, 0) == 0)
        return;
    const int unlinkError = errno;
    if (unlinkError != EISDIR && unlinkError != EPERM) {
        if (unlinkError != ENOENT && firstError == 0)
            firstError = unlinkError;
        return;
    }
    Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        const int openError = errno;
        if (openError == ENOENT)
            return;
        // Not a folder after all (EPERM on a file we may not remove), or a folder that was
        // swapped for a link meanwhile: the link goes, as a link.
        if (openError == ENOTDIR || openError == ELOOP) {
            if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
                return;
            if (firstError == 0)
                firstError = errno;
            return;
        }
        if (firstError == 0)
            firstError = openError;
        return;
    }
    removeInside(folder.get(), firstError);
    folder = Descriptor();
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && firstError == 0)
        firstError = errno;
}

void removeInside(int folder, int& firstError) {
    const int listFd = ::dup(folder);
    if (listFd < 0) {
        if (firstError == 0)
            firstError = errno;
        return;
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        if (firstError == 0)
            firstError = errno;
        ::close(listFd);
        return;
    }
    // Names first, then removal, so the listing is not disturbed by our own unlinks.
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0 && firstError == 0)
                firstError = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        removeEntry(folder, name.c_str(), firstError);
}

} // namespace

void removeTree(const std::string& path) {
    auto [parent, name] = openParent(path);
    int firstError = 0;
    struct stat st;
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(errno, path);
    removeEntry(parent.get(), name.c_str(), firstError);
    if (firstError != 0)
        fail(firstError, path);
}

std::vector<std::string> removeContents(const std::string& path) {
    Descriptor folder = openFolder(path);
    struct stat own;
    const bool ownKnown = ::fstat(folder.get(), &own) == 0;

    const int listFd = ::dup(folder.get());
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        const int error = errno;
        if (listFd >= 0)
            ::close(listFd);
        fail(error, path);
    }
    std::vector<std::string> names;
    for (const dirent* entry; (entry = ::readdir(dir));)
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);

    std::vector<std::string> skipped;
    for (const std::string& name : names) {
        struct stat st;
        const bool entryKnown =
            ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (ownKnown && entryKnown && st.st_dev != own.st_dev) {
            skipped.push_back(name); // a mount point: another volume is never touched
            continue;
        }
        int error = 0;
        removeEntry(folder.get(), name.c_str(), error);
        if (error != 0)
            skipped.push_back(name);
    }
    return skipped;
}

void moveToTrash(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved)
        return;
    std::string message = error ? error->message : "could not move it to the Trash";
    int code = EIO;
    if (error && error->domain == G_IO_ERROR) {
        if (error->code == G_IO_ERROR_PERMISSION_DENIED)
            code = EACCES;
        else if (error->code == G_IO_ERROR_NOT_FOUND)
            code = ENOENT;
        else if (error->code == G_IO_ERROR_NOT_SUPPORTED)
            code = ENOTSUP;
    }
    if (error)
        g_error_free(error);
    throw std::system_error(code, std::generic_category(), message);
}

} // namespace sorvane::platform
