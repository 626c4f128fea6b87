/*
 * Runs the built `sorvane size`, and once `scan`, over small trees made in a temporary folder, and
 * checks the sizes reported against those of `du`. The helpers start both programs through one
 * runner that can drop to an unprivileged user. The two sides must run as the same user, since
 * what a user cannot enter changes the total. One test needs a FUSE mount and another needs
 * setpriv; each is skipped where its tool is not available. The rest check the table, usage errors
 * and JSON keys for paths that are not UTF-8.
 */
#include "model/Base64.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

// Root passes permission checks, so a folder closed to others is only unreadable once the command
// gives up its user, its group and its supplementary groups.
const std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups"};

// With `nobody` set, the setpriv words go in front of the program, so setpriv changes identity
// first and then becomes the command; the status and output are still the command's own.
test::ProcessOutput run(std::vector<std::string> arguments, bool nobody = false) {
    if (nobody)
        arguments.insert(arguments.begin(), asNobody.begin(), asNobody.end());
    return test::runProcess(arguments);
}

// What `du -s --block-size=1` says of `path` as the same user: folders' own blocks
// included, each hard-linked file once. (It also counts what it cannot enter; its status
// then says so, and is left aside.)
std::int64_t duTotal(const fs::path& path, bool nobody = true) {
    const auto listed = run({"/usr/bin/du", "-s", "--block-size=1", path.string()}, nobody);
    // du prints the number, a tab and the path; stoll stops at the tab. If du printed nothing,
    // stoll throws and the test fails.
    return std::stoll(listed.out);
}

// `source` shown at `at` by a FUSE file system that numbers none of its listings, for the
// life of the object. Empty `why` once mounted; else why not.
class UnnumberedMount {
public:
    // Never throws for a missing privilege or a failed start: each early return leaves a reason in
    // `why` and a complete object, so the destructor still runs.
    UnnumberedMount(const fs::path& source, const fs::path& at)
        : at_(at) {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = "mounting FUSE needs root and /dev/fuse";
            return;
        }
        fs::create_directories(at);
        const std::string program = SORVANE_UNNUMBERED_FS;
        const std::string from = source.string(), to = at.string();
        // posix_spawn wants mutable pointers, hence the casts. They point into the three local
        // strings, which must stay alive until the call returns.
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(from.c_str()),
                        const_cast<char*>(to.c_str()), nullptr};
        // posix_spawn returns the error number itself, so anything but 0 means failure.
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            why = "the FUSE file system did not start";
            return;
        }
        // Mounted once the folder is on a volume of its own.
        struct stat parent {};
        ::stat(at.parent_path().c_str(), &parent);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Asks every 20 ms. Until the mount is up, `at` is a plain folder with its parent's device
        // number; a stat that fails also just means another try.
        for (struct stat here{}; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            if (::stat(at.c_str(), &here) == 0 && here.st_dev != parent.st_dev)
                return;
        why = "the FUSE file system was not mounted within a minute";
    }
    // Unmounts before stopping the server. MNT_DETACH takes the mount out of the tree even while
    // something still uses it, and waitpid reaps the child so that no zombie is left.
    ~UnnumberedMount() {
        ::umount2(at_.c_str(), MNT_DETACH);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would unmount the same folder and signal the same process a second time.
    UnnumberedMount(const UnnumberedMount&) = delete;
    UnnumberedMount& operator=(const UnnumberedMount&) = delete;

    std::string why;

private:
    fs::path at_;
    // Stays -1 when nothing was spawned. The destructor checks for this because kill with -1 would
    // signal every process it is allowed to reach.
    pid_t pid_ = -1;
};

} // namespace

