// `sorvane exclude` over a real home: adding, listing and removing entries as the list
// file keeps them, and the list at work in `scan` (with --exclude for one run) and in a
// `clean` of a report made before the entry was added; a list that cannot be read, entries
// that reach their folder another way, and names that are not UTF-8.

#include "model/Base64.h"
#include "model/ScanStore.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace sorvane;

namespace {

// Runs the real executable as a child process against a home folder built under a temporary
// directory, then compares its exit status, its output and the list file on disk. The fixture
// keeps the paths and offers two ways to start the program: from HOME alone, or from a chosen
// folder with a chosen HOME. Tests work in steps that build on each other, because the program
// reports entries by line number and a clean takes item numbers from an earlier scan. BindMount
// gives one of them a second real path to a folder, where the system permits it.
class ExcludeCommand : public ::testing::Test {
protected:
    // Must stay declared before `home` and `list`, whose initializers are built from it in
    // declaration order.
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    std::filesystem::path list = home / ".config/sorvane/exclusions";

    // Creates the home folder too, as the parent of `work`. No list file is made, so a test starts
    // from a missing list unless it writes one itself.
    void SetUp() override { std::filesystem::create_directories(home / "work"); }

    // The two XDG variables are blank, so the list is looked for below HOME, at the path `list`
    // holds. Settings of the machine that runs the tests therefore can't redirect it.
    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(arguments, {{"HOME", home.string()},
                                            {"XDG_DATA_HOME", ""},
                                            {"XDG_CONFIG_HOME", ""},
                                            {"PWD", (home / "work").string()}});
    }

    // `sorvane` started in `folder`, as from a shell that went there, with HOME set to `as`.
    test::ProcessOutput sorvaneIn(const std::filesystem::path& folder,
                                  const std::filesystem::path& as,
                                  std::vector<std::string> arguments) {
        // In the script "sh" becomes $0 and the folder $1. `shift` drops the folder, so "$@" is
        // the executable followed by the caller's arguments, and quoting keeps each of them whole.
        // `exec` makes the exit status the program's own, and a failed `cd` stops before the
        // program starts.
        arguments.insert(arguments.begin(), {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"",
                                             "sh", folder.string(), test::sorvaneExecutable()});
        // The data folder is one fixed place outside the homes, so a report saved by one call is
        // found by the next even when HOME is spelled differently. PWD is blank so that the test
        // runner's own folder isn't passed on; the shell's `cd` determines where the program runs.
        return test::runProcess(arguments, {{"HOME", as.string()},
                                            {"XDG_DATA_HOME", (dir / "data").string()},
                                            {"XDG_CONFIG_HOME", ""},
                                            {"PWD", ""}});
    }
};

// A bind mount, taken down again when the object goes.
class BindMount {
public:
    // A mount normally needs privileges the test user may lack, so a refusal is kept as an error
    // number for the caller to check, not thrown.
    BindMount(const std::filesystem::path& source, std::filesystem::path target)
        : target_(std::move(target)) {
        // The target has to exist before it can be mounted over.
        std::filesystem::create_directories(target_);
        if (::mount(source.c_str(), target_.c_str(), nullptr, MS_BIND, nullptr) != 0)
            error_ = errno;
    }
    // Only a mount that succeeded is taken down. MNT_DETACH detaches it at once even if something
    // still has it open. As a local of the test body the object goes before the fixture's `dir`,
    // so the source folder is no longer reachable below the target by then.
    ~BindMount() {
        if (!error_)
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    // A copy would take the same target down a second time. Declaring these also leaves the class
    // without a move.
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    explicit operator bool() const { return error_ == 0; }
    int error() const { return error_; }

private:
    std::filesystem::path target_;
    // Zero means mounted; otherwise it is the errno of the failed mount. The destructor, the bool
    // test and the skip message all depend on that.
    int error_ = 0;
};

} // namespace

