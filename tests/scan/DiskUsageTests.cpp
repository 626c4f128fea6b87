/*
 * Checks disk measurement against real trees built in temporary folders, mostly by comparing
 * totals with block counts read straight from the file system, so the expectations follow whatever
 * the disk allocates. The helpers above the tests read those counts, stamp times and flatten
 * results into text. Tests that need another user, private mounts or a low descriptor limit
 * measure inside a child process and hand the text back to the parent. Pool tests take one result
 * of measure as the reference and require measureAll to equal it, several times over where the
 * division of work can vary.
 */
#include "scan/DiskUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

// Reads the entry itself, so a symlink reports its own blocks and not its target's. A failure
// throws, because a zeroed status would slip into the expected totals unnoticed.
struct stat statusOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("lstat " + path.string());
    return st;
}

std::int64_t blocks(const fs::path& path) {
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 of them are
    // 4096 bytes. This is allocated space, which can differ from the length written.
    return static_cast<std::int64_t>(statusOf(path).st_blocks) * 512;
}

// Sets access and modification time alike. Without the no-follow flag, stamping a symlink would
// change its target, which in the fixture lies outside the measured tree.
void setModified(const fs::path& path, std::int64_t seconds, long nanoseconds = 0) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + path.string());
}

// What both sides of a comparison are made of, as a line of text.
std::string summary(const SizeResult& r) {
    std::ostringstream out;
    // The newest modification is left out and shared files appear only as a number, so tests that
    // care about either compare those fields themselves.
    out << r.allocatedBytes << ' ' << r.exclusiveBytes << ' ' << r.fileCount << ' '
        << r.unreadableCount << ' ' << r.isPartial << ' ' << r.sharedFiles.size();
    return out.str();
}

// Builds the expected text through the same formatter, so the two sides cannot drift apart in
// layout. sharedFiles stays empty here, so a matching measurement must report no shared files.
std::string summary(std::int64_t allocated, std::int64_t exclusive, std::int64_t files,
                    std::int64_t unreadable) {
    SizeResult r;
    r.allocatedBytes = allocated;
    r.exclusiveBytes = exclusive;
    r.fileCount = files;
    r.unreadableCount = unreadable;
    return summary(r);
}

// Exit status by which a child tells the parent that mounting was refused, kept apart from 0 so
// that a skip is not taken for a pass.
constexpr int skipStatus = 77;

using test::dropToNobody;
using test::runInChild;

// A tree with every kind of entry the measurement treats specially, next to a folder
// outside it that shares a hard-linked file.
struct Fixture {
    // Must stay the first member: root and outside are initialised from it, in order of
    // declaration.
    test::TempDir temp;
    fs::path root = temp / "root";
    fs::path outside = temp / "outside";