// Folders kept where listings number nothing (sshfs and other FUSE file systems give every
// record, "." included, one unknown inode) are measured as du measures them, by `size` and
// by a scan of a project kept there.
TEST(SizeCommand, FoldersOnAFileSystemThatNumbersNoListingAgreeWithDu) {
    // Declared before the mount, so it is destroyed after it: the file system is gone from
    // `mounted` before the temporary folder goes.
    test::TempDir temp;
    const fs::path source = temp / "source";
    test::writeFile(source / "web/package.json", "{}");
    for (int i = 0; i < 6; ++i)
        test::writeFile(source / "web/node_modules" / ("pkg" + std::to_string(i)) / "lib/index.js",
                        std::string(20000 + 1000 * i, 'j'));
    test::writeFile(source / "web/src/main.js", std::string(3000, 's'));
    const fs::path mounted = temp / "mounted";
    const UnnumberedMount mount(source, mounted);
    if (!mount.why.empty())
        GTEST_SKIP() << mount.why;

    const fs::path project = mounted / "web";
    const auto sized = run({test::sorvaneExecutable(), "size", "--json", project.string()});
    ASSERT_EQ(sized.status, 0) << sized.err;
    const std::int64_t du = duTotal(project, false);
    // The files hold 135,000 + 3,000 + 2 bytes, and whole blocks and folders take it past 140,000.
    // Without this floor, two equal but nearly empty totals would pass.
    EXPECT_GT(du, 140'000);
    EXPECT_EQ(nlohmann::json::parse(sized.out).at(project.string()).at("allocatedBytes"), du);

    const auto scanned = test::runProcess(
        {test::sorvaneExecutable(), "scan", "--json", "--min-size", "0", "--root",
         mounted.string()},
        {{"HOME", (temp / "home").string()}, {"XDG_DATA_HOME", (temp / "data").string()}});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    // Without the flag, a scan that missed node_modules would skip the comparison and pass.
    bool found = false;
    const auto report = nlohmann::json::parse(scanned.out);
    for (const auto& finding : report.at("findings"))
        if (finding.at("path") == (project / "node_modules").string()) {
            found = true;
            EXPECT_EQ(finding.at("allocatedBytes"), duTotal(project / "node_modules", false));
        }
    EXPECT_TRUE(found) << scanned.out;
}

TEST(SizeCommand, AgreesWithDuToTheByte) {
    if (!fs::exists(asNobody[0]))
        GTEST_SKIP() << "setpriv is missing";
    test::TempDir temp;
    // Mode 0705: the unprivileged user is neither owner nor in the group, so it needs the "others"
    // bits to reach the trees below.
    fs::permissions(temp.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const fs::path a = temp / "a", b = temp / "b";
    test::writeFile(a / "pkg" / "index.js", std::string(7000, 'j'));
    test::writeFile(a / "pkg" / "lib" / "big.bin", std::string(100000, 'b'));
    test::writeFile(a / ".DS_Store", std::string(3000, 'd'));
    test::writeFile(a / "one", std::string(12000, '1'));
    // Both names of this file lie inside `a`, so its blocks count once and it is not listed as
    // shared.
    fs::create_hard_link(a / "one", a / "pkg" / "one-again");
    test::writeFile(b / "store" / "shared", std::string(50000, 's'));
    // This file's other name is in `b`, outside `a`, which makes it the one shared file expected
    // below.
    fs::create_hard_link(b / "store" / "shared", a / "pkg" / "lib" / "from-store");
    fs::create_symlink("../../b", a / "pkg" / "to-b");
    test::writeFile(a / "locked" / "secret", std::string(40000, 'x'));
    // Mode 0700 keeps the unprivileged user out, so `secret` adds neither bytes nor a file.
    fs::permissions(a / "locked", fs::perms::owner_all);

    const auto sized =
        run({test::sorvaneExecutable(), "size", "--json", a.string(), b.string()}, true);
    ASSERT_EQ(sized.status, 0) << sized.err;
    const auto json = nlohmann::json::parse(sized.out);
    ASSERT_EQ(json.size(), 2u);
    const auto& ja = json.at(a.string());
    // du runs once for each folder: in a single run it would count the file linked from both only
    // the first time.
    EXPECT_EQ(ja.at("allocatedBytes").get<std::int64_t>(), duTotal(a));
    EXPECT_EQ(json.at(b.string()).at("allocatedBytes").get<std::int64_t>(), duTotal(b));
    // index.js, big.bin, .DS_Store, one, one-again, from-store and the link to-b: each hard-linked
    // name counts, and so does the symbolic link itself.
    EXPECT_EQ(ja.at("fileCount"), 7);
    EXPECT_EQ(ja.at("unreadableCount"), 1);
    EXPECT_TRUE(ja.contains("newestModification"));
    ASSERT_EQ(ja.at("sharedFiles").size(), 1u);
    const auto& shared = ja.at("sharedFiles")[0];
    EXPECT_EQ(shared.at("kind"), "hardLink");
    EXPECT_EQ(shared.at("seen"), 1);
    EXPECT_EQ(shared.at("total"), 2);
    struct stat store {};
    ASSERT_EQ(::lstat((b / "store" / "shared").c_str(), &store), 0);
    EXPECT_EQ(shared.at("id").get<std::uint64_t>(), store.st_ino);
    EXPECT_EQ(shared.at("device").get<std::int32_t>(), static_cast<std::int32_t>(store.st_dev));
    // Removing `a` alone would not free the shared file's blocks, since the name in `b` keeps
    // them.
    EXPECT_EQ(ja.at("exclusiveBytes").get<std::int64_t>(),
              ja.at("allocatedBytes").get<std::int64_t>() - shared.at("bytes").get<std::int64_t>());
}

TEST(SizeCommand, TableMissingPathsAndUsage) {
    test::TempDir temp;
    test::writeFile(temp / "tree" / "file", std::string(5000, 'f'));
    test::writeFile(temp / "tree" / "odd-\xff-name", "x");
    const std::string tree = (temp / "tree").string(), missing = (temp / "missing").string();

    const auto table = run({test::sorvaneExecutable(), "size", tree, missing, tree});
    ASSERT_EQ(table.status, 0) << table.err;
    std::istringstream lines(table.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // The heading and two rows: `tree` is given twice but shown once, and a missing path gets a
    // row without failing the command.
    ASSERT_EQ(rows.size(), 3u) << table.out;
    EXPECT_TRUE(rows[0].starts_with("PATH")) << rows[0];
    EXPECT_TRUE(rows[1].starts_with(tree + " ")) << rows[1];
    EXPECT_NE(rows[1].find(" 2 "), std::string::npos) << rows[1]; // files
    EXPECT_TRUE(rows[2].starts_with(missing + " ")) << rows[2];
    EXPECT_TRUE(rows[2].ends_with(" 1  \u2014")) << rows[2];

    // Names that are not UTF-8 still make valid JSON.
    const auto odd = run({test::sorvaneExecutable(), "size", "--json", "--",
                          (temp / "tree" / "odd-\xff-name").string(), "-dash"});
    // After `--`, "-dash" is a path and not an option. Nothing of that name is made here, so it
    // counts as one unreadable item with no modification time.
    ASSERT_EQ(odd.status, 0) << odd.err;
    const auto json = nlohmann::json::parse(odd.out);
    EXPECT_EQ(json.size(), 2u);
    EXPECT_EQ(json.at("-dash").at("unreadableCount"), 1);
    EXPECT_FALSE(json.at("-dash").contains("newestModification"));

    // No path at all, an option without a path, and an unknown option beside a good path.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"size"}, {"size", "--json"}, {"size", "--bogus", tree}}) {
        std::vector<std::string> arguments{test::sorvaneExecutable()};
        arguments.insert(arguments.end(), bad.begin(), bad.end());
        const auto refused = run(arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.out.empty());
        EXPECT_TRUE(refused.err.starts_with("sorvane size: ")) << refused.err;
    }
    EXPECT_EQ(run({test::sorvaneExecutable(), "size", "--help"}).status, 0);
}

TEST(SizeCommand, JsonKeysOfPathsThatAreNotUTF8StayDistinctAndMapBack) {
    test::TempDir temp;
    const fs::path small = temp / "a\xff", large = temp / "a\xfe";
    test::writeFile(small / "file", "x");
    test::writeFile(large / "file", std::string(200000, 'x'));
    const fs::path backslash = temp / "b\\\xe9"; // a backslash beside a byte that is not UTF-8
    const fs::path literal = temp / "a\\xff";    // spelled like the escaped form of `small`
    fs::create_directories(backslash);
    fs::create_directories(literal);
    const std::vector<fs::path> paths{small, large, backslash, literal};

    std::vector<std::string> arguments{test::sorvaneExecutable(), "size", "--json"};
    for (const fs::path& path : paths)
        arguments.push_back(path.string());
    const auto sized = run(arguments);
    ASSERT_EQ(sized.status, 0) << sized.err;
    const auto json = nlohmann::json::parse(sized.out);
    // Turning each bad byte into one replacement character would give `small` and `large` the same
    // key and leave fewer than four.
    ASSERT_EQ(json.size(), paths.size()) << sized.out;

    // Each key maps back to its path: through "pathBytes" where it is given, else as is.
    std::map<std::string, std::int64_t> sizes;
    for (const auto& [key, value] : json.items()) {
        std::string path = key;
        if (value.contains("pathBytes")) {
            const auto bytes = Base64::decode(value.at("pathBytes").get<std::string>());
            ASSERT_TRUE(bytes) << key;
            path = *bytes;
        }
        sizes[path] = value.at("allocatedBytes").get<std::int64_t>();
    }
    // Two keys that decoded to the same path would overwrite each other in the map and leave fewer
    // entries.
    ASSERT_EQ(sizes.size(), paths.size());
    for (const fs::path& path : paths)
        EXPECT_TRUE(sizes.contains(path.string())) << path;
    // 200,000 bytes against one: swapped names would show here.
    EXPECT_GT(sizes[large.string()], sizes[small.string()]);
    EXPECT_GT(sizes[small.string()], 0);
    EXPECT_EQ(sizes[literal.string()], duTotal(literal, false)) << "an empty folder: its blocks";

    // Bytes that are not UTF-8 read as \xhh in the key, a backslash beside them as \\.
    EXPECT_TRUE(json.contains((temp / "a\\xfe").string())) << sized.out;
    // The key reads b\\\xe9: two backslashes for the one in the name, then \xe9 for the byte.
    EXPECT_TRUE(json.contains((temp / "b\\\\\\xe9").string())) << sized.out;
    // `small` escaped would read just like this path. As this key belongs to `literal` and there
    // are four keys, `small` must stand under a different one.
    EXPECT_FALSE(json.at(literal.string()).contains("pathBytes")) << "UTF-8 keys stay as they are";
}
