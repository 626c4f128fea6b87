// What removing an item frees on file systems whose files share extents (btrfs, XFS with
// reflink), measured on real volumes that the test makes and mounts, and that nothing
// changes on the others.

#include "ScratchVolume.h"

#include "model/ScanStore.h"
#include "model/TextFormat.h"
#include "platform/Volumes.h"
#include "scan/DiskUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/statvfs.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace sorvane;
namespace fs = std::filesystem;
using Kind = test::ScratchVolume::Kind;

namespace {

class IsolatedMounts : public ::testing::Environment {
public:
    void SetUp() override { test::ScratchVolume::isolateMounts(); }
};
[[maybe_unused]] auto* const isolatedMounts =
    ::testing::AddGlobalTestEnvironment(new IsolatedMounts);

constexpr std::int64_t block = 4096; // every volume made here uses 4 KiB blocks

std::int64_t blocks(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("lstat " + path.string());
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// Data that no file system stores in less than its length.
std::string data(std::size_t length, unsigned seed) {
    std::string text(length, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : text) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return text;
}

void copy(const fs::path& from, const fs::path& to, const std::string& reflink) {
    fs::create_directories(to.parent_path());
    const auto copied = test::runProcess({"/bin/cp", "--reflink=" + reflink, from, to});
    if (copied.status != 0)
        throw std::runtime_error("cp --reflink=" + reflink + ": " + copied.err);
}

// Overwrites `count` blocks of `path` from block `first` and writes them out.
void overwrite(const fs::path& path, std::int64_t first, std::int64_t count) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string bytes = data(static_cast<std::size_t>(count * block), 99);
    const bool written = fd >= 0 &&
                         ::pwrite(fd, bytes.data(), bytes.size(), first * block) ==
                             static_cast<ssize_t>(bytes.size()) &&
                         ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("overwrite " + path.string());
}

SizeResult measured(const fs::path& path) {
    return DiskUsage::measure(path.string(), true);
}

// How many FIEMAP calls `sorvane size folder` makes, traced into `trace`; nothing
// without strace.
std::optional<int> extentMapReads(const fs::path& folder, const fs::path& trace) {
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0)
        return std::nullopt;
    // The leak checker of a sanitizer build stops under ptrace.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options =
        (sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "") + "detect_leaks=0";
    const auto traced = test::runProcess({strace, "-f", "-qq", "-e", "trace=ioctl", "-o", trace,
                                          test::sorvaneExecutable(), "size", folder},
                                         {{"ASAN_OPTIONS", options}});
    if (traced.status != 0)
        throw std::runtime_error("strace sorvane size: " + traced.err);
    const std::string calls = test::readFile(trace);
    int count = 0;
    for (auto at = calls.find("FS_IOC_FIEMAP"); at != std::string::npos;
         at = calls.find("FS_IOC_FIEMAP", at + 1))
        ++count;
    return count;
}

class OnVolume : public ::testing::TestWithParam<Kind> {
protected:
    test::TempDir temp;
    std::unique_ptr<test::ScratchVolume> volume;

    void SetUp() override {
        std::string whyNot;
        volume = test::ScratchVolume::make(GetParam(), temp.path(), whyNot);
        if (!volume)
            GTEST_SKIP() << "no " << test::ScratchVolume::name(GetParam())
                         << " volume to test on: " << whyNot;
    }
};

std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
    std::string name = test::ScratchVolume::name(info.param);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Volumes whose files share extents.
class Sharing : public OnVolume {};
INSTANTIATE_TEST_SUITE_P(CopyOnWrite, Sharing, ::testing::Values(Kind::btrfs, Kind::xfs), kindName);

// Volumes where each file's blocks are its own.
class NotSharing : public OnVolume {};
INSTANTIATE_TEST_SUITE_P(CopyOnWrite, NotSharing,
                         ::testing::Values(Kind::ext4, Kind::tmpfs, Kind::xfsWithoutReflink),
                         kindName);

} // namespace

namespace sorvane::test {
// Names the volume in test names and failure messages.
void PrintTo(ScratchVolume::Kind kind, std::ostream* out) {
    *out << ScratchVolume::name(kind);
}
} // namespace sorvane::test

