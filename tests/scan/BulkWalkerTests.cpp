#include "scan/BulkWalker.h"

#include "platform/DirectoryReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <random>
#include <unistd.h>

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

using Entry = BulkWalker::Entry;
constexpr std::int32_t device = 7;

Entry file(std::uint64_t fileID, std::int64_t allocated) {
    Entry entry;
    entry.device = device;
    entry.fileID = fileID;
    entry.allocated = allocated;
    entry.modified = {1'700'000'000, 0};
    return entry;
}

Entry hardLink(std::uint64_t fileID, std::int64_t allocated, std::uint32_t links) {
    Entry entry = file(fileID, allocated);
    entry.links = links;
    return entry;
}

Entry clone(std::uint64_t fileID, std::uint64_t cloneID, std::uint32_t count,
            std::int64_t allocated) {
    Entry entry = file(fileID, allocated);
    entry.cloneID = cloneID;
    entry.cloneCount = count;
    return entry;
}

Entry withPrivate(Entry entry, std::int64_t privateSize, bool compressed = false) {
    entry.privateSize = privateSize;
    entry.compressed = compressed;
    return entry;
}

SizeResult walk(const std::vector<Entry>& entries, bool trustPrivateSize = true,
                bool cloneCounts = true) {
    BulkWalker walker(device, trustPrivateSize, cloneCounts);
    SizeResult result;
    for (const Entry& entry : entries)
        walker.account(entry, result);
    walker.finish(result);
    EXPECT_TRUE(walker.linkGroups.empty());
    EXPECT_TRUE(walker.families.empty());
    return result;
}

SharedFileKey key(SharedFileKey::Kind kind, std::uint64_t id) {
    return {kind, device, id};
}

// Asked before each subfolder is entered: `before` may change the tree right there and
// says whether to take over a folder. Taken-over folders are recorded, and walked by
// takeOver as another worker would.
class Hook final : public BulkWalker::Sharing {
public:
    explicit Hook(std::function<bool()> before)
        : before_(std::move(before)) {}
    bool wanted() const override { return before_(); }
    bool give(std::string relative, std::uint64_t inode, std::int64_t allocated) override {
        handed.push_back({std::move(relative), inode, allocated});
        return true;
    }

    // Walks each folder handed over from `walker`'s walk of `root` with a walker of the
    // same measurement, and merges it into `walker`.
    void takeOver(BulkWalker& walker, const fs::path& root, SizeResult& result) {
        platform::DirectoryReader reader;
        for (const Handed& folder : handed) {
            BulkWalker other(walker.device, walker.trustPrivateSize, walker.cloneCounts,
                             walker.entered);
            SizeResult part;
            other.walkHanded(root / folder.relative, folder.inode, folder.allocated, reader, part,
                             {});
            walker.absorb(std::move(other), result, part);
        }
    }

    struct Handed {
        std::string relative;
        std::uint64_t inode;
        std::int64_t allocated;
    };
    std::vector<Handed> handed;

private:
    std::function<bool()> before_;
};

std::int32_t deviceOf(const fs::path& path) {
    platform::FileStatus status;
    EXPECT_TRUE(platform::statusOf(path.c_str(), status)) << path;
    return status.device;
}

// Walks the real folder `path` into `result`.
void walkFolder(BulkWalker& walker, const fs::path& path, SizeResult& result,
                BulkWalker::Sharing* sharing = nullptr) {
    platform::DirectoryReader reader;
    platform::FileStatus status;
    ASSERT_TRUE(platform::statusOf(path.c_str(), status)) << path;
    const int descriptor = platform::openDirectory(path.c_str());
    ASSERT_GE(descriptor, 0) << path;
    walker.walk(descriptor, status.allocated, reader, result, {}, sharing);
}

void writeFiles(const fs::path& folder, int count) {
    for (int i = 0; i < count; ++i)
        test::writeFile(folder / std::to_string(i), "x");
}

} // namespace

TEST(BulkWalker, HardLinksCountOnceAndNamesOutsideBecomeSharedKeys) {
    const SizeResult inside = walk({hardLink(10, 4096, 2), hardLink(10, 4096, 2), file(11, 100)});
    EXPECT_EQ(inside.allocatedBytes, 4196);
    EXPECT_EQ(inside.exclusiveBytes, 4196);
    EXPECT_EQ(inside.fileCount, 3);
    EXPECT_TRUE(inside.sharedFiles.empty());

    const SizeResult leaving = walk({hardLink(10, 4096, 3), hardLink(10, 4096, 3), file(11, 100)});
    EXPECT_EQ(leaving.allocatedBytes, 4196);
    EXPECT_EQ(leaving.exclusiveBytes, 100);
    EXPECT_EQ(leaving.sharedFiles, (std::unordered_map<SharedFileKey, SharedFileCount>{
                                       {key(SharedFileKey::Kind::hardLink, 10), {2, 3, 4096}}}));
}

