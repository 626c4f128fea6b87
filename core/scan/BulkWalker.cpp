#include "scan/BulkWalker.h"

#include "platform/DirectoryReader.h"
#include "platform/ProcessUsage.h"

#include <algorithm>
#include <utility>

namespace sorvane {

namespace {

constexpr std::size_t pollInterval = 64;

void noteModification(const BulkWalker::Entry& entry, SizeResult& result) {
    if (entry.isFinderMetadata)
        return;
    const Date date = dateFromUnix(entry.modified.seconds);
    if (!result.newestModification || *result.newestModification < date)
        result.newestModification = date;
}

std::int64_t exclusivePart(const BulkWalker::Entry& entry) {
    if (entry.cloneCount >= 2)
        return 0;
    return entry.privateSize ? std::min(entry.allocated, *entry.privateSize) : entry.allocated;
}

} // namespace

bool BulkWalker::EnteredFolders::enter(std::int32_t device, std::uint64_t inode) {
    std::lock_guard guard(lock_);
    return folders_.emplace(device, inode).second;
}

BulkWalker::BulkWalker(std::int32_t device, bool trustPrivateSize, bool cloneCounts,
                       std::shared_ptr<EnteredFolders> entered)
    : device(device)
    , trustPrivateSize(trustPrivateSize)
    , cloneCounts(cloneCounts)
    , entered(std::move(entered)) {}

// What the walk would have read: private sizes only when asked for and meaningful,
// clone counts only when the volume reports them.
BulkWalker::Entry BulkWalker::effective(const Entry& entry) const {
    Entry e = entry;
    if (!trustPrivateSize || e.compressed)
        e.privateSize.reset(), e.privateUnreadable = false;
    if (!cloneCounts) {
        e.cloneID = 0;
        e.cloneCount = 0;
    }
    return e;
}

void BulkWalker::addLone(const Entry& entry, SizeResult& result) {
    result.exclusiveBytes += exclusivePart(entry);
    noteLone(entry);
}

void BulkWalker::noteLone(const Entry& entry) {
    if (entry.privateSize && entry.allocated > 0 && !entry.privateUnreadable) {
        loneBytes += entry.allocated;
        if (*entry.privateSize == 0)
            loneZeroPrivateBytes += entry.allocated;
    }
}

void BulkWalker::joinFamily(const Entry& entry) {
    auto [family, added] =
        families.try_emplace(entry.cloneID, SharedFileCount{1, entry.cloneCount, entry.allocated});
    if (!added)
        ++family->second.seen;
}

bool BulkWalker::readsPrivateSize(const platform::FileStatus& status) const {
    return trustPrivateSize && status.kind == platform::FileStatus::Kind::regular &&
           status.allocated > 0 && !status.compressed &&
           (status.links < 2 || !linkGroups.contains(status.inode));
}

void BulkWalker::account(const Entry& raw, SizeResult& result) {
    ++result.fileCount;
    if (raw.privateUnreadable && trustPrivateSize)
        ++result.unreadableCount;
    noteModification(raw, result);
    // The common case, a plain file on a volume without clones, needs no copy.
    const bool plain = !raw.privateSize && raw.cloneCount == 0;
    const Entry normalized = plain ? Entry() : effective(raw);
    const Entry& entry = plain ? raw : normalized;
    if (entry.links < 2) {
        result.allocatedBytes += entry.allocated;
        if (entry.cloneCount < 2)
            addLone(entry, result);
        else
            joinFamily(entry);
        return;
    }
    auto [group, added] = linkGroups.try_emplace(entry.fileID);
    ++group->second.seen;
    if (added) {
        group->second.file = entry;
        group->second.file.name.reset();
        result.allocatedBytes += entry.allocated;
    }
}

void BulkWalker::noteHeld(const platform::FileStatus& status, SizeResult& result) const {
    if (programs && programs->holds({status.device, status.inode}))
        result.held.push_back({status.device, status.inode});
}

void BulkWalker::accountFolder(std::int64_t allocated, SizeResult& result) {
    result.allocatedBytes += allocated;
    result.exclusiveBytes += allocated;
}

void BulkWalker::absorb(BulkWalker&& other, SizeResult& result, const SizeResult& otherResult) {
    result.allocatedBytes += otherResult.allocatedBytes;
    result.exclusiveBytes += otherResult.exclusiveBytes;
    result.fileCount += otherResult.fileCount;
    result.unreadableCount += otherResult.unreadableCount;
    result.held.insert(result.held.end(), otherResult.held.begin(), otherResult.held.end());
    if (otherResult.newestModification &&
        (!result.newestModification ||
         *result.newestModification < *otherResult.newestModification))
        result.newestModification = otherResult.newestModification;
    for (auto& [id, group] : other.linkGroups) {
        auto [mine, added] = linkGroups.try_emplace(id, std::move(group));
        if (!added) {
            // Both walkers counted the file's allocation when they met its first name.
            mine->second.seen += group.seen;
            result.allocatedBytes -= group.file.allocated;
        }
    }
    for (const auto& [id, family] : other.families) {
        auto [mine, added] = families.try_emplace(id, family);
        if (!added)
            mine->second.seen += family.seen;
    }
    loneBytes += other.loneBytes;
    loneZeroPrivateBytes += other.loneZeroPrivateBytes;
    directoriesVisited += other.directoriesVisited;
    wasCancelled = wasCancelled || other.wasCancelled;
}

void BulkWalker::finish(SizeResult& result) {
    for (const auto& [fileID, group] : linkGroups) {
        const Entry& file = group.file;
        const std::int64_t exclusive = exclusivePart(file);
        if (group.seen < file.links) {
            result.sharedFiles[SharedFileKey{SharedFileKey::Kind::hardLink, device, fileID}] =
                SharedFileCount{group.seen, file.links, exclusive};
            continue;
        }
        result.exclusiveBytes += exclusive;
        if (file.cloneCount >= 2)
            joinFamily(file);
        else
            noteLone(file);
    }
    // Volumes that answer 0 for most private sizes don't track them reliably, and then
    // clone reference counts can't be trusted either.
    const bool setAside = trustPrivateSize && loneZeroPrivateBytes > loneBytes / 2;
    if (!setAside) {
        for (const auto& [cloneID, family] : families) {
            if (family.seen < family.total)
                result
                    .sharedFiles[SharedFileKey{SharedFileKey::Kind::cloneFamily, device, cloneID}] =
                    family;
            else
                result.exclusiveBytes += family.bytes;
        }
    }
    linkGroups.clear();
    families.clear();
}

void BulkWalker::enter(int descriptor, std::int64_t allocated,
                       std::optional<std::uint64_t> listedInode, platform::DirectoryReader& reader,
                       SizeResult& result, const std::stop_token& stop) {
    if (++directoriesVisited % pollInterval == 0 && stop.stop_requested()) {
        wasCancelled = true;
        platform::closeDescriptor(descriptor);
        return;
    }
    if (depth_ == frames_.size())
        frames_.emplace_back();
    Frame& frame = frames_[depth_++];
    frame.descriptor = descriptor;
    frame.names.clear();
    frame.starts.clear();
    frame.allocations.clear();
    frame.inodes.clear();
    frame.next = 0;

    // The folder is claimed before anything in it counts, by what its open descriptor
    // lists or reports, never by the name it was opened by: the name may have changed
    // hands in between. A folder entered before ends up with an empty frame.
    Entry entry;
    platform::FileStatus status;
    int error = 0;
    std::uint64_t entries = 0;
    const bool listed = reader.forEachEntry(
        descriptor,
        [&](std::optional<std::uint64_t> self) {
            // Every folder entered is on the walker's device. The listing's own record
            // serves when it agrees with what the parent's status said; a file system that
            // numbers no listing (FUSE's, over sshfs) or a folder swapped since is asked
            // through the descriptor itself.
            bool first = true;
            if (self && listedInode && *self == *listedInode) {
                first = entered->enter(device, *self);
            } else {
                std::int32_t folderDevice = 0;
                std::uint64_t inode = 0;
                first = !platform::identityOf(descriptor, folderDevice, inode) ||
                        entered->enter(folderDevice, inode);
            }
            if (first)
                accountFolder(allocated, result);
            return first;
        },
        [&](const char* name, std::size_t length) {
            ++entries;
            int statusError = 0;
            if (!platform::statusAt(descriptor, name, status, statusError)) {
                // Gone since the listing is simply not there; anything else was not ours
                // to read.
                if (!platform::vanished(statusError))
                    ++result.unreadableCount;
                return true;
            }
            noteHeld(status, result);
            if (status.kind == platform::FileStatus::Kind::directory) {
                // Other volumes and mounts are measured on their own, if at all.
                if (status.device == device && !status.mountRoot) {
                    frame.starts.push_back(static_cast<std::uint32_t>(frame.names.size()));
                    frame.names.append(name, length + 1);
                    frame.allocations.push_back(status.allocated);
                    frame.inodes.push_back(status.inode);
                }
                return true;
            }
            entry.isFinderMetadata =
                length == 9 && std::char_traits<char>::compare(name, ".DS_Store", 9) == 0;
            entry.device = status.device;
            entry.type = status.kind == platform::FileStatus::Kind::symbolicLink ? symbolicLinkType
                                                                                 : regularType;
            entry.modified = {status.modifiedSeconds, status.modifiedNanoseconds};
            entry.fileID = status.inode;
            entry.links = status.links;
            entry.allocated = status.allocated;
            entry.compressed = status.compressed;
            entry.privateSize.reset();
            entry.privateUnreadable = false;
            if (readsPrivateSize(status))
                entry.readPrivateSize(
                    [&] { return platform::privateBytesAt(descriptor, name, blockSize); });
            account(entry, result);
            return true;
        },
        error);
    if (listedEntries)
        listedEntries->fetch_add(entries, std::memory_order_relaxed);
    // A folder removed while it was read lists as gone.
    if (!listed && !platform::vanished(error))
        ++result.unreadableCount;
    frame.end = frame.starts.size();
}

bool BulkWalker::share(Sharing& sharing) {
    // The shallowest pending folder is likely the largest piece of work left. Its name
    // is the chain of folders entered down to it.
    for (std::size_t level = 0; level < depth_; ++level) {
        Frame& frame = frames_[level];
        if (frame.next == frame.end)
            continue;
        std::string relative;
        for (std::size_t above = 0; above < level; ++above) {
            const Frame& parent = frames_[above];
            relative.append(parent.names.data() + parent.starts[parent.next - 1]);
            relative.push_back('/');
        }
        const std::size_t last = frame.end - 1;
        relative.append(frame.names.data() + frame.starts[last]);
        if (!sharing.give(std::move(relative), frame.inodes[last], frame.allocations[last]))
            return false;
        frame.end = last;
        return true;
    }
    return false;
}

void BulkWalker::unenterable(int error, std::int64_t allocated, SizeResult& result) {
    // Gone since the listing is simply not there. A folder that is there but will not
    // open still takes its blocks, which go with it; what is inside is not known.
    if (platform::vanished(error))
        return;
    ++result.unreadableCount;
    accountFolder(allocated, result);
}

void BulkWalker::walk(int descriptor, std::int64_t allocated, platform::DirectoryReader& reader,
                      SizeResult& result, std::stop_token stop, Sharing* sharing) {
    walkFrom(descriptor, allocated, std::nullopt, reader, result, std::move(stop), sharing);
}

void BulkWalker::walkHanded(const std::string& path, std::uint64_t inode, std::int64_t allocated,
                            platform::DirectoryReader& reader, SizeResult& result,
                            std::stop_token stop, Sharing* sharing) {
    int error = 0;
    const int descriptor = platform::openDirectory(path.c_str(), error);
    if (descriptor < 0) {
        unenterable(error, allocated, result);
        return;
    }
    // The name was read again from the top, so it may lead elsewhere now.
    std::int32_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    if (!platform::identityOf(descriptor, folderDevice, folderInode) || folderDevice != device ||
        folderInode != inode) {
        platform::closeDescriptor(descriptor);
        return;
    }
    walkFrom(descriptor, allocated, inode, reader, result, std::move(stop), sharing);
}

void BulkWalker::walkFrom(int descriptor, std::int64_t allocated,
                          std::optional<std::uint64_t> inode, platform::DirectoryReader& reader,
                          SizeResult& result, std::stop_token stop, Sharing* sharing) {
    const std::size_t base = depth_;
    // Nothing to do when cancelled or already entered.
    enter(descriptor, allocated, inode, reader, result, stop);
    while (depth_ > base) {
        if (frames_[depth_ - 1].next == frames_[depth_ - 1].end) {
            platform::closeDescriptor(frames_[--depth_].descriptor);
            continue;
        }
        if (stop.stop_requested()) {
            wasCancelled = true;
            while (depth_ > base)
                platform::closeDescriptor(frames_[--depth_].descriptor);
            return;
        }
        if (sharing && base == 0 && sharing->wanted() && share(*sharing))
            continue;
        Frame& frame = frames_[depth_ - 1];
        const char* name = frame.names.data() + frame.starts[frame.next];
        const std::int64_t childAllocated = frame.allocations[frame.next];
        const std::uint64_t childInode = frame.inodes[frame.next++];
        int error = 0;
        const int child = platform::openDirectoryAt(frame.descriptor, name, error);
        if (child >= 0)
            enter(child, childAllocated, childInode, reader, result, stop);
        else
            unenterable(error, childAllocated, result);
        // A cancelled enter has closed its descriptor; the loop stops at the next check.
    }
}

} // namespace sorvane