// One list file goes through its whole life here, so each step counts on the exact lines the step
// before it left behind.
TEST_F(ExcludeCommand, AddsListsAndRemovesEntriesOfTheListFile) {
    // No list file exists yet: that counts as an empty list and gets a hint, not an error.
    EXPECT_EQ(sorvane({"exclude", "list"}).out,
              "Nothing is excluded. Keep a folder out of scans and cleans with `sorvane "
              "exclude add PATH`.\n");
    // Three spellings and what becomes of them: a full path below HOME is shortened to ~/ and
    // loses its trailing slash, a pattern is kept as typed, and a path outside HOME stays
    // absolute.
    auto added = sorvane(
        {"exclude", "add", (home / "work/shop/").string(), "~/work/**/target", "/srv/cache"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "Excluded ~/work/shop: scans and cleans leave it alone from now on.\n"
                         "Excluded ~/work/**/target: scans and cleans leave it alone from now "
                         "on.\n"
                         "Excluded /srv/cache: scans and cleans leave it alone from now on.\n");
    EXPECT_EQ(sorvane({"exclude", "add", "~/work/shop"}).out,
              "Already excluded: ~/work/shop (line 1).\n");
    // A line written by hand stays as it is, and a bad one is warned of.
    test::writeFile(list, test::readFile(list) + "# mine\nnot/a/path\n");
    const auto listed = sorvane({"exclude", "list"});
    EXPECT_EQ(listed.out, "Scans and cleans leave these alone (~/.config/sorvane/exclusions):\n"
                          "  ~/work/shop\n  ~/work/**/target\n  /srv/cache\n");
    EXPECT_EQ(listed.err, "Line 5 of ~/.config/sorvane/exclusions (\u201Cnot/a/path\u201D) is not "
                          "an absolute path, ~/\u2026 or a pattern on one, so it was skipped.\n");
    const nlohmann::json document =
        nlohmann::json::parse(sorvane({"exclude", "list", "--json"}).out);
    EXPECT_EQ(document["file"], list.string());
    ASSERT_EQ(document["entries"].size(), 3u);
    EXPECT_EQ(document["entries"][1]["entry"], "~/work/**/target");
    EXPECT_EQ(document["entries"][1]["pattern"], true);
    EXPECT_EQ(document["entries"][2]["line"], 3);

    // A request that half succeeds: the entry that is there is removed, although given as a full
    // path, and the unknown one turns the status to 1.
    const auto removed = sorvane({"exclude", "remove", home.string() + "/work/shop", "~/nope"});
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.out, "No longer excluded: ~/work/shop.\n"
                           "~/nope is not in the exclusions (~/.config/sorvane/exclusions).\n");
    // Only the entry's own line is gone; the order, the comment and even the line that can't be
    // used survive the rewrite.
    EXPECT_EQ(test::readFile(list), "~/work/**/target\n/srv/cache\n# mine\nnot/a/path\n");

    // Wrong usage ends with status 2, apart from the 1 of a request that was understood but not
    // fulfilled. The cases are no verb, an unknown verb, no path, another user's home, a path with
    // `..` in it and an unknown option.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"exclude"},
                                               {"exclude", "drop", "~/x"},
                                               {"exclude", "add"},
                                               {"exclude", "add", "~other/x"},
                                               {"exclude", "add", "/a/../b"},
                                               {"exclude", "list", "--all"}}) {
        const auto usage = sorvane(wrong);
        EXPECT_EQ(usage.status, 2) << wrong.back();
        EXPECT_TRUE(usage.err.starts_with("sorvane exclude: ")) << usage.err;
    }
    // Same content as after the removal, so none of the refused commands touched the file.
    EXPECT_EQ(test::readFile(list), "~/work/**/target\n/srv/cache\n# mine\nnot/a/path\n");
}

