#pragma once

#include "scan/SizeResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sorvane {

namespace platform {
class DirectoryReader;
struct FileStatus;
class ProcessUsage;
} // namespace platform

// Walks one path and keeps its accounting: storage that several names or clones share
// counts once, and storage shared with files outside the tree becomes shared-file keys.
// The accounting takes plain entries, so it does not depend on where they come from.
class BulkWalker {
public:
    struct Time {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
    };

    // Object types as the walk reports them.
    static constexpr std::uint32_t regularType = 1;
    static constexpr std::uint32_t directoryType = 2;
    static constexpr std::uint32_t symbolicLinkType = 5;

    struct Entry {
        std::optional<std::string> name; // directories only
        bool isFinderMetadata = false;   // named exactly ".DS_Store"; never a directory
        std::int32_t device = 0;
        std::uint32_t type = regularType;
        Time modified;
        std::uint64_t fileID = 0;
        std::uint32_t links = 1;    // 1 for directories
        std::int64_t allocated = 0; // 0 for directories
        std::optional<std::int64_t> privateSize;
        std::uint64_t cloneID = 0;
        std::uint32_t cloneCount = 0; // 0 when the volume did not report it
        bool compressed = false;      // a compressed file's private size means nothing
        // Its private size was asked for and could not be read (a file the user may not
        // open): it counts as shared, 0 exclusive, and as unreadable, so the figure stays
        // a floor.
        bool privateUnreadable = false;

        // Reads the private size with `read`, or marks it unreadable.
        template <class Read> void readPrivateSize(Read&& read) {
            privateSize = read();
            privateUnreadable = !privateSize;
            if (privateUnreadable)
                privateSize = 0;
        }
    };

    struct LinkGroup {
        std::uint32_t seen = 0; // names of this file found so far
        Entry file;             // the first name found
    };

    // Lets idle workers take over folders of a walk in progress.
    class Sharing {
    public:
        virtual ~Sharing() = default;
        // Cheap: asked before each subfolder is entered.
        virtual bool wanted() const = 0;
        // Takes over the folder at `relative` below the folder the walk began with, which
        // the listing showed with `inode`; `allocated` is its own blocks, as listed. It is
        // handed over by name, not by descriptor: a worker may keep its descriptors to
        // itself (see platform::keepDescriptorsToThisThread), and the taker opens it with
        // walkHanded. False when it cannot be taken (its whole name would be too long to
        // open by): the walker goes on with it itself.
        virtual bool give(std::string relative, std::uint64_t inode, std::int64_t allocated) = 0;
    };

    // The folders one measurement has entered, shared by all of its walkers. A folder
    // that is moved during the walk into a part not listed yet would otherwise be counted
    // a second time there; its files have one link each, so nothing else would notice.
    class EnteredFolders {
    public:
        // True the first time the folder is offered.
        bool enter(std::int32_t device, std::uint64_t inode);

    private:
        struct Hash {
            std::size_t operator()(const std::pair<std::int32_t, std::uint64_t>& key) const {
                return std::hash<std::uint64_t>{}(key.second ^
                                                  (static_cast<std::uint64_t>(key.first) << 40));
            }
        };
        std::mutex lock_;
        std::unordered_set<std::pair<std::int32_t, std::uint64_t>, Hash> folders_;
    };

    // Walkers of the same path share `entered`.
    BulkWalker(std::int32_t device, bool trustPrivateSize, bool cloneCounts,
               std::shared_ptr<EnteredFolders> entered = std::make_shared<EnteredFolders>());

