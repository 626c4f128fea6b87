// Which running programs use an item, read from /proc, against real child processes: one
// working inside it, one holding a file open, one with a file mapped, one that leaves.

#include "platform/ProcessUsage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace sorvane;
using platform::ProcessUsage;

namespace {

// Each call takes a new reading of the running processes, so a check made after a child ends,
// moves or deletes something sees the new state and not an earlier snapshot.
std::vector<std::int64_t> pidsUsing(const std::filesystem::path& path) {
    std::vector<std::int64_t> pids;
    for (const ProcessUse& use : ProcessUsage::read().usersOf(path.string()))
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
    // Shares the parent "app" with the item, so a match that spread from "app" down to everything
    // in it would show up here.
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
        // The checks below run at once, with no retry, so they rely on the child already having
        // its hold when the constructor returns.
        test::Holder holder(c.hold, c.held.string());
        EXPECT_TRUE(uses(holder.pid(), item));
        EXPECT_TRUE(uses(holder.pid(), home / "app")) << "the folder above holds it too";
        EXPECT_TRUE(uses(holder.pid(), c.held)) << "the thing itself";
        EXPECT_FALSE(uses(holder.pid(), sibling));
        // Kept before end(), so the last check asks about the child that ran, whatever the holder
        // reports afterwards.
        const pid_t pid = holder.pid();
        holder.end();
        EXPECT_FALSE(uses(pid, item)) << "ended";
    }

    const std::vector<ProcessUse> none = ProcessUsage::read().usersOf((home / "gone").string());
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
    // The child's working directory is the folder itself, not the path it was reached by, so after
    // the rename /proc gives the new path.
    std::filesystem::rename(item, renamed);
    EXPECT_TRUE(uses(stayer.pid(), renamed));

    // A file deleted while open still counts for the folder it was in.
    const auto log = renamed / "debug" / "build.log";
    test::writeFile(log, "compiling\n");
    // The child has to open the log before the next line removes it. On Linux the open descriptor
    // keeps the file alive, and its /proc link then shows the old path with " (deleted)" added.
    test::Holder reader(test::Holder::Hold::open, log.string());
    std::filesystem::remove(log);
    // With the stayer ended and the leaver gone elsewhere, the reader is the one child still
    // holding something here, which the count of 1 below needs.
    stayer.end();
    EXPECT_TRUE(uses(reader.pid(), renamed));

    // Its name and id, as the system shows them.
    const std::vector<ProcessUse> users = ProcessUsage::read().usersOf(renamed.string());
    // Stops the test on an empty list, where front() would be undefined.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users.front().pid, reader.pid());
    EXPECT_FALSE(users.front().program.empty());
    // Linux keeps a process's short name in 16 bytes including the final NUL, which leaves 15
    // characters.
    EXPECT_LE(users.front().program.size(), 15u);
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