TEST_P(Sharing, AReflinkedCopyFreesOnlyWhatItHoldsAlone) {
    const fs::path folder = *volume / "pair";
    const fs::path original = folder / "original", clone = folder / "clone";
    test::writeFile(original, data(256 * block, 1));
    copy(original, clone, "always");
    volume->sync();
    ASSERT_EQ(blocks(original), 256 * block);

    // Two paths, each with every block shared with the other: neither frees anything
    // alone, and both still take their full size.
    const auto both = DiskUsage::measureAll({original.string(), clone.string()},
                                            [](const std::string&) { return true; });
    ASSERT_EQ(both.size(), 2u);
    for (const fs::path& path : {original, clone}) {
        EXPECT_EQ(both.at(path.string()).allocatedBytes, 256 * block) << path;
        EXPECT_EQ(both.at(path.string()).exclusiveBytes, 0) << path;
        EXPECT_TRUE(both.at(path.string()).sharedFiles.empty()) << path;
    }
    // The file system doesn't say who holds the other reference, so a copy inside the same
    // tree counts as shared too: the figure never claims more than removing it frees.
    const SizeResult pair = measured(folder);
    EXPECT_EQ(pair.allocatedBytes, 512 * block);
    EXPECT_EQ(pair.exclusiveBytes, 0);
    // Without private sizes, the allocation is the answer.
    EXPECT_EQ(DiskUsage::measure(folder.string(), false).exclusiveBytes, 512 * block);

    // Blocks written over in the clone are its own; what the original frees depends on
    // how the file system keeps extents: XFS counts references per block, btrfs per
    // extent, and the original's whole extent stays referenced by the clone.
    overwrite(clone, 10, 3);
    const SizeResult changed = measured(clone);
    EXPECT_EQ(changed.exclusiveBytes, 3 * block);
    EXPECT_EQ(changed.allocatedBytes, blocks(clone));
    EXPECT_EQ(measured(original).exclusiveBytes, GetParam() == Kind::xfs ? 3 * block : 0);
    EXPECT_EQ(measured(original).allocatedBytes, 256 * block);
}

// Measured by the pool, whose workers keep their descriptors to themselves and hand
// folders to each other by name, a wide tree of reflinked and private files gives
// exactly what one walker on the calling thread gives, and what its blocks say.
TEST_P(Sharing, ThePoolCountsPrivateSizesAsOneWalkerDoes) {
    const fs::path root = *volume / "wide";
    const fs::path original = *volume / "store" / "package";
    test::writeFile(original, data(8 * block, 3));
    constexpr int folders = 48;
    std::int64_t folderBlocks = 0;
    for (int i = 0; i < folders; ++i) {
        const fs::path folder = root / ("project-" + std::to_string(i)) / "node_modules" / "dep";
        copy(original, folder / "index.js", "always");
        test::writeFile(folder / "own", data(2 * block, static_cast<unsigned>(i)));
    }
    volume->sync();
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_directory())
            folderBlocks += blocks(item.path());
    folderBlocks += blocks(root);

    const auto pooled =
        DiskUsage::measureAll({root.string()}, [](const std::string&) { return true; });
    ASSERT_TRUE(pooled.contains(root.string()));
    const SizeResult& byPool = pooled.at(root.string());
    const SizeResult alone = measured(root);
    EXPECT_EQ(byPool.allocatedBytes, alone.allocatedBytes);
    EXPECT_EQ(byPool.exclusiveBytes, alone.exclusiveBytes);
    EXPECT_EQ(byPool.fileCount, alone.fileCount);
    EXPECT_EQ(byPool.fileCount, 2 * folders);
    EXPECT_EQ(byPool.unreadableCount, 0);
    EXPECT_EQ(byPool.allocatedBytes, folders * 10 * block + folderBlocks);
    // Each copy shares all of its blocks with the store; only the own files and the
    // folders are freed with the tree.
    EXPECT_EQ(byPool.exclusiveBytes, folders * 2 * block + folderBlocks);
}