TEST(BulkWalker, CloneFamiliesCountEveryMemberAllocatedAndOneExclusive) {
    const SizeResult all =
        walk({clone(1, 99, 3, 8192), clone(2, 99, 3, 8192), clone(3, 99, 3, 8192), file(4, 512)});
    EXPECT_EQ(all.allocatedBytes, 3 * 8192 + 512);
    EXPECT_EQ(all.exclusiveBytes, 8192 + 512);
    EXPECT_TRUE(all.sharedFiles.empty());

    const SizeResult partial = walk({clone(1, 99, 3, 8192), clone(2, 99, 3, 8192), file(4, 512)});
    EXPECT_EQ(partial.allocatedBytes, 2 * 8192 + 512);
    EXPECT_EQ(partial.exclusiveBytes, 512);
    EXPECT_EQ(partial.sharedFiles, (std::unordered_map<SharedFileKey, SharedFileCount>{
                                       {key(SharedFileKey::Kind::cloneFamily, 99), {2, 3, 8192}}}));

    // A hard-linked clone whose names are all inside joins its family once.
    Entry linkedClone = clone(5, 77, 2, 4096);
    linkedClone.links = 2;
    const SizeResult linked = walk({linkedClone, linkedClone, clone(6, 77, 2, 4096)});
    EXPECT_EQ(linked.allocatedBytes, 2 * 4096);
    EXPECT_EQ(linked.exclusiveBytes, 4096);
    EXPECT_EQ(linked.fileCount, 3);
    EXPECT_TRUE(linked.sharedFiles.empty());

    // Without clone counts from the volume every clone is a lone file.
    const SizeResult untracked = walk({clone(1, 99, 3, 8192), clone(2, 99, 3, 8192)}, true, false);
    EXPECT_EQ(untracked.exclusiveBytes, 2 * 8192);
    EXPECT_TRUE(untracked.sharedFiles.empty());
}

TEST(BulkWalker, PrivateSizesCountOnlyWhenTrustedAndNotCompressed) {
    struct Case {
        const char* name;
        Entry entry;
        bool trust;
        std::int64_t exclusive;
    };
    const Case cases[] = {
        {"smaller private size", withPrivate(file(1, 8192), 4096), true, 4096},
        {"larger private size", withPrivate(file(1, 8192), 16384), true, 8192},
        {"compressed", withPrivate(file(1, 8192), 4096, true), true, 8192},
        {"not asked for", withPrivate(file(1, 8192), 4096), false, 8192},
        {"hard link, all inside", withPrivate(hardLink(1, 8192, 2), 4096), true, 4096},
    };
    for (const Case& c : cases) {
        std::vector<Entry> entries{c.entry};
        if (c.entry.links == 2)
            entries.push_back(c.entry);
        const SizeResult result = walk(entries, c.trust);
        EXPECT_EQ(result.allocatedBytes, 8192) << c.name;
        EXPECT_EQ(result.exclusiveBytes, c.exclusive) << c.name;
    }
    // The private size of a hard-linked file with names outside goes with its key.
    const SizeResult leaving = walk({withPrivate(hardLink(1, 8192, 3), 4096)});
    EXPECT_EQ(leaving.sharedFiles.at(key(SharedFileKey::Kind::hardLink, 1)).bytes, 4096);
}

TEST(BulkWalker, MostlyZeroPrivateSizesSetCloneFamiliesAside) {
    const std::vector<Entry> families{clone(1, 50, 2, 1000), clone(2, 50, 2, 1000),
                                      clone(3, 60, 3, 1000)};
    auto with = [&](std::vector<Entry> lone) {
        lone.insert(lone.end(), families.begin(), families.end());
        return lone;
    };
    // 600 of 1000 lone bytes report 0: families add neither exclusive bytes nor keys.
    const SizeResult aside =
        walk(with({withPrivate(file(10, 600), 0), withPrivate(file(11, 400), 400)}));
    EXPECT_EQ(aside.allocatedBytes, 4000);
    EXPECT_EQ(aside.exclusiveBytes, 400);
    EXPECT_TRUE(aside.sharedFiles.empty());

    // Exactly half is not more than half: families count as usual.
    const SizeResult half =
        walk(with({withPrivate(file(10, 500), 0), withPrivate(file(11, 500), 500)}));
    EXPECT_EQ(half.exclusiveBytes, 500 + 1000);
    EXPECT_EQ(half.sharedFiles.size(), 1u);

    // Hard-linked files with every name inside count as lone files for the rule.
    Entry zeroLinked = withPrivate(hardLink(12, 600, 2), 0);
    const SizeResult linked = walk(with({zeroLinked, zeroLinked, withPrivate(file(11, 400), 400)}));
    EXPECT_EQ(linked.exclusiveBytes, 400);
    EXPECT_TRUE(linked.sharedFiles.empty());

    // The rule only applies where private sizes were asked for.
    const SizeResult untrusted =
        walk(with({withPrivate(file(10, 600), 0), withPrivate(file(11, 400), 400)}), false);
    EXPECT_EQ(untrusted.exclusiveBytes, 1000 + 1000);
    EXPECT_EQ(untrusted.sharedFiles.size(), 1u);
}

