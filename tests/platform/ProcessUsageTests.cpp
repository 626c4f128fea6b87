// Which running programs use an item, read from /proc, against real child processes: one
// working inside it, one holding a file open, one with a file mapped, one that leaves.

#include "platform/ProcessUsage.h"

#include "scan/DiskUsage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace sorvane;
using platform::ProcessUsage;

namespace {

// One look, as the cleaner takes it right before an item.
std::vector<ProcessUse> usersOf(const std::filesystem::path& path) {
    return DiskUsage::usersOf(path.string(), ProcessUsage::read()).value();
}

std::vector<std::int64_t> pidsUsing(const std::filesystem::path& path) {
    std::vector<std::int64_t> pids;
    for (const ProcessUse& use : usersOf(path))
        pids.push_back(use.pid);
    return pids;
}

bool uses(pid_t pid, const std::filesystem::path& path) {
    const std::vector<std::int64_t> pids = pidsUsing(path);
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

} // namespace

TEST(ProcessUsage, SeesWhatAProgramWorksInHoldsOpenOrHasMapped) {
    const test::TempDir home;
    const auto item = home / "app" / "node_modules";
    const auto file = item / "pkg" / "index.js";
    std::filesystem::create_directories(file.parent_path());
    test::writeFile(file, "module.exports = 1\n");
    const auto sibling = home / "app" / "src";
    std::filesystem::create_directories(sibling);

    struct Case {
        test::Holder::Hold hold;
        std::filesystem::path held;
    };
    for (const Case& c :
         {Case{test::Holder::Hold::workIn, item / "pkg"}, Case{test::Holder::Hold::open, file},
          Case{test::Holder::Hold::map, file}}) {
        SCOPED_TRACE(c.held.string() + " held as " + std::to_string(int(c.hold)));
        test::Holder holder(c.hold, c.held.string());
        EXPECT_TRUE(uses(holder.pid(), item));
        EXPECT_TRUE(uses(holder.pid(), home / "app")) << "the folder above holds it too";
        EXPECT_TRUE(uses(holder.pid(), c.held)) << "the thing itself";
        EXPECT_FALSE(uses(holder.pid(), sibling));
        const pid_t pid = holder.pid();
        holder.end();
        EXPECT_FALSE(uses(pid, item)) << "ended";
    }

    const std::vector<ProcessUse> none = usersOf(home / "gone");
    EXPECT_TRUE(none.empty());
}

TEST(ProcessUsage, FollowsTheProgramNotThePath) {
    const test::TempDir home;
    const auto item = home / "target";
    std::filesystem::create_directories(item / "debug");

    // Started inside, then left.
    test::Holder leaver(test::Holder::Hold::workIn, (item / "debug").string());
    EXPECT_TRUE(uses(leaver.pid(), item));
    leaver.leave();
    EXPECT_FALSE(uses(leaver.pid(), item));

    // Inside a folder renamed since: found under its new name.
    test::Holder stayer(test::Holder::Hold::workIn, (item / "debug").string());
    const auto renamed = home / "target-old";
    std::filesystem::rename(item, renamed);
    EXPECT_TRUE(uses(stayer.pid(), renamed));

    // Its name and id, as the system shows them.
    const std::vector<ProcessUse> users = usersOf(renamed);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users.front().pid, stayer.pid());
    EXPECT_FALSE(users.front().program.empty());
    EXPECT_LE(users.front().program.size(), 15u);

    // A file deleted while open, and a folder removed while a program works in it, are in
    // no folder any more: removing the folder cannot take them from the program.
    const auto log = renamed / "debug" / "build.log";
    test::writeFile(log, "compiling\n");
    test::Holder reader(test::Holder::Hold::open, log.string());
    std::filesystem::remove(log);
    std::filesystem::create_directories(renamed / "debug/tmp");
    test::Holder orphan(test::Holder::Hold::workIn, (renamed / "debug/tmp").string());
    std::filesystem::remove(renamed / "debug/tmp");
    stayer.end();
    EXPECT_FALSE(uses(reader.pid(), renamed));
    EXPECT_FALSE(uses(orphan.pid(), renamed));
}