    std::int32_t device;
    bool trustPrivateSize;
    bool cloneCounts;
    std::int64_t blockSize = 0; // the volume's unit for private sizes
    std::unordered_map<std::uint64_t, LinkGroup> linkGroups;
    std::unordered_map<std::uint64_t, SharedFileCount> families;
    std::int64_t loneBytes = 0;
    std::int64_t loneZeroPrivateBytes = 0;
    std::shared_ptr<EnteredFolders> entered;
    std::size_t directoriesVisited = 0;
    bool wasCancelled = false;
    // When set, every entry the walk meets that one of these programs holds goes into the
    // result's `held`.
    const platform::ProcessUsage* programs = nullptr;
    // When set, counts the entries of every folder listed, for a pool that watches how
    // fast its workers go.
    std::atomic<std::uint64_t>* listedEntries = nullptr;

    // Notes the entry with `status` in `result` when a program holds it.
    void noteHeld(const platform::FileStatus& status, SizeResult& result) const;

    // Adds one non-directory entry.
    void account(const Entry& entry, SizeResult& result);

    // Adds a folder's own blocks, which go with it: counted once, like a file with one
    // link (a folder has no other names and no clones).
    static void accountFolder(std::int64_t allocated, SizeResult& result);

    // Whether the walk reads the private size of the file with `status`: only for
    // regular files with storage, when private sizes are trusted and would be used, and
    // once per hard-linked file.
    bool readsPrivateSize(const platform::FileStatus& status) const;

    // Walks the open folder `descriptor` (closed before returning) depth first, reading
    // each listing completely before entering its subfolders. Polls `stop` every 64
    // folders and before each subfolder. With `sharing`, subfolders not yet entered
    // may be handed to other workers. A folder already in `entered` is passed over, and
    // entries that vanish during the walk are neither counted nor unreadable. Every
    // folder's own blocks count once, when it is entered (`allocated` for this one), or
    // when it cannot be entered.
    void walk(int descriptor, std::int64_t allocated, platform::DirectoryReader& reader,
              SizeResult& result, std::stop_token stop, Sharing* sharing = nullptr);

    // Walks the folder at `path` that a walker of this measurement handed over (see
    // Sharing::give). A name that no longer leads to that folder on this device was
    // removed or moved meanwhile, and is not there; otherwise as walk().
    void walkHanded(const std::string& path, std::uint64_t inode, std::int64_t allocated,
                    platform::DirectoryReader& reader, SizeResult& result, std::stop_token stop,
                    Sharing* sharing = nullptr);

    // Takes in what another walker of the same path counted into `otherResult`, so
    // that a hard-linked file seen by both still counts once.
    void absorb(BulkWalker&& other, SizeResult& result, const SizeResult& otherResult);

    // Settles hard-linked files and clone families into `result`; also after a
    // cancelled walk.
    void finish(SizeResult& result);

private:
    // One folder of the current chain: its descriptor and the subfolders still to enter.
    struct Frame {
        int descriptor = -1;
        std::string names; // NUL-separated
        std::vector<std::uint32_t> starts;
        std::vector<std::int64_t> allocations; // of the subfolders, as listed
        std::vector<std::uint64_t> inodes;     // of the subfolders, as their status said
        std::size_t next = 0;
        std::size_t end = 0;
    };

    Entry effective(const Entry& entry) const;
    void addLone(const Entry& entry, SizeResult& result);
    // Counts a file with no clones towards telling whether the volume's private sizes hold.
    void noteLone(const Entry& entry);
    void joinFamily(const Entry& entry);
    // `listedInode` is what the folder's status said when its parent was read, if known.
    void enter(int descriptor, std::int64_t allocated, std::optional<std::uint64_t> listedInode,
               platform::DirectoryReader& reader, SizeResult& result, const std::stop_token& stop);
    // A listed subfolder that did not open.
    void unenterable(int error, std::int64_t allocated, SizeResult& result);
    // Hands the shallowest folder not entered yet to `sharing`; false when it took none.
    bool share(Sharing& sharing);
    // Walks from the open folder `descriptor` until the chain is back at its depth.
    void walkFrom(int descriptor, std::int64_t allocated, std::optional<std::uint64_t> inode,
                  platform::DirectoryReader& reader, SizeResult& result, std::stop_token stop,
                  Sharing* sharing);

    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
};

} // namespace sorvane
