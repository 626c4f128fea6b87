/*
 * Runs deletion, emptying, moves to the Trash and restores against real files, then compares the
 * outcome with what is left on disk, often down to the exact error sentence. A test builds its
 * tree under a temporary home, names an item as a root plus a relative path, and calls the
 * platform functions on that pair. The race tests add a second thread or process that changes the
 * same tree, held to descriptors or a watched entry so that the overlap really happens. Mounts and
 * descriptors are locals of a test, so they are undone before the fixture's temporary folder goes.
 * Mount tests skip when the kernel refuses, and one test needs root to change owners.
 */
#include "platform/Removal.h"
#include "platform/Trash.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;
using platform::RemovalError;
using platform::RemovalTarget;
namespace fs = std::filesystem;

namespace {

// A descriptor the test holds; closed when it goes.
class Fd {
public:
    // Takes ownership of the descriptor. A failed open may be passed straight in: -1 is kept as it
    // is and the destructor leaves it alone.
    explicit Fd(int fd)
        : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, and by the second close that number could belong
    // to another file. Functions can still return an Fd by value, since the returned temporary is
    // built in place.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Gives an Fd holding -1 when the path is missing or is no folder. A link as the last part of the
// path is followed, so callers open their folders before anything starts swapping them.
Fd openFolder(const fs::path& path) {
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A tmpfs or a bind mount made for one test and undone when it goes.
class Mount {
public:
    // An empty bindSource chooses a fresh tmpfs, anything else a bind mount of that folder. A
    // refusal does not throw: the caller has to ask mounted() and then skip or fall back to the
    // plain folder, which exists either way.
    Mount(const fs::path& target, const fs::path& bindSource = {})
        : target_(target) {
        fs::create_directories(target);
        mounted_ =
            bindSource.empty()
                ? ::mount("sorvane-test", target.c_str(), "tmpfs", 0, "size=64m") == 0
                : ::mount(bindSource.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        // errno is read right after mount(), before another call can overwrite it, and refusal()
        // turns it into text later.
        error_ = mounted_ ? 0 : errno;
    }
    // The detaching unmount works even while something inside is still open, so a failed test
    // cannot leave the mount in the way of the temporary folder's cleanup. A mount that was never
    // made is not undone.
    ~Mount() {
        if (mounted_)
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool mounted() const { return mounted_; }
    std::string refusal() const {
        return "the kernel refused mount() here (" + std::string(std::strerror(error_)) +
               "); mount tests need root with CAP_SYS_ADMIN";
    }

private:
    fs::path target_;
    bool mounted_ = false;
    int error_ = 0;
};

// The Trash lies inside home, so an item and the Trash share a volume unless a test mounts
// something between them. Only home is made up front; a test that needs Trash folders beforehand
// makes them itself, and the others leave that to moveToTrash.
class RemovalTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path home = dir / "home";
    fs::path trash = dir / "home/.local/share/Trash";

    void SetUp() override { fs::create_directories(home); }

    // Keeps root and relative path apart, because the tests expect links in the relative part to
    // be refused: "linked/item" under home must fail when "linked" is a link.
    RemovalTarget target(const std::string& relative) const { return {home.string(), relative}; }

    // The sentence of the RemovalError the action throws, or "no error".
    template <class Action> static std::string refusal(Action&& action) {
        // Only RemovalError becomes a sentence. Another exception type passes through and fails
        // the test, so it cannot be mistaken for a refusal.
        try {
            action();
        } catch (const RemovalError& error) {
            return error.what();
        }
        return "no error";
    }

    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder))
            result.push_back(entry.path().filename().string());
        // Directory listings come in no fixed order, so sorting is what lets callers compare
        // against a literal list.
        std::sort(result.begin(), result.end());
        return result;
    }

    // Acts on home/a/b/item<i>, `tries` times, while a thread keeps swapping home/a for a
    // link to `outside`, which holds an item of each name too. Gives how many of the
    // outside items were touched; fails the test when no try met a swap.
    int escapesUnderSwaps(const std::function<void(const RemovalTarget&)>& act, int tries = 3000) {
        // On a tmpfs when the kernel allows one, so a busy journalled disk does not make
        // the probe slow; the races are the same.
        const Mount memory(dir / "probe");
        // Without a mount the temporary folder itself is the base. The local home below hides the
        // fixture's member, so the action has to take its paths from the target it is given.
        const fs::path base = memory.mounted() ? dir / "probe" : dir.path();
        const fs::path home = base / "home";
        const fs::path outside = base / "outside";
        fs::create_directories(home / "a/b");
        fs::create_directories(outside / "b");
        // Opened before the swapping starts, these descriptors stay on the same folders whatever
        // the name "a" means at the moment. The setup and the final check therefore cannot be led
        // astray by the swaps they are there to test.
        const Fd homeFd = openFolder(home);
        const Fd inside = openFolder(home / "a/b");
        const Fd decoy = openFolder(outside / "b");
        // Makes a folder holding one file, relative to a descriptor. The file matters because
        // emptying leaves the folder itself in place: only the missing file shows that an outside
        // item was touched.
        auto makeItem = [](int folder, const std::string& name) {
            ::mkdirat(folder, name.c_str(), 0700);
            const Fd item(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY));
            ::close(::openat(item.get(), "file", O_WRONLY | O_CREAT, 0600));
        };
        for (int i = 0; i < tries; ++i)
            makeItem(decoy.get(), "item" + std::to_string(i));

