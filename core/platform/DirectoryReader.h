#pragma once

// Reading folders and file status relative to directory descriptors: no path strings
// per entry, one getdents64 batch per buffer-full and one statx per entry.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

namespace sorvane::platform {

// What measuring needs to know of one file, read without following a final link.
struct FileStatus {
    enum class Kind : std::uint8_t { regular, directory, symbolicLink, other };

    Kind kind = Kind::other;
    std::int32_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t links = 1;
    std::int64_t allocated = 0; // bytes in blocks on disk
    std::int64_t modifiedSeconds = 0;
    std::uint32_t modifiedNanoseconds = 0;
    bool compressed = false; // the file system stores it compressed
    bool mountRoot = false;  // the root of a mount, bind mounts of the same device included
};

// `name` relative to the open folder `directory` (or to the working folder when it is
// AT_FDCWD). False when the status cannot be read; `error` then holds the errno value
// that says why.
bool statusAt(int directory, const char* name, FileStatus& status, int& error);
bool statusOf(const char* path, FileStatus& status);

// Opens a folder for listing without following a final link; -1 on failure, with the
// errno value in `error`.
int openDirectoryAt(int directory, const char* name, int& error);
int openDirectory(const char* path);
int openDirectory(const char* path, int& error);
// The longest path the kernel opens (PATH_MAX less its terminating NUL).
constexpr std::size_t longestPath = 4095;
void closeDescriptor(int descriptor);

// Gives the calling thread a descriptor table of its own, without the descriptors it
// shared until now (standard input, output and error stay). Workers that open and close
// a folder each, many at once, contend for the one table's lock of a process otherwise,
// and on a machine with many processors that lock takes more time than the walk. From
// then on, no descriptor the thread opens may be handed to another thread, and the thread
// must end before the process relies on its own descriptors being closed. Only for
// threads that the caller started and that end. False, with nothing changed, where the
// kernel cannot (before Linux 5.9).
bool keepDescriptorsToThisThread();

// The bytes of the regular file `name` in the open folder `directory` that no other file
// shares: its extents that the file system does not mark
// shared, each counted in whole blocks of `blockSize`. Inline, unwritten and delayed
// extents are the file's own. A shared extent may be shared with another part of the same
// tree, or even of the same file, so this is a floor. Nothing when the file cannot be
// opened or its extent map cannot be read.
std::optional<std::int64_t> privateBytesAt(int directory, const char* name, std::int64_t blockSize);
std::optional<std::int64_t> privateBytesOf(const char* path, std::int64_t blockSize);

// Device and inode of an open file; false when they cannot be read.
bool identityOf(int descriptor, std::int32_t& device, std::uint64_t& inode);

// True for the errors of a name that is no longer there: gone (ENOENT), or a folder that
// was replaced by a file or a link (ENOTDIR). Folders change while they are read.
bool vanished(int error);

// Lists folders through one reused buffer: the one lister of the core, for the scan's
// walks, the removal and the Trash, and every other folder read.
class DirectoryReader {
public:
    static constexpr std::size_t bufferSize = 262'144;     // for walks over whole trees
    static constexpr std::size_t smallBufferSize = 32'768; // for a folder now and then

    explicit DirectoryReader(std::size_t size = bufferSize);
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Calls `onSelf(inode)` once before any entry, with the folder's own inode as its
    // listing gives it for "." (or nothing when the first batch lacks "."), then
    // `onEntry(name, length)` for each entry except "." and "..". Either returns false to
    // end the listing early; an `onEntry` that takes a third argument also gets the
    // entry's type as the listing gives it (a DT_ value, DT_UNKNOWN when the file system
    // does not say). False when reading the listing failed, at the first batch or
    // later, with the errno value in `error`; the entries before the failure were still
    // reported.
    template <class OnSelf, class OnEntry>
    bool forEachEntry(int directory, OnSelf&& onSelf, OnEntry&& onEntry, int& error) {
        for (bool first = true;; first = false) {
            const long filled = readBatch(directory);
            if (filled == 0)
                return true;
            if (filled < 0) {
                error = static_cast<int>(-filled);
                return false;
            }
            if (first && !onSelf(selfInode(filled)))
                return true;
            for (long offset = 0; offset < filled;) {
                const char* record = buffer_.get() + offset;
                std::uint16_t length;
                std::memcpy(&length, record + recordLengthOffset, sizeof length);
                const char* name = record + nameOffset;
                offset += length;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                if constexpr (std::is_invocable_v<OnEntry, const char*, std::size_t,
                                                  unsigned char>) {
                    if (!onEntry(name, std::strlen(name),
                                 static_cast<unsigned char>(record[typeOffset])))
                        return true;
                } else if (!onEntry(name, std::strlen(name))) {
                    return true;
                }
            }
        }
    }

private:
    // Layout of a getdents64 record: inode (8), offset (8), length (2), type (1), name.
    static constexpr std::size_t recordLengthOffset = 16;
    static constexpr std::size_t typeOffset = 18;
    static constexpr std::size_t nameOffset = 19;

    // Bytes read, 0 at the end, or minus the errno value.
    long readBatch(int directory);
    // The inode of "." among the first `filled` bytes of the buffer. File systems list
    // it anywhere, not always first.
    std::optional<std::uint64_t> selfInode(long filled) const;

    std::size_t size_;
    std::unique_ptr<char[]> buffer_;
};

} // namespace sorvane::platform