// A file the user may not open has a private size no one can read: it counts as shared
// (0 exclusive) and as unreadable, so the figure stays a floor and never claims more than
// removing the folder frees.
TEST_P(Sharing, AFileWhosePrivateSizeCannotBeReadCountsAsShared) {
    const fs::path folder = *volume / "locked-out";
    test::writeFile(*volume / "original", data(64 * block, 3));
    copy(*volume / "original", folder / "clone", "always");
    test::writeFile(folder / "own", data(4 * block, 4));
    fs::permissions(folder / "clone", fs::perms::none);
    // Another user reaches the folder, lists it and reads its own file, but may not open
    // the clone.
    for (fs::path up = folder; up != temp.path().parent_path(); up = up.parent_path())
        fs::permissions(up, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(folder / "own", fs::perms::others_read, fs::perm_options::add);
    volume->sync();
    const SizeResult byOwner = measured(folder);

    std::int64_t figures[3] = {};
    const auto [status, got] = test::runInChild([&] {
        test::dropToNobody();
        const SizeResult other = measured(folder);
        const std::int64_t byOther[] = {other.allocatedBytes, other.exclusiveBytes,
                                        other.unreadableCount};
        return std::string(reinterpret_cast<const char*>(byOther), sizeof byOther);
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(got.size(), sizeof figures);
    std::memcpy(figures, got.data(), sizeof figures);
    EXPECT_EQ(byOwner.unreadableCount, 0);
    EXPECT_EQ(figures[0], byOwner.allocatedBytes);
    EXPECT_EQ(figures[1], byOwner.exclusiveBytes) << "the clone counted as wholly exclusive";
    EXPECT_LT(byOwner.exclusiveBytes, 64 * block);
    EXPECT_EQ(figures[2], 1) << "the clone is counted as unreadable";
}

TEST_P(Sharing, StorageNoOtherFileSharesIsPrivate) {
    const fs::path folder = *volume / "own";
    // Written and not yet on disk: delayed extents.
    test::writeFile(folder / "fresh", data(40 * block, 2));
    EXPECT_EQ(measured(folder / "fresh").exclusiveBytes, blocks(folder / "fresh"));

    test::writeFile(folder / "original", data(64 * block, 3));
    volume->sync();
    copy(folder / "original", folder / "copy", "never");
    // Small enough for btrfs to keep inline, in the file's metadata.
    test::writeFile(folder / "tiny", "a few bytes");
    // Reserved and never written: unwritten extents.
    const int fd = ::open((folder / "reserved").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 16 * block), 0);
    ::close(fd);
    // Both names inside: the file counts once.
    fs::create_hard_link(folder / "original", folder / "original-again");
    volume->sync();

    std::int64_t total = 0;
    std::int64_t exclusive = 0;
    for (const char* name : {"fresh", "original", "copy", "tiny", "reserved"}) {
        const SizeResult file = measured(folder / name);
        EXPECT_GT(file.allocatedBytes, 0) << name;
        EXPECT_EQ(file.allocatedBytes, blocks(folder / name)) << name;
        total += file.allocatedBytes;
        // The original's other name lies outside the path; btrfs keeps the tiny file's
        // data in its metadata, where it takes its length, not a block.
        std::int64_t frees = file.allocatedBytes;
        if (std::string_view(name) == "original")
            frees = 0;
        else if (std::string_view(name) == "tiny" && GetParam() == Kind::btrfs)
            frees = static_cast<std::int64_t>(std::string("a few bytes").size());
        EXPECT_EQ(file.exclusiveBytes, frees) << name;
        // In the folder both of the original's names are inside.
        exclusive += std::string_view(name) == "original" ? file.allocatedBytes : frees;
    }
    const SizeResult all = measured(folder);
    EXPECT_EQ(all.allocatedBytes, total);
    EXPECT_EQ(all.exclusiveBytes, exclusive);
    EXPECT_EQ(all.fileCount, 6);
}

// Thousands of small files kept inline claim no more than deleting them gives back.
TEST_P(Sharing, SmallFilesClaimNoMoreThanDeletingThemFrees) {
    const fs::path folder = *volume / "small";
    for (int i = 0; i < 2000; ++i)
        test::writeFile(folder / std::to_string(i), data(900, i));
    volume->sync();
    const SizeResult small = measured(folder);
    struct statvfs before {};
    ASSERT_EQ(::statvfs(volume->path().c_str(), &before), 0);
    fs::remove_all(folder);
    volume->sync();
    struct statvfs after {};
    ASSERT_EQ(::statvfs(volume->path().c_str(), &after), 0);
    const auto freed = static_cast<std::int64_t>((after.f_bfree - before.f_bfree) * after.f_frsize);
    EXPECT_LE(small.exclusiveBytes, freed)
        << "claimed " << small.exclusiveBytes << ", freed " << freed << " on "
        << test::ScratchVolume::name(GetParam());
    EXPECT_GT(small.exclusiveBytes, 0);
}

TEST_P(Sharing, AProjectClonedFromAPackageStoreGetsTheSharingNote) {
    // The way pnpm installs where the file system can clone: each package file is a
    // reflinked copy of the one in its content-addressed store.
    const fs::path home = *volume / "home";
    const fs::path store = home / ".local/share/pnpm/store/v3/files";
    const fs::path project = *volume / "code" / "shop";
    const fs::path modules = project / "node_modules";
    test::writeFile(project / "package.json", "{}");
    for (unsigned i = 0; i < 6; ++i) {
        const std::string hash = "0" + std::to_string(i) + "/c0ffee" + std::to_string(i);
        test::writeFile(store / hash, data(96 * block, 10 + i));
        copy(store / hash,
             modules / ".pnpm" / ("pkg-" + std::to_string(i) + "@1.0.0") / "node_modules" /
                 ("pkg-" + std::to_string(i)) / "index.js",
             "always");
    }
    // What the project holds alone: pnpm's own bookkeeping.
    test::writeFile(modules / ".modules.yaml", data(40 * block, 20));
    volume->sync();
    const std::int64_t own = blocks(modules / ".modules.yaml");

    const std::map<std::string, std::string> environment{
        {"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}};
    const auto scanned = test::runProcess({test::sorvaneExecutable(), "scan", "--json",
                                           "--min-size", "1", "--root", (*volume / "code")},
                                          environment);
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    const ScanReport report = ScanStore::decode(scanned.out);
    const auto found = std::find_if(report.findings.begin(), report.findings.end(),
                                    [&](const Finding& f) { return f.path == modules.string(); });
    ASSERT_NE(found, report.findings.end()) << scanned.out;
    EXPECT_EQ(found->allocatedBytes, 6 * 96 * block + own);
    EXPECT_EQ(found->exclusiveBytes, own);
    EXPECT_NE(std::find(found->notes.begin(), found->notes.end(),
                        "Shares most of its data with other copies (hard links or reflinked "
                        "copies between a package cache such as bun or pnpm and the projects "
                        "installed from it). Removing only this frees " +
                            formatBytes(own, SmallestUnit::byte) +
                            "; the rest is freed when every copy is gone."),
              found->notes.end())
        << scanned.out;

    // `sorvane size` says the same; the store alone frees nothing of what the project holds.
    const auto sized = test::runProcess(
        {test::sorvaneExecutable(), "size", "--json", modules.string(), store.string()});
    ASSERT_EQ(sized.status, 0) << sized.err;
    const auto sizes = nlohmann::json::parse(sized.out);
    EXPECT_EQ(sizes[modules.string()]["exclusiveBytes"], own);
    EXPECT_EQ(sizes[store.string()]["allocatedBytes"], 6 * 96 * block);
    EXPECT_EQ(sizes[store.string()]["exclusiveBytes"], 0);
}

TEST(CopyOnWrite, TheVolumeProbeTellsSharingFileSystemsApart) {
    test::TempDir temp;
    for (const auto& [kind, shares] :
         std::vector<std::pair<Kind, bool>>{{Kind::btrfs, true},
                                            {Kind::xfs, true},
                                            {Kind::xfsWithoutReflink, false},
                                            {Kind::ext4, false},
                                            {Kind::tmpfs, false}}) {
        std::string whyNot;
        const auto volume = test::ScratchVolume::make(kind, temp.path(), whyNot);
        if (!volume) {
            GTEST_SKIP() << "no " << test::ScratchVolume::name(kind)
                         << " volume to test on: " << whyNot;
        }
        test::writeFile(*volume / "file", "x");
        // Asked of the volume's root, a folder and a file alike.
        for (const fs::path& path : {volume->path(), *volume / "file"}) {
            const platform::VolumeFeatures features = platform::volumeFeatures(path.c_str());
            EXPECT_EQ(features.privateSize, shares) << test::ScratchVolume::name(kind);
            EXPECT_FALSE(features.cloneCounts);
            EXPECT_EQ(features.blockSize, shares ? block : 0);
        }
    }
}

// Where every file's blocks are its own, `sorvane size` says what `du -s` says, folders'
// own blocks included: many folders, a large one, empty ones, hard links and a link.
TEST_P(NotSharing, SizesAreWhatDuSays) {
    const fs::path folder = *volume / "modules";
    for (int package = 0; package < 40; ++package) {
        const fs::path root = folder / ("pkg-" + std::to_string(package));
        test::writeFile(root / "package.json", "{}");
        test::writeFile(root / "lib" / "index.js",
                        data(static_cast<std::size_t>(package) * 700, 1));
        fs::create_directories(root / "empty" / "deeper");
    }
    for (int i = 0; i < 400; ++i) // a folder whose own listing takes several blocks
        test::writeFile(folder / "wide" / ("a-rather-long-file-name-" + std::to_string(i)), "w");
    fs::create_hard_link(folder / "pkg-1" / "lib" / "index.js", folder / "pkg-2" / "again.js");
    fs::create_symlink("pkg-1", folder / "link");
    volume->sync();
    const auto du = test::runProcess({"/usr/bin/du", "-s", "--block-size=1", folder.string()});
    ASSERT_EQ(du.status, 0) << du.err;
    const SizeResult measured = DiskUsage::measure(folder.string(), false);
    EXPECT_EQ(measured.allocatedBytes, std::stoll(du.out)) << test::ScratchVolume::name(GetParam());
    EXPECT_EQ(measured.exclusiveBytes, measured.allocatedBytes);
}

TEST_P(NotSharing, NothingChangesAndNoExtentMapIsRead) {
    const fs::path folder = *volume / "tree";
    test::writeFile(folder / "original", data(64 * block, 4));
    copy(folder / "original", folder / "copy", "auto"); // a plain copy here
    test::writeFile(folder / "sub" / "small", "small");
    volume->sync();
    const SizeResult with = DiskUsage::measure(folder.string(), true);
    EXPECT_EQ(with, DiskUsage::measure(folder.string(), false));
    EXPECT_EQ(with.exclusiveBytes, with.allocatedBytes);
    EXPECT_EQ(with.allocatedBytes, blocks(folder / "original") + blocks(folder / "copy") +
                                       blocks(folder / "sub/small") + blocks(folder) +
                                       blocks(folder / "sub"));

    // Not even asked: `sorvane size` makes no FIEMAP call on such a volume.
    const auto calls = extentMapReads(folder, temp / "trace");
    if (!calls)
        GTEST_SKIP() << "strace is missing";
    EXPECT_EQ(*calls, 0);
}

TEST_P(Sharing, SorvaneSizeReadsExtentMapsOnlyOfRegularFiles) {
    const fs::path folder = *volume / "tree";
    test::writeFile(folder / "a", data(8 * block, 5));
    test::writeFile(folder / "b", data(8 * block, 6));
    test::writeFile(folder / "empty", "");
    fs::create_symlink("a", folder / "link");
    volume->sync();
    const auto calls = extentMapReads(folder, temp / "trace");
    if (!calls)
        GTEST_SKIP() << "strace is missing";
    EXPECT_EQ(*calls, 2); // "a" and "b"; nothing for the empty file and the link
}

namespace {

// A home folder on a volume of its own, so that the volume's free space tells what a
// clean freed; the scan and the clean are the real command line's.
class CleanOnVolume : public ::testing::Test {
protected:
    test::TempDir temp;
    std::unique_ptr<test::ScratchVolume> volume;
    fs::path home;

    void SetUp() override {
        std::string whyNot;
        volume = test::ScratchVolume::make(Kind::ext4, temp.path(), whyNot);
        if (!volume)
            GTEST_SKIP() << "no ext4 volume to test on: " << whyNot;
        home = *volume / "home";
        test::writeExecutable(home / ".local/bin/xcrun", "exit 0\n");
        test::writeExecutable(home / ".local/bin/tmutil", "exit 0\n");
    }

    test::ProcessOutput sorvane(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), test::sorvaneExecutable());
        return test::runProcess(
            arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}});
    }

    std::int64_t freeBytes() {
        volume->sync();
        struct statvfs status {};
        EXPECT_EQ(::statvfs(volume->path().c_str(), &status), 0);
        return static_cast<std::int64_t>(status.f_bfree) *
               static_cast<std::int64_t>(status.f_frsize);
    }

    // Scans, cleans the findings at `relatives` and gives (what the plan said removing
    // them frees, what the volume gained).
    std::pair<std::int64_t, std::int64_t> cleanAndMeasure(const std::vector<fs::path>& relatives) {
        const auto scanned =
            sorvane({"scan", "--json", "--min-size", "1", "--root", (home / "code").string()});
        EXPECT_EQ(scanned.status, 0) << scanned.err;
        const ScanReport report = ScanStore::decode(scanned.out);
        std::vector<std::string> arguments{"clean", "--yes", "--json"};
        for (const fs::path& relative : relatives) {
            const std::string number = test::itemNumber(report, home / relative);
            EXPECT_FALSE(number.empty()) << relative << " was not found";
            arguments.push_back(number);
        }
        const std::int64_t before = freeBytes();
        const auto cleaned = sorvane(arguments);
        EXPECT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
        const std::int64_t gained = freeBytes() - before;
        const auto plan = nlohmann::json::parse(cleaned.out.substr(0, cleaned.out.find('\n')));
        const auto planned = plan.at("totalExclusiveBytes").get<std::int64_t>();
        // In the XML report (--gtest_output=xml), for the record.
        RecordProperty("planned", std::to_string(planned));
        RecordProperty("gained", std::to_string(gained));
        return {planned, gained};
    }
};

// What a clean gains may differ from its plan only by the folders' bookkeeping the file
// system keeps elsewhere (its journal, a block of a parent folder): a few blocks.
constexpr std::int64_t planSlack = 64 * block;

} // namespace