// A file of the item's that a program holds through another of its names, outside the
// item, holds the item: a pnpm store's file opened or mapped through a project's
// node_modules while the dev server runs.
TEST(ProcessUsage, SeesAFileHeldThroughAnotherHardLink) {
    const test::TempDir home;
    const auto store = home / "store";
    const auto stored = store / "v3/files/3f/1a2b-index.js";
    test::writeFile(stored, "module.exports = 2\n");
    const auto linked = home / "app/node_modules/pkg/index.js";
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_hard_link(stored, linked);
    const auto copy = home / "copy/index.js";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(stored, copy);

    for (const test::Holder::Hold hold : {test::Holder::Hold::open, test::Holder::Hold::map}) {
        SCOPED_TRACE("held as " + std::to_string(int(hold)));
        test::Holder server(hold, linked.string());
        EXPECT_TRUE(uses(server.pid(), store));
        EXPECT_TRUE(uses(server.pid(), stored));
        EXPECT_TRUE(uses(server.pid(), home / "app/node_modules"));
        EXPECT_FALSE(uses(server.pid(), home / "copy")) << "the same bytes, another file";
    }
}

// A program in a mount namespace of its own (a rootless container, `unshare -m` with a
// bind mount) reaches the item by a path that does not exist here: what it works in or
// holds open there is found all the same.
TEST(ProcessUsage, SeesProgramsOfAnotherMountNamespace) {
    if (!test::canMakeMountNamespaces())
        GTEST_SKIP() << "making a mount namespace needs root and unshare(1)";
    const test::TempDir home;
    const auto item = home / ".cache/busy";
    test::writeFile(item / "sub/data", "cached\n");
    std::filesystem::create_directories(home / ".cache/idle");

    int scratch = 0;
    for (const char* hold : {"true", "cd sub", "exec 3< sub/data"}) {
        SCOPED_TRACE(hold);
        const auto holder =
            test::holdThroughBindMount(item, home / ("mnt" + std::to_string(scratch++)), hold);
        ASSERT_TRUE(holder);
        EXPECT_TRUE(uses(holder->pid(), item));
        EXPECT_FALSE(uses(holder->pid(), home / ".cache/idle"));
    }
}

// A program of the user's in a rootless container (user and mount namespaces of its own)
// works through a bind mount below a folder of the item that the user cannot list, so the
// walk of the item never meets its working folder: the folders on the program's own way
// up still tie it to the item.
TEST(ProcessUsage, SeesAProgramBelowAFolderTheWalkCannotList) {
    if (!test::nobodyCanMakeNamespaces())
        GTEST_SKIP() << "needs root to become nobody, and user namespaces for nobody";
    const test::TempDir home;
    const auto item = home / "target";
    std::filesystem::create_directories(item / "locked/work");
    // Others may write here (the program says it is ready) and pass through locked.
    std::filesystem::permissions(home.path(), std::filesystem::perms::all);
    std::filesystem::permissions(item / "locked", std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);

    const auto [status, found] = test::runInChild([&] {
        test::dropToNobody();
        const auto holder = test::holdThroughBindMount(item, home / "mnt", "cd locked/work", true);
        if (!holder)
            return std::string("not started");
        const std::vector<ProcessUse> users = usersOf(item);
        return users.size() == 1 && users.front().pid == holder->pid()
                   ? std::string("held")
                   : std::to_string(users.size()) + " users";
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(found, "held");
}

TEST(ProcessUse, MessagesNameTheProgramsAndSayWhatToDo) {
    struct Case {
        std::vector<ProcessUse> users;
        const char* message;
    };
    // Programs appear in the order given, as 4242 before 977 shows. Up to three are named; with
    // five, the other 5 - 3 = 2 become "2 more". One program takes "it", several take "them".
    const Case cases[] = {
        {{{4242, "node"}}, "In use by node (PID 4242). Quit it, then clean again."},
        {{{4242, "node"}, {977, "code"}},
         "In use by node (PID 4242) and code (PID 977). Quit them, then clean again."},
        {{{1, "a"}, {2, "b"}, {3, "c"}},
         "In use by a (PID 1), b (PID 2) and c (PID 3). Quit them, then clean again."},
        {{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}},
         "In use by a (PID 1), b (PID 2), c (PID 3) and 2 more. Quit them, then clean again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inUseMessage(c.users), c.message);
}