TEST_F(ExcludeCommand, ScansLeaveOutAndCleansRefuseWhatTheListKeeps) {
    // The two projects are alike in everything but their names, so a difference between them in a
    // report can only come from the exclusions.
    for (const char* project : {"shop", "blog"}) {
        test::writeFile(home / "work" / project / "package.json", "{}");
        test::writeFile(home / "work" / project / "node_modules/x.js", std::string(9000, 'x'));
    }
    // The minimum size is 0 so that these small folders are listed at all. The exclusion holds for
    // this run only: the JSON scan below finds blog again without anything being removed.
    const auto once = sorvane({"scan", "--min-size", "0", "--root", (home / "work").string(),
                               "--exclude", "~/work/blog"});
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_EQ(once.out.find("blog"), std::string::npos) << once.out;
    EXPECT_NE(once.out.find("work/shop/node_modules"), std::string::npos) << once.out;
    // The leading line break in the search text makes sure the sentence starts a line of its own.
    EXPECT_NE(once.out.find("\nYour exclusions kept 1 item out of this scan (`sorvane exclude "
                            "list` shows them).\n"),
              std::string::npos)
        << once.out;
    // An option without its value, and a path in another user's home, are usage errors here just
    // as they are for `exclude add`.
    EXPECT_EQ(sorvane({"scan", "--exclude"}).status, 2);
    EXPECT_EQ(sorvane({"scan", "--exclude", "~nobody/x"}).status, 2);

    // Added after the scan: the saved report lists it, the clean refuses it.
    const auto scanned =
        sorvane({"scan", "--min-size", "0", "--root", (home / "work").string(), "--json"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    const ScanReport report = ScanStore::decode(scanned.out);
    const std::string shop = test::itemNumber(report, home / "work/shop/node_modules");
    const std::string blog = test::itemNumber(report, home / "work/blog/node_modules");
    // An empty number means the report doesn't hold the item. Without both numbers the clean below
    // would not be asked about these folders.
    ASSERT_FALSE(shop.empty());
    ASSERT_FALSE(blog.empty());
    // One holds a file the list names, the other lies in a folder it names.
    ASSERT_EQ(sorvane({"exclude", "add", "~/work/shop/node_modules/x.js", "~/work/blog"}).status,
              0);
    const auto cleaned = sorvane({"clean", shop, blog, "--yes"});
    EXPECT_EQ(cleaned.status, 1) << cleaned.out;
    for (const char* line : {"1", "2"})
        EXPECT_NE(cleaned.out.find("Excluded in ~/.config/sorvane/exclusions, line " +
                                   std::string(line) + ". Nothing was changed."),
                  std::string::npos)
            << cleaned.out;
    // Looked up on disk, since the message alone doesn't prove that nothing was deleted.
    EXPECT_TRUE(std::filesystem::exists(home / "work/shop/node_modules/x.js"));
    EXPECT_TRUE(std::filesystem::exists(home / "work/blog/node_modules/x.js"));
}

// A list that is there but cannot be read whole may keep anything: a scan says so on its
// first line and in its report and lists everything, no clean starts, and the list is
// neither shown as empty nor written over. A long list of real length is read whole.
TEST_F(ExcludeCommand, AListThatCannotBeReadProtectsEverything) {
    // The list names only keepme. The second cache shows that an unreadable list stops the
    // cleaning of folders it never mentions as well.
    for (const char* cache : {"keepme", "other"})
        test::writeFile(home / ".cache" / cache / "blob", std::string(9000, 'x'));
    const std::string kept = "~/.cache/keepme\n";
    // `reason` is the text the program puts in brackets after "cannot be read", and `make` brings
    // the list into that state from nothing.
    struct Case {
        std::string reason;
        std::function<void()> make;
    };
    // The NUL case gives the length 6 explicitly, for ~, /, x, NUL, y and the line break, because
    // a string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {"it is larger than 16 MiB",
         [&] {
             test::writeFile(list, kept);
             // One byte over the limit: 16,777,216 + 1. Growing a file fills it with zero bytes,
             // so this list also holds NULs, yet the size is the reason expected.
             std::filesystem::resize_file(list, (std::uintmax_t{16} << 20) + 1);
         }},
        {"it is not a regular file",
         [&] {
             // mkfifo doesn't create parent folders. An ordinary open for reading would wait on
             // this pipe for a writer that never comes, so the program has to notice the file type
             // without blocking. The ASSERT leaves only the lambda, not the test.
             std::filesystem::create_directories(list.parent_path());
             ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0) << std::strerror(errno);
         }},
        {"it is a folder", [&] { std::filesystem::create_directories(list); }},
        {"it holds a NUL byte, which no path does",
         [&] { test::writeFile(list, kept + std::string("~/x\0y\n", 6)); }},
    };
    // What the list file is: its type and, for a file, its size.
    const auto state = [&] {
        // symlink_status looks at the entry itself and doesn't follow a link. The size is asked
        // for regular files only, because a pipe or a folder has none to give; they count as 0.
        const auto type = std::filesystem::symlink_status(list).type();
        return std::pair(type, type == std::filesystem::file_type::regular
                                   ? std::filesystem::file_size(list)
                                   : 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // remove_all, because the case before may have left a folder here instead of a file.
        std::filesystem::remove_all(list);
        c.make();
        // Taken before any command runs and compared at the end of the round, so a change made by
        // any of them shows.
        const auto before = state();
        // The part all the messages share. Each command adds its own ending, saying what it did or
        // declined to do as a result.
        const std::string cannot =
            "The exclusions list ~/.config/sorvane/exclusions cannot be read (" + c.reason + ")";
        const std::string warning =
            cannot + ", so scans leave out nothing it names and cleans refuse to start until it "
                     "is fixed or removed.";

        // A scan changes nothing, so it goes ahead with status 0 and even lists keepme, but its
        // first line has to be the warning.
        const auto table = sorvane({"scan", "--min-size", "0"});
        EXPECT_EQ(table.status, 0) << table.err;
        EXPECT_TRUE(table.out.starts_with(warning + "\n")) << table.out;
        EXPECT_NE(table.out.find("~/.cache/keepme"), std::string::npos) << table.out;
        // In JSON the warning travels inside the report, so the output still decodes as one
        // document.
        const auto json = sorvane({"scan", "--min-size", "0", "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        const ScanReport report = ScanStore::decode(json.out);
        ASSERT_FALSE(report.warnings.empty());
        EXPECT_EQ(report.warnings.front(), warning);
        EXPECT_FALSE(test::itemNumber(report, home / ".cache/keepme").empty());

        // Chosen by category, so the clean needs no item numbers. It must stop before it prints
        // anything to standard output.
        const auto cleaned = sorvane({"clean", "--category", "dot-cache", "--yes"});
        EXPECT_EQ(cleaned.status, 1);
        EXPECT_EQ(cleaned.err, cannot + ", so nothing is cleaned: fix or remove the file.\n");
        EXPECT_EQ(cleaned.out, "");
        for (const char* cache : {"keepme", "other"})
            EXPECT_TRUE(std::filesystem::exists(home / ".cache" / cache / "blob")) << cache;

        const auto listed = sorvane({"exclude", "list"});
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(listed.err, cannot + ": fix or remove the file.\n");
        EXPECT_EQ(listed.out, "");
        // Both verbs would have to write the list, and writing back one that couldn't be read
        // would lose its entries.
        for (const char* verb : {"add", "remove"}) {
            const auto changed = sorvane({"exclude", verb, "~/.cache/keepme"});
            EXPECT_EQ(changed.status, 1) << verb;
            EXPECT_EQ(changed.err, cannot + ", so it was left as it is: fix or remove the file.\n");
        }
        EXPECT_EQ(state(), before);
    }

    // 45,000 entries after the one that counts: more than a megabyte, and a list all the same.
    std::filesystem::remove_all(list);
    // The entry that matters comes first, and tens of thousands of others follow it.
    std::string entries = kept;
    for (int i = 0; i < 45'000; ++i)
        entries += "~/work/clients/project-" + std::to_string(i) + "/node_modules\n";
    test::writeFile(list, entries);
    // Guards the premise of the case. The lines take 38 to 42 bytes each, about 1.88 million in
    // all: above 1,048,576 but far below the 16 MiB limit.
    ASSERT_GT(entries.size(), std::size_t{1} << 20);
    const auto scanned = sorvane({"scan", "--min-size", "0"});
    EXPECT_EQ(scanned.status, 0) << scanned.err;
    // "Scanned" as the very first word means that no warning about the list came before it.
    EXPECT_TRUE(scanned.out.starts_with("Scanned ")) << scanned.out;
    EXPECT_EQ(scanned.out.find("keepme"), std::string::npos) << scanned.out;
    EXPECT_NE(scanned.out.find("~/.cache/other"), std::string::npos) << scanned.out;
}

// An entry names a folder however it is reached. `exclude add .` in a home reached through
// a link writes "~/…"; an entry written through a link, or through a bind mount, keeps the
// folder out of the scan's walk and of a clean of a report made before it.
TEST_F(ExcludeCommand, AnEntryKeepsItsFolderOutHoweverItIsReached) {
    // One home with two names: `real` is the folder and `linked` a symbolic link to it. Files are
    // created and checked through `real`, while scans and cleans run with HOME set to `linked`.
    const auto real = dir / "real";
    const auto linked = dir / "linked";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, linked);
    test::writeFile(real / ".cache/keepme/blob", std::string(9000, 'x'));
    for (const char* project : {"shop", "blog"}) {
        test::writeFile(real / "work" / project / "package.json", "{}");
        test::writeFile(real / "work" / project / "node_modules/x.js", std::string(9000, 'x'));
    }
    std::filesystem::create_directory_symlink(real / "work", dir / "work-link");
    // Gives blog a second path that resolving symbolic links wouldn't lead back to the first. If
    // the mount is refused, the test goes on without this case.
    const BindMount bound(real / "work/blog", dir / "mnt/blog");
    // Kept in a variable so that the scan before the entries and the one after them are identical,
    // and only the list can account for a difference.
    const std::vector<std::string> scan{
        "scan", "--min-size", "0", "--root", (linked / "work").string(), "--json"};
    const auto listed = sorvaneIn(dir.path(), linked, scan);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const ScanReport report = ScanStore::decode(listed.out);
    std::vector<std::string> numbers;
    for (const char* item : {".cache/keepme", "work/shop/node_modules", "work/blog/node_modules"})
        numbers.push_back(test::itemNumber(report, linked / item));
    // All three items must be found at first; otherwise their absence from the second scan would
    // prove nothing.
    ASSERT_EQ(std::count(numbers.begin(), numbers.end(), ""), 0) << listed.out;

    struct Case {
        std::filesystem::path folder; // where `exclude add` runs
        std::filesystem::path home;   // HOME there
        std::string argument;
        std::string line; // what the list says
    };
    // The first two cases reach the same folder from opposite sides, with HOME through the link
    // and then the argument through it, and both must come out as ~/.cache/keepme. The third path
    // lies outside HOME, so it is stored as written and not as the folder it leads to.
    std::vector<Case> cases{
        {real / ".cache/keepme", linked, ".", "~/.cache/keepme"},
        {dir.path(), real, (linked / ".cache/keepme").string(), "~/.cache/keepme"},
        {dir.path(), linked, (dir / "work-link/shop").string(), (dir / "work-link/shop").string()},
    };
    if (bound)
        cases.push_back(
            {dir.path(), linked, (dir / "mnt/blog").string(), (dir / "mnt/blog").string()});
    std::string lines;
    for (const Case& c : cases) {
        const auto added = sorvaneIn(c.folder, c.home, {"exclude", "add", c.argument});
        EXPECT_EQ(added.status, 0) << added.err;
        // The second case repeats the first one's entry, so it is expected once. The list ends up
        // with two lines, or three with the mount.
        if (lines.find(c.line + "\n") == std::string::npos)
            lines += c.line + "\n";
    }
    EXPECT_EQ(test::readFile(real / ".config/sorvane/exclusions"), lines);

    // The report lists them; the clean refuses them by their lines.
    std::vector<std::string> clean{"clean", "--yes"};
    // The numbers stand in the same order as the list's lines. Without the mount no entry covers
    // blog, so its number is left off, because a clean would be free to remove it.
    clean.insert(clean.end(), numbers.begin(), numbers.end() - (bound ? 0 : 1));
    const auto cleaned = sorvaneIn(dir.path(), linked, clean);
    EXPECT_EQ(cleaned.status, 1) << cleaned.out << cleaned.err;
    for (std::size_t line = 1; line <= (bound ? 3u : 2u); ++line)
        EXPECT_NE(cleaned.out.find("Excluded in ~/.config/sorvane/exclusions, line " +
                                   std::to_string(line) + ". Nothing was changed."),
                  std::string::npos)
            << cleaned.out;
    for (const char* file :
         {".cache/keepme/blob", "work/shop/node_modules/x.js", "work/blog/node_modules/x.js"})
        EXPECT_TRUE(std::filesystem::exists(real / file)) << file;

    const auto rescanned = sorvaneIn(dir.path(), linked, scan);
    ASSERT_EQ(rescanned.status, 0) << rescanned.err;
    const ScanReport after = ScanStore::decode(rescanned.out);
    EXPECT_EQ(test::itemNumber(after, linked / ".cache/keepme"), "");
    EXPECT_EQ(test::itemNumber(after, linked / "work/shop/node_modules"), "");
    // blog is missing from the second report exactly when its entry could be added through the
    // mount.
    EXPECT_EQ(test::itemNumber(after, linked / "work/blog/node_modules") == "", bool(bound));

    // Taken out by another path to the same folder.
    const auto removed =
        sorvaneIn(dir.path(), linked, {"exclude", "remove", (linked / "work/shop").string()});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_EQ(test::readFile(real / ".config/sorvane/exclusions").find("work-link"),
              std::string::npos);
    // Placed last so that the checks that don't need a mount have already run before the test is
    // marked as skipped.
    if (!bound)
        GTEST_SKIP() << "the bind mount was not tried: " << std::strerror(bound.error());
}

// A name that is not UTF-8 goes into the list byte for byte, comes back out of `list
// --json` exactly, keeps its folder out of a scan and is taken out by the same bytes.
TEST_F(ExcludeCommand, NamesThatAreNotUTF8KeepTheirBytes) {
    // Byte E9 would open a three-byte UTF-8 sequence, but nothing follows it, so the name is valid
    // as a file name and invalid as UTF-8.
    const std::string name = "caf\xe9";
    test::writeFile(home / ".cache" / name / "blob", std::string(9000, 'x'));
    test::writeFile(home / ".cache/other/blob", std::string(9000, 'x'));
    // A bare name is taken relative to the folder the command runs in, which here makes it
    // ~/.cache/ plus the name.
    const auto added = sorvaneIn(home / ".cache", home, {"exclude", "add", name});
    EXPECT_EQ(added.status, 0) << added.err;
    // On screen the byte becomes four plain characters, a backslash and xe9; the file checked next
    // holds the raw byte.
    EXPECT_EQ(added.out, "Excluded ~/.cache/caf\\xe9: scans and cleans leave it alone from now "
                         "on.\n");
    EXPECT_EQ(test::readFile(list), "~/.cache/" + name + "\n");
    EXPECT_EQ(sorvane({"exclude", "list"}).out,
              "Scans and cleans leave these alone (~/.config/sorvane/exclusions):\n"
              "  ~/.cache/caf\\xe9\n");
    const auto json = sorvane({"exclude", "list", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json entry = nlohmann::json::parse(json.out)["entries"].at(0);
    // JSON text can't carry the raw byte, so `entry` is the readable form and `entryBytes` holds
    // the exact bytes in Base64.
    EXPECT_EQ(entry["entry"], "~/.cache/caf\\xe9");
    EXPECT_EQ(Base64::decode(entry.value("entryBytes", "")), "~/.cache/" + name);

    const auto scanned = sorvaneIn(home, home, {"scan", "--min-size", "0", "--json"});
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    const ScanReport report = ScanStore::decode(scanned.out);
    EXPECT_EQ(test::itemNumber(report, home / ".cache" / name), "");
    // The neighbouring cache is still listed, so the scan did look in this folder and left out
    // only the excluded name.
    EXPECT_NE(test::itemNumber(report, home / ".cache/other"), "");

    // Passes the decoded bytes back as the argument, as a script reading the JSON would. If
    // decoding failed, the empty argument wouldn't match the entry and the status check would
    // fail.
    const auto removed =
        sorvane({"exclude", "remove", Base64::decode(entry.value("entryBytes", "")).value_or("")});
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(test::readFile(list), "");
}