// A project's node_modules links its files from pnpm's store; cleaned together, the
// store's own prune must come after the folder goes, or what only the folder linked is
// left in the store.
TEST_F(CleanOnVolume, TheStoreIsPrunedAfterWhatLinkedIt) {
    const fs::path store = home / ".local/share/pnpm/store/v3/files";
    const fs::path modules = home / "code/app/node_modules";
    test::writeFile(home / "code/app/package.json", "{}");
    for (int i = 0; i < 300; ++i) {
        const fs::path file = store / std::to_string(i % 16) / ("blob-" + std::to_string(i));
        test::writeFile(file, data(100'000, static_cast<unsigned>(i)));
        const fs::path linked = modules / ".pnpm" / ("pkg-" + std::to_string(i / 10) + "@1.0.0") /
                                "index-" += std::to_string(i);
        fs::create_directories(linked.parent_path());
        fs::create_hard_link(file, linked);
    }
    // The real prune removes what no project links any more.
    test::writeExecutable(home / ".local/bin/pnpm",
                          "[ \"$1 $2\" = \"store prune\" ] || exit 2\n"
                          "find \"$HOME/.local/share/pnpm/store\" -type f -links 1 -delete\n"
                          "echo 'Removed all cached metadata files'\n");
    const auto [planned, gained] =
        cleanAndMeasure({".local/share/pnpm/store", "code/app/node_modules"});
    EXPECT_GT(planned, 300 * 100'000);
    EXPECT_NEAR(static_cast<double>(gained), static_cast<double>(planned), planSlack)
        << "planned " << planned << ", gained " << gained;
    EXPECT_FALSE(fs::exists(modules));
    EXPECT_TRUE(fs::is_empty(store / "0")) << "the store was pruned of what only it held";
}

// Thousands of small packages: most of what they take is their folders' own blocks.
TEST_F(CleanOnVolume, ManySmallFoldersFreeWhatThePlanSays) {
    const fs::path modules = home / "code/site/node_modules";
    test::writeFile(home / "code/site/package.json", "{}");
    for (int i = 0; i < 3000; ++i)
        test::writeFile(modules / ("pkg-" + std::to_string(i)) / "lib" / "index.js",
                        "module.exports = 1;\n");
    const auto [planned, gained] = cleanAndMeasure({"code/site/node_modules"});
    EXPECT_NEAR(static_cast<double>(gained), static_cast<double>(planned), planSlack)
        << "planned " << planned << ", gained " << gained;
}
