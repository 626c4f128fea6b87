#include "scan/BulkWalker.h"

#include "platform/DirectoryReader.h"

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

BulkWalker::BulkWalker(std::int32_t device, bool trustPrivateSize, bool cloneCounts)
    : device(device)
    , trustPrivateSize(trustPrivateSize)
    , cloneCounts(cloneCounts) {}

// What the walk would have read: private sizes only when asked for and meaningful,
// clone counts only when the volume reports them.
BulkWalker::Entry BulkWalker::effective(const Entry& entry) const {
    Entry e = entry;
    if (!trustPrivateSize || e.compressed)
        e.privateSize.reset();
    if (!cloneCounts) {
        e.cloneID = 0;
        e.cloneCount = 0;
    }
    return e;
}

void BulkWalker::addLone(const Entry& entry, SizeResult& result) {
    result.exclusiveBytes += exclusivePart(entry);
    if (entry.privateSize && entry.allocated > 0) {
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

void BulkWalker::account(const Entry& raw, SizeResult& result) {
    ++result.fileCount;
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

void BulkWalker::absorb(BulkWalker&& other, SizeResult& result, const SizeResult& otherResult) {
    result.allocatedBytes += otherResult.allocatedBytes;
    result.exclusiveBytes += otherResult.exclusiveBytes;
    result.fileCount += otherResult.fileCount;
    result.unreadableCount += otherResult.unreadableCount;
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
        else if (file.privateSize && file.allocated > 0) {
            loneBytes += file.allocated;
            if (*file.privateSize == 0)
                loneZeroPrivateBytes += file.allocated;
        }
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

bool BulkWalker::enter(int descriptor, platform::DirectoryReader& reader, SizeResult& result,
                       const std::stop_token& stop) {
    if (++directoriesVisited % pollInterval == 0 && stop.stop_requested()) {
        wasCancelled = true;
        platform::closeDescriptor(descriptor);
        return false;
    }
    if (depth_ == frames_.size())
        frames_.emplace_back();
    Frame& frame = frames_[depth_++];
    frame.descriptor = descriptor;
    frame.names.clear();
    frame.starts.clear();
    frame.next = 0;

    Entry entry;
    platform::FileStatus status;
    const bool listed = reader.forEachEntry(descriptor, [&](const char* name, std::size_t length) {
        if (!platform::statusAt(descriptor, name, status)) {
            // Vanished since the listing, or not ours to read.
            ++result.unreadableCount;
            return;
        }
        if (status.kind == platform::FileStatus::Kind::directory) {
            // Other volumes and mounts are measured on their own, if at all.
            if (status.device == device && !status.mountRoot) {
                frame.starts.push_back(static_cast<std::uint32_t>(frame.names.size()));
                frame.names.append(name, length + 1);
            }
            return;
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
        account(entry, result);
    });
    if (!listed)
        ++result.unreadableCount;
    frame.end = frame.starts.size();
    return true;
}

void BulkWalker::share(Sharing& sharing, SizeResult& result) {
    // The shallowest pending folder is likely the largest piece of work left.
    for (std::size_t level = 0; level < depth_; ++level) {
        Frame& frame = frames_[level];
        if (frame.next == frame.end)
            continue;
        const char* name = frame.names.data() + frame.starts[--frame.end];
        const int descriptor = platform::openDirectoryAt(frame.descriptor, name);
        if (descriptor < 0)
            ++result.unreadableCount;
        else
            sharing.give(descriptor);
        return;
    }
}

void BulkWalker::walk(int descriptor, platform::DirectoryReader& reader, SizeResult& result,
                      std::stop_token stop, Sharing* sharing) {
    const std::size_t base = depth_;
    if (!enter(descriptor, reader, result, stop))
        return;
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
        if (sharing && sharing->wanted()) {
            share(*sharing, result);
            continue;
        }
        Frame& frame = frames_[depth_ - 1];
        const char* name = frame.names.data() + frame.starts[frame.next++];
        const int child = platform::openDirectoryAt(frame.descriptor, name);
        if (child < 0)
            ++result.unreadableCount;
        else
            enter(child, reader, result, stop);
        // A cancelled enter has closed its descriptor; the loop stops at the next check.
    }
}

} // namespace sorvane
