/*
 * Makes real file systems for tests and takes them down again. `make` goes from a sparse image
 * through the matching mkfs and a loop device to a mount, while a tmpfs is mounted directly. A
 * failed step ends the chain with a null result, so an object exists only for a volume that was
 * mounted, and its destructor unmounts it. `isolateMounts` must run before `make` for the mounts
 * to land in the program's own namespace; `fill` and `sync` work on the mounted volume.
 */
#include "ScratchVolume.h"

#include "support/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace sorvane::test {

namespace fs = std::filesystem;

namespace {

constexpr off_t imageSize = 300 << 20; // the smallest XFS that mkfs.xfs makes

// Looks in fixed folders, not in PATH, which may lack the sbin ones. The first executable match
// wins; an empty string means that none was found.
std::string findTool(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
        if (::access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return (fs::path(folder) / name).string();
    return {};
}

// `error` is passed in rather than read from errno here, so a caller can save it before a `close`
// that may overwrite it.
std::string reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// A loop device attached to an image. It detaches itself once neither this descriptor
// nor a mount uses it.
struct Loop {
    std::string device;
    // -1 means not attached. Otherwise the caller owns it and must keep it open until the device
    // is mounted.
    int descriptor = -1;
};

Loop attach(const fs::path& image, std::string& whyNot) {
    Loop loop;
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        whyNot = reason("no loop devices here (/dev/loop-control)", errno);
        return loop;
    }
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (backing < 0)
        whyNot = reason("cannot open the image", errno);
    // Other programs take free devices too: try again when one was taken in between.
    for (int attempt = 0; backing >= 0 && loop.descriptor < 0 && attempt < 10; ++attempt) {
        // This only names a free device and does not reserve it, so another program can attach it
        // before the LOOP_CONFIGURE below.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            whyNot = reason("no free loop device", errno);
            break;
        }
        const std::string device = "/dev/loop" + std::to_string(number);
        const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            whyNot = reason("cannot open " + device, errno);
            break;
        }
        loop_config config{};
        config.fd = static_cast<__u32>(backing);
        // Set in the same call that attaches the image, so there is no moment at which the device
        // is attached but would outlive its users.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
            loop = {device, fd};
            break;
        }
        const int error = errno;
        ::close(fd);
        // EBUSY means that another program took this number first, and the loop asks for a new
        // one. Any other error would likely recur, so it ends the search.
        if (error != EBUSY) {
            whyNot = reason("cannot attach " + device, error);
            break;
        }
    }
    // The loop driver holds its own reference to the image once attached, so this descriptor is
    // not needed after success either.
    if (backing >= 0)
        ::close(backing);
    ::close(control);
    return loop;
}

// Makes the file system in the image with its own mkfs; false with `whyNot` set.
bool makeFileSystem(ScratchVolume::Kind kind, const fs::path& image, std::string& whyNot) {
    using Kind = ScratchVolume::Kind;
    // Both XFS kinds share mkfs.xfs and differ only in the options below. A tmpfs never gets here,
    // as `make` returns before.
    const std::string tool = kind == Kind::btrfs  ? "mkfs.btrfs"
                             : kind == Kind::ext4 ? "mkfs.ext4"
                                                  : "mkfs.xfs";
    const std::string path = findTool(tool);
    if (path.empty()) {
        whyNot = tool + " is missing (scripts/setup installs btrfs-progs and xfsprogs)";
        return false;
    }
    std::vector<std::string> command{path, "-q"};
    // Reflink is stated both ways, so the volume does not depend on the default of the installed
    // mkfs.xfs.
    if (kind == Kind::xfs)
        command.insert(command.end(), {"-m", "reflink=1"});
    else if (kind == Kind::xfsWithoutReflink)
        command.insert(command.end(), {"-m", "reflink=0"});
    else if (kind == Kind::ext4)
        command.push_back("-F");
    command.push_back(image.string());
    const ProcessOutput made = runProcess(command);
    if (made.status != 0) {
        whyNot = tool + " failed: " + made.err;
        return false;
    }
    return true;
}

} // namespace

// Besides messages, `make` uses this text as the mount folder's name and as the file system type
// for mount, except for `xfsWithoutReflink`.
const char* ScratchVolume::name(Kind kind) {
    switch (kind) {
    case Kind::btrfs:
        return "btrfs";
    case Kind::xfs:
        return "xfs";
    case Kind::xfsWithoutReflink:
        return "xfs without reflink";
    case Kind::ext4:
        return "ext4";
    case Kind::tmpfs:
        return "tmpfs";
    }
    return "?";
}