    Fixture() {
        test::writeFile(root / "a.txt", std::string(5000, 'a'));
        test::writeFile(root / "sub" / "b.bin", std::string(20000, 'b'));
        test::writeFile(root / "sub" / "deep" / "c", "c");
        test::writeFile(root / "sub" / ".DS_Store", std::string(100, 'd'));
        // Only the exact Finder name is exempt from activity. This near match has to count, and it
        // supplies the newest time expected of the whole tree.
        test::writeFile(root / ".DS_Store.bak", "e");
        test::writeFile(root / "linked-1", std::string(30000, 'l'));
        // Both names lie inside root, so removing root frees the blocks and they remain exclusive
        // to it.
        fs::create_hard_link(root / "linked-1", root / "sub" / "linked-2");
        test::writeFile(outside / "original", std::string(8000, 'o'));
        // The other name stays outside root, so these blocks count as allocated but not as
        // exclusive.
        fs::create_hard_link(outside / "original", root / "sub" / "deep" / "leaves");
        fs::create_directory_symlink("../outside", root / "to-outside");
        test::writeFile(root / "not-\xff\xfe-utf8", std::string(10, 'x'));
        // Stamping comes after all entries are made, since adding an entry renews its folder's
        // time. The iterator does not visit root itself, which keeps the current time, so the
        // expected newest date also shows that a folder's own time is not used.
        for (const auto& item : fs::recursive_directory_iterator(root))
            setModified(item.path(), 1'600'000'000);
        // One nanosecond short of the next second: rounding would give 1'700'000'001, and only
        // dropping the fraction gives the expected value.
        setModified(root / ".DS_Store.bak", 1'700'000'000, 999'999'999);
        // The latest stamp in the tree, so the newest date comes out wrong if Finder's file is
        // taken into account.
        setModified(root / "sub" / ".DS_Store", 2'100'000'000);
    }

    // Lists linked-1 but not linked-2, because the two names share one set of blocks. The symlink
    // adds only what it occupies itself.
    std::int64_t rootAllocated() const {
        std::int64_t total = 0;
        for (const char* name :
             {"a.txt", "sub/b.bin", "sub/deep/c", "sub/.DS_Store", ".DS_Store.bak", "linked-1",
              "sub/deep/leaves", "to-outside", "not-\xff\xfe-utf8"})
            total += blocks(root / name);
        // The folders' own blocks go with them too.
        for (const char* folder : {"", "sub", "sub/deep"})
            total += blocks(root / folder);
        return total;
    }
};

} // namespace

TEST(DiskUsage, MeasuresATreeExactly) {
    Fixture f;
    const SizeResult result = DiskUsage::measure(f.root.string(), true);
    const std::int64_t leaving = blocks(f.outside / "original");
    EXPECT_EQ(result.allocatedBytes, f.rootAllocated());
    EXPECT_EQ(result.exclusiveBytes, f.rootAllocated() - leaving);
    // The nine names listed in rootAllocated plus linked-2. The symlink and both Finder-like names
    // count as files, folders do not.
    EXPECT_EQ(result.fileCount, 10); // both names of the linked file
    EXPECT_EQ(result.unreadableCount, 0);
    EXPECT_FALSE(result.isPartial);
    // Whole seconds, and Finder's metadata does not count as activity.
    EXPECT_EQ(result.newestModification, dateFromUnix(1'700'000'000));
    const struct stat original = statusOf(f.outside / "original");
    // Root's device serves for a file created outside it, because a hard link can only join names
    // on one file system.
    const SharedFileKey key{SharedFileKey::Kind::hardLink,
                            static_cast<std::int32_t>(statusOf(f.root).st_dev), original.st_ino};
    // One name met in this tree, two links in all, and the bytes they share. linked-1 is absent
    // because both its names were met.
    EXPECT_EQ(result.sharedFiles,
              (std::unordered_map<SharedFileKey, SharedFileCount>{{key, {1, 2, leaving}}}));

    // Each tree holds one of the two names, and both results must file it under the same key, so
    // that the two sightings can be matched.
    const auto all = DiskUsage::measureAll({f.root.string(), f.outside.string()},
                                           [](const std::string&) { return false; });
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(f.root.string()), result);
    EXPECT_EQ(all.at(f.outside.string()).sharedFiles.at(key), (SharedFileCount{1, 2, leaving}));
}

TEST(DiskUsage, SinglePaths) {
    Fixture f;
    const fs::path finderOnly = f.temp / "finder-only";
    test::writeFile(finderOnly / ".DS_Store", "x");

    // The expected result for a path that cannot be examined: one unreadable entry and everything
    // else at its default.
    SizeResult missing;
    missing.unreadableCount = 1;
    EXPECT_EQ(DiskUsage::measure((f.temp / "missing").string(), false), missing);
    // A path below a regular file fails with a different error than a missing name, yet must give
    // the same result.
    EXPECT_EQ(DiskUsage::measure((f.root / "a.txt" / "x").string(), false), missing);

    // A symlink given as the path is measured as a single file and not followed into the folder it
    // names.
    const SizeResult link = DiskUsage::measure((f.root / "to-outside").string(), false);
    EXPECT_EQ(summary(link),
              summary(blocks(f.root / "to-outside"), blocks(f.root / "to-outside"), 1, 0));

    const SizeResult file = DiskUsage::measure((f.root / "a.txt").string(), false);
    EXPECT_EQ(summary(file), summary(blocks(f.root / "a.txt"), blocks(f.root / "a.txt"), 1, 0));
    EXPECT_EQ(file.newestModification, dateFromUnix(1'600'000'000));

    // Measured alone, this name frees nothing when removed, since linked-2 keeps the data. Within
    // the whole root the same blocks are exclusive.
    const SizeResult linked = DiskUsage::measure((f.root / "linked-1").string(), false);
    EXPECT_EQ(linked.exclusiveBytes, 0);
    EXPECT_EQ(linked.sharedFiles.size(), 1u);

    // The Finder file still counts as a file but gives no date, and the folder's own recent time
    // does not stand in for one.
    const SizeResult finder = DiskUsage::measure(finderOnly.string(), false);
    EXPECT_EQ(finder.fileCount, 1);
    EXPECT_EQ(finder.newestModification, std::nullopt);
    EXPECT_EQ(DiskUsage::measure((finderOnly / ".DS_Store").string(), false).newestModification,
              std::nullopt);
}

TEST(DiskUsage, WhatCannotBeReadIsCountedAndTheRestStaysExact) {
    test::TempDir temp;
    // The child measures after dropToNobody and reaches the tree through the permissions for
    // others, so the enclosing folder has to be open to them as well.
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::others_read |
                                     fs::perms::others_exec | fs::perms::group_read |
                                     fs::perms::group_exec);
    const fs::path root = temp / "root";
    test::writeFile(root / "open.txt", std::string(5000, 'o'));
    test::writeFile(root / "locked" / "inside", std::string(5000, 'i'));
    test::writeFile(root / "names-only" / "one", "1");
    test::writeFile(root / "names-only" / "two" / "three", "3");
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "locked", fs::perms::owner_all);
    // Listable but not searchable: the names are there, their status is not.
    fs::permissions(root / "names-only", fs::perms::owner_all | fs::perms::others_read);

    // Rights are dropped in a child so that this process keeps its own for the checks below and
    // for the tests that follow.
    const auto [status, out] = runInChild([&] {
        dropToNobody();
        return summary(DiskUsage::measure(root.string(), false)) + "|" +
               summary(DiskUsage::measure((root / "locked").string(), false));
    });
    ASSERT_EQ(status, 0);
    // Every folder that is there counts its own blocks, entered or not; of "names-only"
    // only the names are known, so what is below it is not.
    const std::int64_t readable = blocks(root / "open.txt") + blocks(root) +
                                  blocks(root / "locked") + blocks(root / "names-only");
    // The one file is open.txt. The three unreadable entries are locked, one and two; three is
    // never seen, so it adds nothing. Measured by itself, locked gives its own blocks, no files
    // and one unreadable entry.
    EXPECT_EQ(out, summary(readable, readable, 1, 3) + "|" +
                       summary(blocks(root / "locked"), blocks(root / "locked"), 0, 1));
}

TEST(DiskUsage, OtherMountsAreNotEntered) {
    Fixture f;
    const fs::path mounted = f.root / "mounted";
    const fs::path bound = f.root / "bound";
    fs::create_directories(mounted);
    fs::create_directories(bound);
    // Once something is mounted there, the two folders are the other volumes' roots: their
    // blocks are not this tree's any more, and removing the tree leaves them.
    const std::int64_t mountPoints = blocks(mounted) + blocks(bound);
    const auto [status, out] = runInChild([&] {
        // Taken before anything is mounted, when both folders are still empty and belong to the
        // tree. Taking their blocks off gives what the second measurement should find.
        SizeResult unmounted = DiskUsage::measure(f.root.string(), false);
        unmounted.allocatedBytes -= mountPoints;
        unmounted.exclusiveBytes -= mountPoints;
        const std::string before = summary(unmounted);
        // Order matters: the child first gets its own mount namespace, then makes it private so
        // that nothing spreads back to the parent, and only then mounts. The mounts vanish with
        // the child, leaving plain folders to clean up.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(skipStatus);
        // Written to the tmpfs, so entering that mount would add a file and its blocks to the
        // second summary.
        test::writeFile(mounted / "elsewhere", std::string(9000, 'm'));
        // A bind mount of the same file system has the same device; still a mount.
        if (::mount((f.root / "sub").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(skipStatus);
        return before + "|" + summary(DiskUsage::measure(f.root.string(), false));
    });
    // Has to come before the check for 0, which would turn a refused mount into a failure.
    if (status == skipStatus)
        GTEST_SKIP() << "mounting is not allowed here";
    ASSERT_EQ(status, 0);
    // A summary holds only numbers and spaces, so the first bar is the separator.
    const auto bar = out.find('|');
    EXPECT_EQ(out.substr(bar + 1), out.substr(0, bar));
}

TEST(DiskUsage, DeepTreesAndRunningOutOfDescriptors) {
    test::TempDir temp;
    constexpr int depth = 600;
    // Built through descriptors, one level at a time, holding only the current folder open between
    // steps.
    int fd = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        // The child folder is opened before its parent is closed, because the name is resolved
        // relative to the parent.
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);

    // Every file is empty; the folders take their blocks.
    std::int64_t folders = blocks(temp.path());
    fd = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY);
    // A second descent after building, so each folder is read with its final block count. It adds
    // the 600 folders named d to the top one counted above.
    for (int level = 0; level < depth && fd >= 0; ++level) {
        struct stat st {};
        ASSERT_EQ(::fstatat(fd, "d", &st, AT_SYMLINK_NOFOLLOW), 0);
        folders += static_cast<std::int64_t>(st.st_blocks) * 512;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    const SizeResult whole = DiskUsage::measure(temp.path().string(), false);
    EXPECT_EQ(summary(whole), summary(folders, folders, depth, 0));

    // With few descriptors the walk stops going down, counts that once, and keeps the rest.
    const auto [status, out] = runInChild([&] {
        // Lowered only in the child: a process without privileges cannot raise its hard limit
        // again.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        const SizeResult r = DiskUsage::measure(temp.path().string(), false);
        // Each level holds one file, so the file count tells how deep the walk got: past 40
        // levels, with room for descriptors already in use, but short of 600. Running out is not a
        // cancellation, so the result is not partial.
        return std::to_string(r.unreadableCount) + " " + std::to_string(r.fileCount > 40) + " " +
               std::to_string(r.fileCount < depth) + " " + std::to_string(r.isPartial);
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out, "1 1 1 0");
}

// Workers hand folders to each other by name; a folder whose name from the measured path
// is longer than the kernel opens stays with the worker that holds its parent open, so a
// tree deeper than any path can name is measured whole by the pool too.
TEST(DiskUsage, FoldersDeeperThanAPathCanNameAreMeasuredWhole) {
    test::TempDir temp;
    const std::string name(200, 'n');
    // Each level adds 201 bytes with its slash, so the path passes Linux's limit of 4096 after
    // about twenty levels. From there on only opening relative to a parent works, which is why the
    // tree is built that way too.
    constexpr int depth = 40; // about 8,000 bytes of path
    int fd = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        // Each level has a file, a small folder of its own and the way down.
        ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
        for (const char* file : {"f", "side/g"}) {
            const int made = ::openat(fd, file, O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(made, 0);
            ASSERT_EQ(::write(made, "x", 1), 1);
            ::close(made);
        }
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);

    const SizeResult alone = DiskUsage::measure(temp.path().string(), false);
    // Two files on each of 40 levels make 80. The reference is asserted first, since the pool
    // agreeing with a wrong one would prove nothing.
    ASSERT_EQ(alone.fileCount, 2 * depth);
    ASSERT_EQ(alone.unreadableCount, 0);
    // Which worker takes which folder depends on scheduling, so one equal run would say little.
    for (int run = 0; run < 5; ++run) {
        const auto all = DiskUsage::measureAll({temp.path().string()}, nullptr);
        ASSERT_EQ(all.size(), 1u);
        ASSERT_EQ(all.begin()->second, alone) << "run " << run;
    }
}

// Workers take over folders from each other inside one tree; the totals must not
// depend on who walked what.
TEST(DiskUsage, SharingATreeBetweenWorkersKeepsItExact) {
    test::TempDir temp;
    const fs::path root = temp / "tree";
    std::set<ino_t> inodes;
    for (int top = 0; top < 6; ++top)
        for (int mid = 0; mid < 25; ++mid) {
            const fs::path folder =
                root / std::to_string(top) / std::to_string(mid) / "leaf" / "more";
            // Sizes run from 0 to 7200 bytes, so folders differ in weight and the first file of
            // each group is empty.
            test::writeFile(folder / "file", std::string(static_cast<std::size_t>(mid) * 300, 'x'));
            test::writeFile(folder.parent_path() / "mid", std::string(4097, 'y'));
            // Folder 0 holds the original, which must exist before it can be linked, hence the
            // rising order. Each group ends up with one file under 25 names, spread over folders
            // that different workers may walk.
            if (mid > 0)
                fs::create_hard_link(root / std::to_string(top) / "0" / "leaf" / "mid",
                                     folder / ("link-" + std::to_string(mid)));
        }
    // Kept outside the tree: six names inside and one here, so the tree alone does not hold all
    // its links.
    test::writeFile(temp / "store" / "shared", std::string(10000, 's'));
    for (int top = 0; top < 6; ++top)
        fs::create_hard_link(temp / "store" / "shared",
                             root / std::to_string(top) / "7" / "from-store");
    std::int64_t expected = blocks(root); // folders count their own blocks, once
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const struct stat st = statusOf(item.path());
        // Folders count regardless of links, as subfolders can raise their link count. A file with
        // several links counts only when its inode is first inserted, and the inode number
        // suffices because the tree is on one file system.
        if (S_ISDIR(st.st_mode) || st.st_nlink < 2 || inodes.insert(st.st_ino).second)
            expected += st.st_blocks * 512;
    }

    const SizeResult alone = DiskUsage::measure(root.string(), false);
    EXPECT_EQ(alone.allocatedBytes, expected);
    // 300 plain files, 144 links within the groups and 6 links to the store make 450 names.
    EXPECT_EQ(alone.fileCount, 6 * 25 * 2 + 6 * 24 + 6);
    // Only the stored file is listed. The six groups have all their names inside the tree, so they
    // need no entry, whichever worker met which name.
    EXPECT_EQ(alone.sharedFiles.size(), 1u);
    for (int run = 0; run < 5; ++run) {
        const auto all = DiskUsage::measureAll({root.string()}, nullptr);
        ASSERT_EQ(all.size(), 1u);
        ASSERT_EQ(all.begin()->second, alone) << "run " << run;
    }
}

TEST(DiskUsage, MeasureAllTakesEachPathOnceAndReportsOnTheCallingThread) {
    Fixture f;
    // Root appears twice, so four paths should give three results.
    const std::vector<std::string> paths{f.root.string(), f.outside.string(), f.root.string(),
                                         (f.temp / "missing").string()};
    // The question may be asked on worker threads and needs the lock. The report runs on the
    // calling thread, as checked below, so counts and onCaller go without.
    std::mutex lock;
    // A multiset, so that asking twice about the repeated root would show.
    std::multiset<std::string> asked;
    std::vector<std::size_t> counts;
    bool onCaller = true;
    const auto caller = std::this_thread::get_id();
    const auto all = DiskUsage::measureAll(
        paths,
        [&](const std::string& path) {
            std::lock_guard guard(lock);
            asked.insert(path);
            return path == f.root.string();
        },
        [&](std::size_t count, const SizeResult&) {
            counts.push_back(count);
            onCaller = onCaller && std::this_thread::get_id() == caller;
        });
    EXPECT_EQ(all.size(), 3u);
    // A path whose status cannot be read is done before the question comes up.
    EXPECT_EQ(asked, (std::multiset<std::string>{f.root.string(), f.outside.string()}));
    // The number passed along is the running count of finished paths, with the missing one and the
    // repeated one each accounted for once.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_TRUE(onCaller);
    EXPECT_EQ(all.at((f.temp / "missing").string()).unreadableCount, 1);
    EXPECT_TRUE(DiskUsage::measureAll({}, nullptr).empty());
}

TEST(DiskUsage, CancelledMeasurementsAreLeftOut) {
    test::TempDir temp;
    const fs::path big = temp / "big";
    // Twenty folders of twenty subfolders, each with one file: 400 files, and plenty of folders to
    // hand around.
    for (int i = 0; i < 400; ++i)
        test::writeFile(big / std::to_string(i % 20) / std::to_string(i) / "file", "x");
    test::writeFile(temp / "small", "x");

    // Asked at the start of each measurement: the big tree is cancelled as it begins,
    // with every worker free to take over its folders.
    std::stop_source source;
    std::vector<SizeResult> reported;
    const auto all = DiskUsage::measureAll(
        {(temp / "small").string(), big.string()},
        [&](const std::string& path) {
            if (path == big.string())
                source.request_stop();
            return false;
        },
        [&](std::size_t, const SizeResult& result) { reported.push_back(result); },
        source.get_token());
    // A cancelled path is left out of the map altogether and not returned with a partial total,
    // while a path that was finished keeps its result.
    EXPECT_EQ(all.count(big.string()), 0u);
    EXPECT_EQ(all.count((temp / "small").string()), 1u);
    for (const auto& [path, result] : all)
        EXPECT_FALSE(result.isPartial) << path;
    EXPECT_EQ(reported.size(), all.size());

    // Stopped before it starts: nothing is measured.
    EXPECT_TRUE(DiskUsage::measureAll({big.string()}, nullptr, {}, source.get_token()).empty());
    // measure hands back what it saw, marked partial.
    const SizeResult partial = DiskUsage::measure(big.string(), false, source.get_token());
    EXPECT_TRUE(partial.isPartial);
    EXPECT_LT(partial.fileCount, 400);

    // A stop during the walk, from another thread.
    std::stop_source later;
    // How many of the twenty folders finish within two milliseconds varies, so the test fixes no
    // number and only requires that whatever comes back is complete.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        later.request_stop();
    });
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back((big / std::to_string(i)).string());
    const auto some = DiskUsage::measureAll(many, nullptr, {}, later.get_token());
    for (const auto& [path, result] : some)
        EXPECT_FALSE(result.isPartial) << path;
}

TEST(DiskUsage, VolumeCapacity) {
    const auto [total, free] = DiskUsage::volumeCapacity(fs::temp_directory_path().string());
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);
    // A path that does not exist yields a pair of zeros and no exception.
    EXPECT_EQ(DiskUsage::volumeCapacity("/no/such/volume/here"),
              (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

// A busy tree: one thread moves a folder between siblings, another removes and remakes
// files. Whatever each measurement sees, a folder counts at most once and a name that
// went between listing and reading is not "could not be read".
TEST(DiskUsage, ATreeChangingDuringMeasurementIsNeverCountedTwiceNorUnreadable) {
    test::TempDir temp;
    const fs::path root = temp / "root";
    constexpr int siblings = 8, moving = 100, churning = 2000;
    for (int s = 0; s < siblings; ++s)
        for (int i = 0; i < 30; ++i)
            test::writeFile(
                root / ("s" + std::to_string(s)) / std::to_string(i % 3) / std::to_string(i), "x");
    for (int i = 0; i < moving; ++i)
        test::writeFile(root / "s0" / "moving" / std::to_string(i), "x");
    for (int i = 0; i < churning; ++i)
        test::writeFile(root / "churn" / std::to_string(i), "x");
    // 240 + 100 + 2000 = 2340 names. Renaming adds none, and the churner removes a name before
    // making it again, so the tree never holds more. Meeting the moving folder under two siblings
    // would add 100 and pass this limit, unless as many names were missed elsewhere.
    constexpr std::int64_t most = siblings * 30 + moving + churning;

    // Declared after temp, so both threads are told to stop and joined before the tree is removed,
    // even when an assertion leaves the test early.
    std::jthread mover([&](std::stop_token stop) {
        // Each target is the next source. Steps of 3 modulo 8 go 0, 3, 6, 1, 4, 7, 2, 5, so the
        // folder visits every sibling before it returns.
        for (int from = 0; !stop.stop_requested(); from = (from + 3) % siblings) {
            const int to = (from + 3) % siblings;
            ::rename((root / ("s" + std::to_string(from)) / "moving").c_str(),
                     (root / ("s" + std::to_string(to)) / "moving").c_str());
        }
    });
    std::jthread churner([&](std::stop_token stop) {
        const int churn = ::open((root / "churn").c_str(), O_RDONLY | O_DIRECTORY);
        // 7 and 2000 have no common factor, so the steps reach every file before any is repeated.
        for (int i = 0; !stop.stop_requested(); i = (i + 7) % churning) {
            const std::string name = std::to_string(i);
            ::unlinkat(churn, name.c_str(), 0);
            ::close(::openat(churn, name.c_str(), O_WRONLY | O_CREAT, 0644));
        }
        ::close(churn);
    });
    for (int run = 0; run < 10; ++run) {
        const SizeResult alone = DiskUsage::measure(root.string(), false);
        const auto all = DiskUsage::measureAll({root.string()}, nullptr);
        ASSERT_EQ(all.size(), 1u);
        // Both ways of measuring are held to the same bounds. They cannot be compared with each
        // other, because the tree changes between them.
        for (const SizeResult& r : {alone, all.begin()->second}) {
            ASSERT_LE(r.fileCount, most) << "run " << run;
            ASSERT_EQ(r.unreadableCount, 0) << "run " << run;
        }
    }
}