        std::atomic<bool> done{false};
        std::thread swapper([&] {
            // In one round "a" is the real folder, then absent, then a link to outside, then
            // absent, then real again. A path walked step by step can meet any of these states
            // between two of its steps.
            while (!done) {
                ::renameat(homeFd.get(), "a", homeFd.get(), "a-aside");
                // Any step may lose the race to the removal; the loop goes on regardless.
                [[maybe_unused]] const int linked = ::symlinkat(outside.c_str(), homeFd.get(), "a");
                ::unlinkat(homeFd.get(), "a", 0);
                ::renameat(homeFd.get(), "a-aside", homeFd.get(), "a");
            }
        });
        int escapes = 0;
        int refused = 0;
        for (int i = 0; i < tries; ++i) {
            const std::string name = "item" + std::to_string(i);
            makeItem(inside.get(), name); // through the real folder, never the link
            try {
                act({home.string(), "a/b/" + name});
            } catch (const std::exception&) {
                // A refusal is an accepted result here, and the count serves as proof that tries
                // and swaps overlapped.
                ++refused; // "a" was a link or away: what counts is what happened outside
            }
            struct stat st;
            // Looks through the decoy descriptor for the outside twin of the item just handled:
            // after the try on item7, outside/b/item7/file must still exist. If it is gone, the
            // action followed the link.
            if (::fstatat(decoy.get(), (name + "/file").c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                ++escapes;
        }
        done = true;
        // The thread uses the descriptors and paths of this function by reference, so it has to
        // end before they go out of scope.
        swapper.join();
        EXPECT_GT(refused, 0) << "no try ran into a swap, so the probe proved nothing";
        return escapes;
    }
};

} // namespace

TEST_F(RemovalTest, NestedMountsAreNeverEnteredNorRemoved) {
    struct Case {
        const char* name;
        bool bind;
        bool emptying;
    };
    // A tmpfs has a device number of its own, but a bind mount of the same volume shares it with
    // the folders around it. The last two cases therefore fail for code that recognises mounts by
    // comparing device numbers alone.
    const std::vector<Case> cases{{"tmpfs, delete", false, false},
                                  {"tmpfs, empty", false, true},
                                  {"bind mount of the same volume, delete", true, false},
                                  {"bind mount of the same volume, empty", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path item = home / ".cache/x";
        test::writeFile(item / "loose", "x");
        test::writeFile(item / "sub/other/file", "x");
        test::writeFile(item / "free/file", "x");
        const fs::path source = dir / "elsewhere";
        fs::create_directories(source);
        // Lives for one round, so it is unmounted before the next round builds its tree at the
        // same place.
        const Mount mount(item / "sub/mnt", c.bind ? source : fs::path());
        if (!mount.mounted())
            GTEST_SKIP() << mount.refusal();
        // Written after mounting, so the file lies on the mounted volume and not in the folder
        // underneath it.
        test::writeFile(item / "sub/mnt/inside", "kept");

        if (c.emptying) {
            // Emptying reports what stays by return value, where removeTree throws. It names only
            // the top-level entry, "sub", although the obstacle is the mount one level further
            // down.
            EXPECT_EQ(platform::removeContents(target(".cache/x")),
                      std::vector<std::string>{"sub"});
            EXPECT_EQ(names(item), std::vector<std::string>{"sub"});
            EXPECT_EQ(names(item / "sub"), std::vector<std::string>{"mnt"});
        } else {
            try {
                platform::removeTree(target(".cache/x"));
                ADD_FAILURE() << "removal said it removed everything";
            } catch (const RemovalError& error) {
                // Only the mount point counts as left. Its parents "sub" and ".cache/x" have to
                // stay as well, since they are not empty, but they are not counted as further
                // failures.
                EXPECT_EQ(error.counts().left, 1u);
                EXPECT_EQ(error.counts().removed, 5u) << "loose, free, free/file, other, its file";
                EXPECT_STREQ(error.what(), "Part of it was removed; 1 item could not be removed "
                                           "and is still there (another volume is mounted there).");
            }
            // One obstacle must not end the work: what lies beside the mount, at the top and
            // within "sub", still goes.
            EXPECT_FALSE(fs::exists(item / "loose"));
            EXPECT_FALSE(fs::exists(item / "sub/other"));
        }
        EXPECT_EQ(test::readFile(item / "sub/mnt/inside"), "kept");
    }
}

TEST_F(RemovalTest, AnItemThatIsItselfAMountIsLeftWhole) {
    fs::create_directories(dir / "elsewhere");
    test::writeFile(dir / "elsewhere/inside", "kept");
    const Mount mount(home / "bound", dir / "elsewhere");
    if (!mount.mounted())
        GTEST_SKIP() << mount.refusal();
    // With the mount at the item's own root nothing can be taken, so the sentence is the "Nothing
    // was changed" form and not the partial one of a nested mount.
    EXPECT_EQ(
        refusal([&] { platform::removeTree(target("bound")); }),
        "It couldn\u2019t be removed (another volume is mounted there). Nothing was changed.");
    EXPECT_EQ(test::readFile(dir / "elsewhere/inside"), "kept");
}

TEST_F(RemovalTest, LinksBelowTheRootAreRemovedAsLinksAndNeverWalked) {
    test::writeFile(dir / "outside/keep", "x");
    test::writeFile(home / "item/file", "x");
    // Two links to the same folder play different parts: "item/link" lies inside the tree being
    // removed, while "linked" lies on the way to a target.
    fs::create_directory_symlink(dir / "outside", home / "item/link");
    fs::create_directory_symlink(dir / "outside", home / "linked");
    platform::removeTree(target("item"));
    EXPECT_FALSE(fs::exists(home / "item"));
    EXPECT_TRUE(fs::exists(dir / "outside/keep"));

    // The item now really exists behind the link, so code that resolved the whole path at once
    // would find it and remove it. The refusal has to come from the link on the way and not from a
    // missing item.
    test::writeFile(dir / "outside/item/file", "x");
    EXPECT_EQ(refusal([&] { platform::removeTree(target("linked/item")); }),
              "It couldn\u2019t be removed (not a directory). Nothing was changed.");
    EXPECT_EQ(refusal([&] { platform::removeContents(target("linked/item")); }),
              "It couldn\u2019t be emptied (not a directory). Nothing was changed.");
    EXPECT_EQ(refusal([&] { platform::moveToTrash(target("linked/item"), trash.string()); }),
              "It couldn\u2019t be moved to the Trash (not a directory). Nothing was changed.");
    EXPECT_TRUE(fs::exists(dir / "outside/item/file"));
}

TEST_F(RemovalTest, SwappedParentsNeverLeadOutside) {
    EXPECT_EQ(escapesUnderSwaps([](const RemovalTarget& item) { platform::removeTree(item); }), 0);
}

TEST_F(RemovalTest, SwappedParentsNeverLeadOutsideWhenEmptying) {
    EXPECT_EQ(escapesUnderSwaps([](const RemovalTarget& item) { platform::removeContents(item); }),
              0);
}

TEST_F(RemovalTest, SwappedParentsNeverLeadOutsideWhenMovingToTheTrash) {
    // The Trash is derived from the item's root, not from the fixture: the probe may run on a
    // tmpfs, and a move to a Trash on another volume is refused. With the fixture's path the tries
    // could all be refused without testing anything.
    EXPECT_EQ(escapesUnderSwaps([](const RemovalTarget& item) {
                  platform::moveToTrash(item, item.root + "/.local/share/Trash");
              }),
              0);
}

TEST_F(RemovalTest, DeepTreesGoWithASmallStackAndFewDescriptors) {
    // Deep enough that one stack frame or one open descriptor per level cannot work under the
    // limits set below.
    constexpr int depth = 100'000;
    // A tmpfs when the kernel allows one: on a journalled disk 100,000 folders take many
    // seconds to make and remove, whoever removes them.
    const Mount memory(dir / "memory");
    const fs::path root = memory.mounted() ? dir / "memory" : home;
    const fs::path top = root / "deep";
    fs::create_directories(top);
    {
        // Built relative to descriptors: the paths are far longer than PATH_MAX.
        int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Opens the child before closing the parent, so at most two levels are open at once. A
        // failed open makes folder negative, which ends the loop and is caught by the assertion
        // after it.
        for (int level = 0; level < depth && folder >= 0; ++level) {
            ::mkdirat(folder, "d", 0700);
            // Levels 0, 10,000 and so on up to 90,000 get a file too, ten in all, so removal also
            // meets levels with more than a single folder in them.
            if (level % 10'000 == 0)
                ::close(::openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = next;
        }
        ASSERT_GE(folder, 0);
        ::close(folder);
    }
    struct Job {
        RemovalTarget item;
        std::string outcome = "not run";
    } job{{root.string(), "deep"}};
    // The work runs in a child, so the lowered limit does not bind the rest of the test. The
    // outcome travels back as the returned string; the parent's own job is not relied on.
    const auto [status, outcome] = test::runInChild([&job] {
        // Room for the descriptors open now and a few dozen more, far fewer than levels.
        int highest = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        // The limit is one above the highest number allowed. If the highest open descriptor is 9,
        // the limit is 89 and numbers 10 to 88 remain, 79 of them for 100,000 levels.
        const rlimit files{static_cast<rlim_t>(highest + 80), static_cast<rlim_t>(highest + 80)};
        ::setrlimit(RLIMIT_NOFILE, &files);
        // std::thread offers no way to choose a stack size, hence pthreads. 256 KiB spread over
        // 100,000 levels is under 3 bytes a level, so a removal that recursed once per level would
        // overflow.
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 256 * 1024);
        pthread_t thread;
        ::pthread_create(
            &thread, &attributes,
            [](void* data) -> void* {
                auto* job = static_cast<Job*>(data);
                // An exception leaving a thread's start function would end the process, so it is
                // turned into the outcome text here.
                try {
                    platform::removeTree(job->item);
                    job->outcome = "removed";
                } catch (const std::exception& error) {
                    job->outcome = error.what();
                }
                return nullptr;
            },
            &job);
        ::pthread_join(thread, nullptr);
        return job.outcome;
    });
    // Read before the cleanup below, which would otherwise hide what removal left behind.
    const bool left = fs::exists(top);
    if (left) // TempDir's own walk would not get through this depth
        test::runProcess({"/bin/rm", "-rf", top.string()});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(outcome, "removed");
    EXPECT_FALSE(left);
}

TEST_F(RemovalTest, GoingBackUpStopsWhenAFolderWasMovedAway) {
    // Deeper than the descriptors removal holds, so it goes back up through "..". While
    // it empties the bottom folder, level 100 moves to another place: going up from it
    // reaches a folder that is not the one it came from, and removal must stop there.
    constexpr int depth = 300;
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "sub");
    // Each level is called "d", so removal that went up blindly from the moved folder would take
    // "d" from outside/sub and then "d" from outside. This empty folder would vanish without an
    // error, which makes it the witness.
    fs::create_directories(outside / "d"); // empty, named like every level
    const Fd outsideSub = openFolder(outside / "sub");
    const fs::path top = home / "deep";
    fs::create_directories(top);
    int level99 = -1;
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth; ++level) {
        ::mkdirat(folder, "d", 0700);
        const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // At level 99 the variable still holds the parent of the "d" just made, so this descriptor
        // can later rename level 100 away without walking any path.
        if (level == 99)
            level99 = folder;
        else
            ::close(folder);
        folder = next;
    }
    const Fd holder99(level99);
    const Fd bottom(folder);
    // Emptying this many files keeps removal busy at the bottom long enough for the other thread
    // to notice the first deletion and do its rename.
    constexpr int files = 20'000;
    for (int i = 0; i < files; ++i)
        ::close(::openat(bottom.get(), ("f" + std::to_string(i)).c_str(),
                         O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    // Removal takes the bottom's files in listing order: the first one going is the sign.
    std::string first;
    {
        // Opening "." afresh gives the listing a read position of its own, which a dup of bottom
        // would share. closedir closes the duplicate, and the Fd closes the other one.
        const Fd listing(::openat(bottom.get(), ".", O_RDONLY | O_DIRECTORY));
        DIR* list = ::fdopendir(::dup(listing.get()));
        for (const dirent* entry; (entry = ::readdir(list));)
            if (entry->d_name[0] != '.') {
                first = entry->d_name;
                break;
            }
        ::closedir(list);
    }

    std::atomic<bool> moved{false};
    std::atomic<bool> finished{false};
    std::thread mover([&] {
        struct stat st;
        // Polls through the bottom descriptor, which keeps working after the move. The finished
        // flag ends the wait if removal stops without ever taking that file.
        while (!finished && ::fstatat(bottom.get(), first.c_str(), &st, 0) == 0)
            std::this_thread::yield();
        // True only when the rename succeeded and removal had not yet returned. If level 100 was
        // already gone the rename fails, and the test skips instead of judging a race that did not
        // take place.
        moved = !finished && ::renameat(holder99.get(), "d", outsideSub.get(), "d") == 0;
    });
    const std::string sentence = refusal([&] { platform::removeTree(target("deep")); });
    finished = true;
    mover.join();
    if (!moved)
        GTEST_SKIP() << "the removal went up past level 100 before the folder could be moved";
    // The levels below the moved folder are gone, hence "Part of it"; the levels still standing
    // above count as a single item left.
    EXPECT_EQ(sentence, "Part of it was removed; 1 item could not be removed and is still there "
                        "(a folder was moved while it was being removed).");
    EXPECT_TRUE(fs::is_directory(outside / "d")) << "removed from the wrong folder";
    EXPECT_TRUE(fs::is_directory(outside / "sub/d"));
    EXPECT_TRUE(fs::is_directory(top)) << "removal stopped";
}

// Another program removing the same folder at the same time (an `rm -rf` in a terminal)
// takes part of it, here just ahead of us, as a removal that starts second is: what it
// took is gone all the same, and nothing is reported left.
TEST_F(RemovalTest, WhatAnotherProgramRemovesMeanwhileIsNotLeft) {
    // The first entry of a folder in listing order, which removal takes first.
    const auto firstEntry = [](const fs::path& folder) {
        std::string first;
        DIR* list = ::opendir(folder.c_str());
        // A folder that cannot be opened gives an empty name, since the loop and the close both
        // check the pointer.
        for (const dirent* entry; list && (entry = ::readdir(list));)
            if (entry->d_name[0] != '.') {
                first = entry->d_name;
                break;
            }
        if (list)
            ::closedir(list);
        return first;
    };
    // The overlap depends on timing, so it is tried several times, each with 1,600 folders and
    // 3,200 files.
    for (int round = 0; round < 3; ++round) {
        // Many small folders, as a dependency tree has.
        const fs::path tree = home / "shared";
        for (int outer = 0; outer < 40; ++outer)
            for (int inner = 0; inner < 40; ++inner) {
                const fs::path folder =
                    tree / ("a" + std::to_string(outer)) / ("b" + std::to_string(inner));
                fs::create_directories(folder);
                test::writeFile(folder / "x", "x");
                test::writeFile(folder / "y", "y");
            }
        // Both names are looked up before the other program starts, because listing the tree while
        // it shrinks could give a different entry or none.
        const fs::path outer = tree / firstEntry(tree);
        const fs::path sign = outer / firstEntry(outer);
        std::thread other([&] { test::runProcess({"/bin/rm", "-rf", tree.string()}); });
        // Waiting for this folder to vanish shows that the other removal is under way, so ours
        // starts in the middle of it.
        while (fs::exists(sign))
            std::this_thread::yield();
        std::string failure;
        try {
            platform::removeTree(target("shared"));
        } catch (const RemovalError& error) {
            failure = error.what();
        }
        // Joined before the tree is checked, since the other program may still be at work when our
        // removal returns.
        other.join();
        EXPECT_EQ(failure, "") << "round " << round;
        EXPECT_FALSE(fs::exists(tree));
        std::error_code ignored;
        // Only matters after a failed round: the next one then starts from an empty place, and the
        // error_code form keeps the cleanup from throwing.
        fs::remove_all(tree, ignored);
    }
}

TEST_F(RemovalTest, TrashMovesKeepTheFreedesktopLayout) {
    // A space, a percent sign and a two-byte letter, each needing an escape in the info file while
    // the entry under files/ keeps them as they are.
    const std::string odd = "a b%\u00E9";
    test::writeFile(home / "x" / odd / "file", "1");
    test::writeFile(home / "y" / odd, "2");
    test::writeFile(home / "z/orphan", "3");
    // An entry with no info file still occupies its name. Choosing a name by looking at info/
    // alone would overwrite this file or fail on it.
    test::writeFile(trash / "files/orphan", "an item whose info is gone");
    // Local time in the info file's own format. Its fields run from year to second with fixed
    // widths, so comparing two such texts as strings compares the times.
    const auto stamp = [] {
        char text[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        return std::string(text);
    };
    // files/ exists but info/ does not, so the first move has to make it, and the permissions
    // check below sees the folder moveToTrash created.
    fs::remove_all(trash / "info");
    const std::string before = stamp();
    platform::moveToTrash(target("x/" + odd), trash.string());
    platform::moveToTrash(target("y/" + odd), trash.string());
    platform::moveToTrash(target("z/orphan"), trash.string());
    const std::string after = stamp();

    EXPECT_EQ(test::readFile(trash / "files" / odd / "file"), "1");
    // The second item of the same name gets ".2" at the end, whether it is a file or a folder.
    EXPECT_EQ(test::readFile(trash / "files" / (odd + ".2")), "2");
    EXPECT_EQ(test::readFile(trash / "files/orphan"), "an item whose info is gone");
    EXPECT_EQ(test::readFile(trash / "files/orphan.2"), "3");
    // Sorted by bytes: after the shared name, ".2" comes before ".t", so the numbered info file is
    // listed first.
    EXPECT_EQ(
        names(trash / "info"),
        (std::vector<std::string>{odd + ".2.trashinfo", odd + ".trashinfo", "orphan.2.trashinfo"}));
    EXPECT_EQ(fs::status(trash / "info").permissions(), fs::perms::owner_all);

    const std::string info = test::readFile(trash / "info" / (odd + ".trashinfo"));
    // The space becomes %20, the percent sign %25 and the letter's two bytes %C3%A9, while slashes
    // stay. home is compared as it stands, which holds as long as the temporary path itself needs
    // no escapes.
    const std::string expectedStart =
        "[Trash Info]\nPath=" + home.string() + "/x/a%20b%25%C3%A9\nDeletionDate=";
    ASSERT_TRUE(info.starts_with(expectedStart)) << info;
    const std::string date = info.substr(expectedStart.size());
    ASSERT_EQ(date.size(), 20u) << date; // YYYY-MM-DDThh:mm:ss and the line's end
    EXPECT_EQ(date.back(), '\n');
    EXPECT_GE(date.substr(0, 19), before);
    EXPECT_LE(date.substr(0, 19), after);

    // Fresh Trash folders are the owner's alone.
    fs::remove_all(trash);
    // The whole Trash is gone now, so this move has to make all three folders and not just info/.
    test::writeFile(home / "w/item", "4");
    platform::moveToTrash(target("w/item"), trash.string());
    for (const fs::path& folder : {trash, trash / "files", trash / "info"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}

// A name near the longest a name may be gets a shorter entry in the Trash, so that its
// info file's name fits; the info file keeps the whole name, and two such items stay apart.
TEST_F(RemovalTest, LongNamesAreShortenedInTheTrash) {
    std::string longName;
    for (int i = 0; i < 125; ++i)
        longName += "\u00E9"; // two bytes each: 250 bytes
    std::string escaped;
    for (int i = 0; i < 125; ++i)
        escaped += "%C3%A9";
    // A folder and a file share the long name, so after shortening they collide and the second one
    // needs a number too.
    test::writeFile(home / "a" / longName / "file", "1");
    test::writeFile(home / "b" / longName, "2");
    const std::string first = platform::moveToTrash(target("a/" + longName), trash.string()).entry;
    const std::string second = platform::moveToTrash(target("b/" + longName), trash.string()).entry;
    // ".trashinfo" is 10 bytes and a file name may have 255, which leaves 245 for the entry. The
    // letters take two bytes each, so 245 would split one and the cut falls at 244.
    EXPECT_EQ(first, longName.substr(0, 244)) << "cut between characters, at most 245 bytes";
    // The ".2" has to fit in the same 245 bytes, leaving 243 for the name, which whole letters
    // round down to 242.
    EXPECT_EQ(second, longName.substr(0, 242) + ".2");
    EXPECT_EQ(test::readFile(trash / "files" / first / "file"), "1");
    EXPECT_EQ(test::readFile(trash / "files" / second), "2");
    for (const auto& [entry, folder] : {std::pair{first, "a"}, std::pair{second, "b"}}) {
        // Path has to give all 125 letters, since the shortened entry name alone could not tell
        // where the item belongs or what it was called.
        const std::string info = test::readFile(trash / "info" / (entry + ".trashinfo"));
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + home.string() + "/" + folder + "/" +
                                     escaped + "\n"))
            << info;
    }
    EXPECT_FALSE(fs::exists(home / "a" / longName));
    EXPECT_FALSE(fs::exists(home / "b" / longName));
}

TEST_F(RemovalTest, TrashRefusesLinkedFoldersAndOtherVolumes) {
    const fs::path elsewhere = dir / "elsewhere";
    // The empty string stands for the Trash folder itself. Each of the three is replaced by a link
    // in turn, with the other folders real.
    for (const char* linked : {"", "files", "info"}) {
        SCOPED_TRACE(std::string("linked: Trash/") + linked);
        fs::remove_all(trash);
        fs::remove_all(elsewhere);
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        fs::create_directories(elsewhere);
        // Appending an empty name would add a trailing slash, and the path would no longer match
        // the one in the expected sentence, so the empty case uses trash unchanged.
        const fs::path link = *linked ? trash / linked : trash;
        fs::remove_all(link);
        fs::create_directory_symlink(elsewhere, link);
        test::writeFile(home / "item/file", "x");
        EXPECT_EQ(refusal([&] { platform::moveToTrash(target("item"), trash.string()); }),
                  "The Trash folder " + link.string() +
                      " is a symbolic link, so nothing was moved to it.");
        EXPECT_TRUE(fs::exists(home / "item/file"));
        // Neither the item nor an info file or a new subfolder may have been written through the
        // link before the refusal.
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }

    fs::remove_all(trash);
    const Mount volume(home / "volume");
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    // Written after mounting, so the item is on the tmpfs while the Trash stays on the volume of
    // home.
    test::writeFile(home / "volume/item/file", "x");
    EXPECT_EQ(refusal([&] { platform::moveToTrash(target("volume/item"), trash.string()); }),
              "It\u2019s on another volume than the Trash, so it was left alone.");
    EXPECT_TRUE(fs::exists(home / "volume/item/file"));
    // A refused move may not leave an info file that describes an item which never arrived.
    EXPECT_TRUE(fs::is_empty(trash / "info"));
}

TEST_F(RemovalTest, AFailedTrashMoveTakesItsInfoBackAndSaysItsCauseOnce) {
    // "nobody" owns the Trash but not the folder the item is in: the rename is refused.
    fs::permissions(dir.path(), fs::perms::all);
    test::writeFile(home / "locked/item/file", "x");
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    // home and home/locked keep their owner: "nobody" can write the info file but cannot take an
    // entry out of "locked". Changing owners needs root, so the assertion stops the test without
    // it.
    for (const fs::path& folder :
         {home / ".local", home / ".local/share", trash, trash / "files", trash / "info"})
        ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const auto [status, outcome] = test::runInChild([&] {
        // Privileges are dropped in the child only; the checks and cleanup afterwards still run
        // with the original ones.
        test::dropToNobody();
        try {
            platform::moveToTrash(target("locked/item"), trash.string());
        } catch (const RemovalError& error) {
            // The child hands back a single string, so the sentence and the error number are
            // joined with a bar and compared together.
            return std::string(error.what()) + "|" + std::to_string(error.code().value());
        }
        return std::string("moved");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(outcome, "It couldn\u2019t be moved to the Trash (permission denied). Nothing was "
                       "changed.|" +
                           std::to_string(EACCES));
    EXPECT_TRUE(fs::is_empty(trash / "info")) << "the info file goes with the failed move";
    EXPECT_TRUE(fs::exists(home / "locked/item/file"));
}

// What was moved to the Trash goes back to the place its info file names, file or folder,
// and the info file goes with it. Anything else is refused with nothing changed: a place
// taken again, a folder gone, an entry no longer there, an info file naming another place,
// an entry name that would leave files/, a folder on the way swapped for a link.
TEST_F(RemovalTest, PuttingBackFromTheTrash) {
    const std::string odd = "a b%\u00E9";
    test::writeFile(home / "x" / odd / "file", "folder");
    test::writeFile(home / "y/file.txt", "file");
    // A move returns the entry name it chose and an identity. Both are kept, because lookups and
    // restores below take them to say which item is meant.
    const platform::TrashMove folderMove =
        platform::moveToTrash(target("x/" + odd), trash.string());
    const platform::TrashMove fileMove =
        platform::moveToTrash(target("y/file.txt"), trash.string());
    const std::string& folderEntry = folderMove.entry;
    const std::string& fileEntry = fileMove.entry;

    const auto info = platform::trashEntryInfo(trash.string(), folderEntry, folderMove.identity);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, (home / "x" / odd).string()) << "unescaped";
    EXPECT_LE(std::abs(std::difftime(info->deletionDate, std::time(nullptr))), 60.0);
    EXPECT_FALSE(platform::trashEntryInfo(trash.string(), "missing", std::nullopt));
    // files/../info is a folder that exists, so a lookup that merely joined the paths would find
    // something. The name has to be rejected as a name.
    EXPECT_FALSE(platform::trashEntryInfo(trash.string(), "../info", std::nullopt));
    // An info file that is no regular file is never opened: a FIFO would wait for a writer.
    test::writeFile(trash / "files/fifo", "x");
    ASSERT_EQ(::mkfifo((trash / "info/fifo.trashinfo").c_str(), 0600), 0);
    EXPECT_FALSE(platform::trashEntryInfo(trash.string(), "fifo", std::nullopt));
    fs::remove(trash / "files/fifo");
    fs::remove(trash / "info/fifo.trashinfo");

    // Checks both halves of an entry, since a refusal that lost just the info file would make a
    // later restore impossible.
    const auto untouched = [&](const std::string& entry) {
        EXPECT_TRUE(fs::exists(trash / "files" / entry)) << entry;
        EXPECT_TRUE(fs::exists(trash / "info" / (entry + ".trashinfo"))) << entry;
    };
    const std::string nothing = " Nothing was changed.";
    const std::string taken = "Something else is at " + (home / "x" / odd).string() +
                              " now, so it stays in the Trash." + nothing;
    const std::string folderGone = "The folder it came from, " + (home / "y").string() +
                                   ", is gone, so it stays in the Trash." + nothing;
    const std::string otherPlace =
        "Its place in the Trash holds something else now, so it was left alone." + nothing;
    const std::string invalid = "It couldn\u2019t be put back (invalid argument)." + nothing;
    // One refused restore: before sets up the obstacle, after takes it away again. Each row
    // therefore starts from the same Trash, and the two entries can be reused throughout.
    struct Refused {
        const char* what;
        std::function<void()> before;
        std::string entry;
        std::string relative;
        std::string sentence;
        std::function<void()> after;
    };
    // The empty folder has its own row because a plain rename of a folder onto an empty one
    // succeeds and replaces it. In the NUL row the string is built from a count, as a literal
    // would end at the NUL.
    const std::vector<Refused> refusals{
        {"the place is taken", [&] { test::writeFile(home / "x" / odd, "new"); }, folderEntry,
         "x/" + odd, taken, [&] { fs::remove(home / "x" / odd); }},
        {"the place is an empty folder", [&] { fs::create_directories(home / "x" / odd); },
         folderEntry, "x/" + odd, taken, [&] { fs::remove(home / "x" / odd); }},
        {"its folder is gone", [&] { fs::remove_all(home / "y"); }, fileEntry, "y/file.txt",
         folderGone, [&] { fs::create_directories(home / "y"); }},
        {"the info file names another place", [] {}, fileEntry, "x/file.txt", otherPlace, [] {}},
        {"the name leaves files/", [] {}, "../info", "y/file.txt", invalid, [] {}},
        {"a NUL would end a name early", [] {}, fileEntry,
         "y/.." + std::string(1, '\0') + "/file.txt", otherPlace, [] {}},
        {"the info file is a link",
         [&] {
             fs::rename(trash / "info" / (fileEntry + ".trashinfo"), dir / "info");
             // The link leads to the very same contents, so reading through it would find a
             // matching path. Being a link is reason enough to refuse.
             fs::create_symlink(dir / "info", trash / "info" / (fileEntry + ".trashinfo"));
         },
         fileEntry, "y/file.txt", otherPlace,
         [&] {
             fs::remove(trash / "info" / (fileEntry + ".trashinfo"));
             fs::rename(dir / "info", trash / "info" / (fileEntry + ".trashinfo"));
         }},
        {"a folder on the way is a link",
         [&] {
             fs::rename(home / "y", home / "y-real");
             // The real folder stays reachable through the link, so a restore by plain path would
             // succeed here; the walk must stop at the link instead.
             fs::create_directory_symlink(home / "y-real", home / "y");
         },
         fileEntry, "y/file.txt", "It couldn\u2019t be put back (not a directory)." + nothing,
         [&] {
             fs::remove(home / "y");
             fs::rename(home / "y-real", home / "y");
         }},
    };
    for (const Refused& r : refusals) {
        SCOPED_TRACE(r.what);
        r.before();
        // No identity is passed, so these refusals must come from the names, the info file and the
        // state of the destination.
        EXPECT_EQ(refusal([&] {
                      platform::restoreFromTrash(trash.string(), r.entry, target(r.relative),
                                                 std::nullopt);
                  }),
                  r.sentence);
        // The obstacle goes first, because some rows move the info file or its folder aside and
        // the check below needs them back.
        r.after();
        untouched(folderEntry);
        untouched(fileEntry);
    }
    // y-real has its old name back by now, so anything a restore had put through the link would
    // show up here.
    EXPECT_TRUE(fs::is_empty(home / "y")) << "nothing went through the link";
    // Nor does a walk take "..\0" for a name: the kernel would read "..".
    EXPECT_EQ(refusal([&] {
                  platform::removeTree(target("y/.." + std::string(1, '\0') + "/x/file.txt"));
              }),
              "It couldn\u2019t be removed (invalid argument). Nothing was changed.");

    // File managers cache folders' sizes beside files/ and info/; a folder put back leaves
    // that cache, whatever its name's escapes, and the others' lines stay as they were.
    const auto escapedEvery = [](const std::string& name) {
        std::string escaped;
        // Unsigned, because the bytes of the accented letter would be negative in a signed char
        // and print as more than two hex digits.
        for (const unsigned char c : name) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
        return escaped;
    };
    const std::string otherLine = "4096 1700000000 other%20folder\n";
    test::writeFile(trash / "directorysizes",
                    "8192 1700000000 " + escapedEvery(folderEntry) + "\n" + otherLine);
    platform::restoreFromTrash(trash.string(), folderEntry, target("x/" + odd),
                               folderMove.identity);
    EXPECT_EQ(test::readFile(trash / "directorysizes"), otherLine);
    platform::restoreFromTrash(trash.string(), fileEntry, target("y/file.txt"), fileMove.identity);
    // The file had no line in the cache, so restoring it must leave the remaining line exactly as
    // it was.
    EXPECT_EQ(test::readFile(trash / "directorysizes"), otherLine);
    fs::remove(trash / "directorysizes");
    EXPECT_EQ(test::readFile(home / "x" / odd / "file"), "folder");
    EXPECT_EQ(test::readFile(home / "y/file.txt"), "file");
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info")) << "the info files go with their entries";

    // Both the entry is missing and its old place is taken again, by the file restored above. The
    // sentence has to be about the missing entry, not about something else being in the way.
    EXPECT_EQ(refusal([&] {
                  platform::restoreFromTrash(trash.string(), fileEntry, target("y/file.txt"),
                                             fileMove.identity);
              }),
              "It\u2019s no longer in the Trash: the Trash was emptied, or it was put back "
              "already." +
                  nothing);
    // Now files/ and info/ are missing as well, and the answer must be the same sentence, not an
    // error about a folder that cannot be opened.
    fs::remove_all(trash);
    EXPECT_EQ(refusal([&] {
                  platform::restoreFromTrash(trash.string(), fileEntry, target("y/file.txt"),
                                             fileMove.identity);
              }),
              "It\u2019s no longer in the Trash: the Trash was emptied, or it was put back "
              "already." +
                  nothing)
        << "no Trash at all";
}