void ScratchVolume::isolateMounts() {
    // A new namespace starts with the old one's propagation settings. Without making everything
    // below "/" private, mounts made here could still spread to the namespace it was copied from.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

std::unique_ptr<ScratchVolume> ScratchVolume::make(Kind kind, const fs::path& folder,
                                                   std::string& whyNot) {
    const std::string label = name(kind);
    if (::geteuid() != 0) {
        whyNot = "mounting needs root";
        return nullptr;
    }
    // `xfsWithoutReflink` is mounted at "xfs-plain" with its image at "xfs-plain.img", so it can
    // stand beside an `xfs` volume in the same folder.
    const fs::path mountPoint = folder / (kind == Kind::xfsWithoutReflink ? "xfs-plain" : label);
    fs::create_directories(mountPoint);
    const char* type = kind == Kind::xfsWithoutReflink ? "xfs" : label.c_str();
    if (kind == Kind::tmpfs) {
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64m") != 0) {
            whyNot = reason("cannot mount a tmpfs", errno);
            return nullptr;
        }
        return std::unique_ptr<ScratchVolume>(new ScratchVolume(mountPoint));
    }

    const fs::path image = mountPoint.string() + ".img";
    // O_EXCL refuses an image that already exists, so a second volume of the same kind needs
    // another folder.
    const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, imageSize) == 0; // sparse
    if (fd >= 0)
        ::close(fd);
    if (!sized) {
        whyNot = reason("cannot make the image", errno);
        return nullptr;
    }
    if (!makeFileSystem(kind, image, whyNot))
        return nullptr;
    const Loop loop = attach(image, whyNot);
    if (loop.descriptor < 0)
        return nullptr;
    // The descriptor must stay open until this call is over: closing it earlier would leave the
    // device without a user, and it would detach.
    const bool mounted = ::mount(loop.device.c_str(), mountPoint.c_str(), type, 0, nullptr) == 0;
    const int error = errno;
    ::close(loop.descriptor); // the mount keeps the device now, or nothing does
    if (!mounted) {
        whyNot = error == ENODEV ? "the kernel has no " + std::string(type) + " support"
                                 : reason("cannot mount " + label, error);
        return nullptr;
    }
    return std::unique_ptr<ScratchVolume>(new ScratchVolume(mountPoint));
}

ScratchVolume::~ScratchVolume() {
    // A process that still has a file open there (a child being reaped) keeps it busy
    // for a moment; in the end it is detached regardless.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::umount2(mountPoint_.c_str(), 0) == 0 || errno != EBUSY)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

bool ScratchVolume::fill() const {
    const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Allocated without writing, in ever smaller steps; then written, for what allocation
    // leaves (ext4 keeps blocks aside for delayed allocation until a sync).
    off_t end = ::lseek(fd, 0, SEEK_END);
    // Steps run 16 MiB, 4 MiB, 1 MiB, 256 KiB, 64 KiB, 16 KiB, 4 KiB. Each repeats until it fails,
    // then the next one fits into the smaller gaps left.
    for (off_t step = off_t{16} << 20; step >= 4096; step /= 4)
        while (::fallocate(fd, 0, end, step) == 0)
            end += step;
    const std::vector<char> zeros(4096, 0);
    // The fsync can release space that was held back, so writing is tried again, up to eight
    // rounds, until a round adds nothing.
    for (int round = 0; round < 8; ++round) {
        std::size_t written = 0;
        for (ssize_t n; (n = ::write(fd, zeros.data(), zeros.size())) > 0;)
            written += static_cast<std::size_t>(n);
        // Single bytes use up what a 4096-byte write no longer gets.
        for (ssize_t n; (n = ::write(fd, zeros.data(), 1)) > 0;)
            written += static_cast<std::size_t>(n);
        ::fsync(fd);
        if (written == 0)
            break;
    }
    ::close(fd);
    // Full is when a new file cannot take one byte.
    const fs::path probe = mountPoint_ / ".probe";
    const int test = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (test < 0)
        return false;
    // Only ENOSPC counts as full; a write that fails for another reason gives false.
    const bool full = ::write(test, "x", 1) < 0 && errno == ENOSPC;
    ::close(test);
    ::unlink(probe.c_str());
    return full;
}

void ScratchVolume::sync() const {
    // syncfs takes any descriptor on the file system, so the mount folder itself will do and no
    // file has to exist.
    const int fd = ::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

} // namespace sorvane::test
