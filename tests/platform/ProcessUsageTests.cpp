// Which running programs use an item, read from /proc, against real child processes: one
// working inside it, one holding a file open, one with a file mapped, one that leaves.

#include "platform/ProcessUsage.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace sorvane;
using platform::ProcessUsage;

namespace {

// A child process that takes hold of something, says so, and then follows orders over a
// pipe: 'l' leaves for "/", end of input ends it. Only system calls run in the child.
class Holder {
public:
    enum class Hold { workIn, open, map };

    Holder(Hold hold, const std::string& path) {
        int ready[2];
        int orders[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(orders, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only its own two pipe ends: an end of another holder's pipe kept open here
            // would keep that holder from ever seeing its input end.
            const int answers = ::fcntl(ready[1], F_DUPFD, 100);
            const int commands = ::fcntl(orders[0], F_DUPFD, 100);
            if (answers < 0 || commands < 0 || ::dup2(answers, 3) != 3 ||
                ::dup2(commands, 4) != 4 || ::close_range(5, ~0U, 0) != 0)
                ::_exit(1);
            ready[1] = 3;
            orders[0] = 4;
            bool held = false;
            if (hold == Hold::workIn) {
                held = ::chdir(path.c_str()) == 0;
            } else {
                const int fd = ::open(path.c_str(), O_RDONLY);
                held = fd >= 0;
                if (held && hold == Hold::map) {
                    held = ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0) != MAP_FAILED;
                    ::close(fd); // only the mapping holds it now
                }
            }
            char answer = held ? 'r' : 'x';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            char order = 0;
            while (::read(orders[0], &order, 1) == 1)
                if (order == 'l') {
                    answer = ::chdir("/") == 0 ? 'l' : 'x';
                    if (::write(ready[1], &answer, 1) != 1)
                        ::_exit(1);
                }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(orders[0]);
        answers_ = ready[0];
        orders_ = orders[1];
        if (answer() != 'r')
            throw std::runtime_error("the child could not take hold of " + path);
    }
    ~Holder() { end(); }

    pid_t pid() const { return pid_; }

    void leave() {
        const char order = 'l';
        EXPECT_EQ(::write(orders_, &order, 1), 1);
        EXPECT_EQ(answer(), 'l');
    }

    void end() {
        if (pid_ <= 0)
            return;
        ::close(orders_);
        ::close(answers_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    char answer() {
        char reply = 0;
        return ::read(answers_, &reply, 1) == 1 ? reply : 0;
    }

    pid_t pid_ = 0;
    int answers_ = -1;
    int orders_ = -1;
};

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
    const auto sibling = home / "app" / "src";
    std::filesystem::create_directories(sibling);

    struct Case {
        Holder::Hold hold;
        std::filesystem::path held;
    };
    for (const Case& c : {Case{Holder::Hold::workIn, item / "pkg"}, Case{Holder::Hold::open, file},
                          Case{Holder::Hold::map, file}}) {
        SCOPED_TRACE(c.held.string() + " held as " + std::to_string(int(c.hold)));
        Holder holder(c.hold, c.held.string());
        EXPECT_TRUE(uses(holder.pid(), item));
        EXPECT_TRUE(uses(holder.pid(), home / "app")) << "the folder above holds it too";
        EXPECT_TRUE(uses(holder.pid(), c.held)) << "the thing itself";
        EXPECT_FALSE(uses(holder.pid(), sibling));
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
    Holder leaver(Holder::Hold::workIn, (item / "debug").string());
    EXPECT_TRUE(uses(leaver.pid(), item));
    leaver.leave();
    EXPECT_FALSE(uses(leaver.pid(), item));

    // Inside a folder renamed since: found under its new name.
    Holder stayer(Holder::Hold::workIn, (item / "debug").string());
    const auto renamed = home / "target-old";
    std::filesystem::rename(item, renamed);
    EXPECT_TRUE(uses(stayer.pid(), renamed));

    // A file deleted while open still counts for the folder it was in.
    const auto log = renamed / "debug" / "build.log";
    test::writeFile(log, "compiling\n");
    Holder reader(Holder::Hold::open, log.string());
    std::filesystem::remove(log);
    stayer.end();
    EXPECT_TRUE(uses(reader.pid(), renamed));

    // Its name and id, as the system shows them.
    const std::vector<ProcessUse> users = ProcessUsage::read().usersOf(renamed.string());
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users.front().pid, reader.pid());
    EXPECT_FALSE(users.front().program.empty());
    EXPECT_LE(users.front().program.size(), 15u);
}

TEST(ProcessUse, MessagesNameTheProgramsAndSayWhatToDo) {
    struct Case {
        std::vector<ProcessUse> users;
        const char* message;
    };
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