TEST(BulkWalker, NewestModificationInWholeSecondsWithoutFinderMetadata) {
    Entry early = file(1, 0);
    early.modified = {1'700'000'000, 999'999'999};
    Entry sameSecond = file(2, 0);
    sameSecond.modified = {1'700'000'000, 1};
    Entry finder = file(3, 0);
    finder.modified = {1'900'000'000, 0};
    finder.isFinderMetadata = true;
    const SizeResult result = walk({early, finder, sameSecond});
    EXPECT_EQ(result.newestModification, dateFromUnix(1'700'000'000));
    EXPECT_EQ(result.fileCount, 3);

    EXPECT_EQ(walk({finder}).newestModification, std::nullopt);
    EXPECT_EQ(walk({finder}).fileCount, 1);
}

// Workers share one tree between several walkers; merging them must give exactly what
// one walker gives, whichever walker saw which names.
TEST(BulkWalker, MergedWalkersMatchOneWalker) {
    std::vector<Entry> entries;
    for (std::uint64_t i = 0; i < 40; ++i) {
        entries.push_back(file(100 + i, 4096 * static_cast<std::int64_t>(i % 3)));
        // Odd groups have names outside the tree.
        entries.push_back(hardLink(200 + i % 7, 8192, (i % 7) % 2 ? 10 : 3));
        entries.push_back(clone(300 + i, 400 + i % 5, 9, 4096));
        entries.push_back(withPrivate(file(500 + i, 4096), i % 4 == 0 ? 0 : 2048));
    }
    for (bool trust : {false, true}) {
        const SizeResult whole = walk(entries, trust);
        std::mt19937 random(42);
        for (int round = 0; round < 20; ++round) {
            BulkWalker first(device, trust, true), second(device, trust, true),
                third(device, trust, true);
            SizeResult a, b, c;
            for (const Entry& entry : entries) {
                switch (random() % 3) {
                case 0:
                    first.account(entry, a);
                    break;
                case 1:
                    second.account(entry, b);
                    break;
                default:
                    third.account(entry, c);
                }
            }
            first.absorb(std::move(second), a, b);
            first.absorb(std::move(third), a, c);
            first.finish(a);
            ASSERT_EQ(a, whole) << "trust " << trust << " round " << round;
        }
    }
}

// A folder moved, after it was walked, into a sibling whose listing has not been read
// yet is met there a second time; its files have one link each.
TEST(BulkWalker, AFolderMovedIntoAPartNotListedYetIsWalkedOnce) {
    test::TempDir temp;
    const fs::path root = temp / "root";
    writeFiles(root / "a", 100);
    writeFiles(root / "b", 50);
    SizeResult expected;
    {
        BulkWalker unchanged(deviceOf(root), false, false);
        walkFolder(unchanged, root, expected);
        unchanged.finish(expected);
    }
    ASSERT_EQ(expected.fileCount, 150);

    // Whichever folder the walk takes first moves into the other one once it is counted.
    SizeResult result;
    bool moved = false;
    Hook hook([&] {
        if (!moved && (result.fileCount == 100 || result.fileCount == 50)) {
            const bool aFirst = result.fileCount == 100;
            fs::rename(root / (aFirst ? "a" : "b"), root / (aFirst ? "b/a" : "a/b"));
            moved = true;
        }
        return false;
    });
    BulkWalker walker(deviceOf(root), false, false);
    walkFolder(walker, root, result, &hook);
    walker.finish(result);
    ASSERT_TRUE(moved);
    EXPECT_EQ(result.fileCount, 150);
    EXPECT_EQ(result.allocatedBytes, expected.allocatedBytes);
    EXPECT_EQ(result.unreadableCount, 0);
}

// Folders handed to another worker travel by name below the walk's folder, from any
// depth: walked so, they count exactly what one walker counts. A name that leads to
// another folder by the time it is taken over (replaced, or reached through a link put
// on the way) is not walked, so nothing outside the tree counts.
TEST(BulkWalker, FoldersHandedOverByNameCountAsOneWalkerCounts) {
    test::TempDir temp;
    const fs::path root = temp / "root";
    for (const char* part : {"a/x1", "a/x2/deep", "a/x3", "a/x4"})
        writeFiles(root / part, 7);
    writeFiles(root / "a", 3);
    writeFiles(temp / "outside", 11);
    const std::int32_t dev = deviceOf(root);
    SizeResult whole;
    {
        BulkWalker one(dev, false, false);
        walkFolder(one, root, whole);
        one.finish(whole);
    }
    ASSERT_EQ(whole.fileCount, 31);

    for (const bool swap : {false, true}) {
        SizeResult result;
        int asked = 0;
        // "a" is entered; then every folder still pending in it is handed over.
        Hook hook([&] { return ++asked > 1; });
        BulkWalker walker(dev, false, false);
        walkFolder(walker, root, result, &hook);
        ASSERT_EQ(hook.handed.size(), 4u);
        for (const auto& folder : hook.handed)
            EXPECT_TRUE(folder.relative.starts_with("a/x")) << folder.relative;
        if (swap) {
            fs::rename(root / "a" / "x1", temp / "x1");
            fs::create_directory_symlink(temp / "outside", root / "a" / "x1");
            fs::rename(root / "a" / "x3", temp / "x3");
            fs::rename(temp / "outside", root / "a" / "x3");
        }
        hook.takeOver(walker, root, result);
        walker.finish(result);
        EXPECT_EQ(result.fileCount, swap ? 31 - 14 : 31);
        EXPECT_EQ(result.unreadableCount, 0);
        if (!swap) {
            EXPECT_EQ(result.allocatedBytes, whole.allocatedBytes);
        }
    }
}

// Workers of one path share the folders entered, so a folder reached by two of them
// (given to one, then met again by another after a move) counts once.
TEST(BulkWalker, WalkersOfOnePathShareTheFoldersEntered) {
    test::TempDir temp;
    const fs::path root = temp / "root";
    writeFiles(root / "a" / "deeper", 30);
    writeFiles(root / "b", 20);
    test::writeFile(root / "top", "x");
    const std::int32_t dev = deviceOf(root);

    auto entered = std::make_shared<BulkWalker::EnteredFolders>();
    BulkWalker first(dev, false, false, entered), second(dev, false, false, entered);
    SizeResult a, b;
    walkFolder(first, root / "a", a);
    walkFolder(second, root, b);
    EXPECT_EQ(a.fileCount, 30);
    EXPECT_EQ(b.fileCount, 21) << "a was walked by the first worker";
    first.absorb(std::move(second), a, b);
    first.finish(a);
    EXPECT_EQ(a.fileCount, 51);

    // Given the whole tree again, a walker of the same measurement finds nothing new;
    // one of another measurement counts it all.
    BulkWalker again(dev, false, false, entered), other(dev, false, false);
    SizeResult nothing, all;
    walkFolder(again, root, nothing);
    walkFolder(other, root, all);
    EXPECT_EQ(nothing.fileCount, 0);
    EXPECT_EQ(all.fileCount, 51);
}

// Subfolders that go, or turn into a file or a link, between the listing and their
// opening were simply not there; a folder that is there but closed still counts as
// unreadable. Both ways of opening a subfolder are covered: entering it and handing it
// to another worker.
TEST(BulkWalker, SubfoldersThatVanishDuringTheWalkAreNotUnreadable) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const bool handOver : {false, true}) {
        test::TempDir temp;
        const fs::path root = temp / "root";
        test::writeFile(root / "top", "x");
        writeFiles(root / "gone" / "inner", 5);
        writeFiles(root / "replaced", 5);
        writeFiles(root / "relinked", 5);
        writeFiles(root / "locked", 5);
        // The walk runs as "nobody", who owns everything but the locked folder (root
        // reads anything).
        fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::others_exec);
        for (const auto& item : fs::recursive_directory_iterator(root))
            ASSERT_EQ(::lchown(item.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::lchown(root.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::lchown((root / "locked").c_str(), 0, 0), 0);
        fs::permissions(root / "locked", fs::perms::owner_all);

        const auto [status, out] = test::runInChild([&] {
            test::dropToNobody();
            bool changed = false;
            Hook hook([&] {
                if (!changed) {
                    changed = true;
                    fs::remove_all(root / "gone");
                    fs::remove_all(root / "replaced");
                    test::writeFile(root / "replaced", "now a file");
                    fs::remove_all(root / "relinked");
                    fs::create_directory_symlink(root / "locked", root / "relinked");
                }
                return handOver;
            });
            BulkWalker walker(deviceOf(root), false, false);
            SizeResult result;
            walkFolder(walker, root, result, &hook);
            hook.takeOver(walker, root, result);
            walker.finish(result);
            return std::to_string(result.fileCount) + " files, " +
                   std::to_string(result.unreadableCount) + " unreadable, " +
                   std::to_string(hook.handed.size()) + " handed over";
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(out, handOver ? "1 files, 1 unreadable, 4 handed over"
                                : "1 files, 1 unreadable, 0 handed over");
    }
}
