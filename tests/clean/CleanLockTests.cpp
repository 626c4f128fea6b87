// The clean lock: one clean at a time whatever becomes of the lock file, and taken on a
// volume without a free block, where a clean is needed most.

#include "clean/CleanLock.h"

#include "scan/ScratchVolume.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <variant>

using namespace sorvane;
namespace fs = std::filesystem;
using Kind = test::ScratchVolume::Kind;

namespace {

// What another process is told when it asks for the lock in `folder`: "taken", or the
// refusal.
std::string secondAcquire(const fs::path& folder) {
    const auto [status, answer] = test::runInChild([&folder]() -> std::string {
        try {
            const auto lock = CleanLock::tryAcquire(folder, "sorvane");
            if (const auto* held = std::get_if<CleanLock::Held>(&lock))
                return CleanLock::refusal(*held);
            return "taken";
        } catch (const std::exception& error) {
            return error.what();
        }
    });
    EXPECT_EQ(status, 0);
    return answer;
}

std::string heldBy(const std::string& program) {
    return "Another clean is running (" + program + ", process " + std::to_string(::getpid()) +
           ").";
}

} // namespace

TEST(CleanLock, OneCleanAtATimeWhateverBecomesOfTheLockFile) {
    struct Change {
        const char* what;
        std::function<void(const fs::path& lock)> change;
        std::string afterwards; // what the next clean is told once the holder is done
    };
    const test::TempDir dir;
    const fs::path folder = dir / "varnel";
    const fs::path lockFile = folder / "clean.lock";
    const std::vector<Change> changes{
        {"deleted", [](const fs::path& lock) { fs::remove(lock); }, "taken"},
        {"replaced by another file",
         [](const fs::path& lock) {
             test::writeFile(lock.string() + ".new", "");
             fs::rename(lock.string() + ".new", lock);
         },
         "taken"},
        // A lock that cannot be taken stops cleans.
        {"replaced by a link",
         [&dir](const fs::path& lock) {
             test::writeFile(dir / "elsewhere", "");
             fs::remove(lock);
             fs::create_symlink(dir / "elsewhere", lock);
         },
         lockFile.string() + " is not a regular file"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        fs::remove(lockFile);
        std::optional<std::variant<CleanLock, CleanLock::Held>> first =
            CleanLock::tryAcquire(folder, "sorvane-app");
        ASSERT_TRUE(std::holds_alternative<CleanLock>(*first));
        EXPECT_EQ(secondAcquire(folder), heldBy("sorvane-app"));

        c.change(lockFile);
        // Refused here, where the clean runs on another thread, and in another process.
        const auto here = CleanLock::tryAcquire(folder, "sorvane");
        EXPECT_TRUE(std::holds_alternative<CleanLock::Held>(here));
        EXPECT_TRUE(secondAcquire(folder).starts_with("Another clean is running"));

        first.reset();
        EXPECT_EQ(secondAcquire(folder), c.afterwards) << "the lock goes with its holder";
    }
}

class CleanLockOnAFullVolume : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { test::ScratchVolume::isolateMounts(); }
};

// Whether the file is there yet or not, named or empty, the lock is taken. Its holder is
// named where the file has a block already.
TEST_P(CleanLockOnAFullVolume, IsTakenWithoutAFreeBlock) {
    const test::TempDir dir;
    std::string whyNot;
    const auto volume = test::ScratchVolume::make(GetParam(), dir.path(), whyNot);
    if (!volume)
        GTEST_SKIP() << "no " << test::ScratchVolume::name(GetParam()) << " volume: " << whyNot;
    const fs::path folder = *volume / "varnel";
    const fs::path lockFile = folder / "clean.lock";
    fs::create_directories(folder);
    struct Case {
        const char* what;
        std::optional<std::string> before; // the lock file's content, when there is one
        std::string refusal;               // what a second clean is told
    };
    for (const Case& c : std::vector<Case>{
             {"the first clean", std::nullopt, "Another clean is running."},
             {"an empty lock file", "", "Another clean is running."},
             {"a lock file an earlier clean named", "sorvane-app 99999\n", heldBy("sorvane")}}) {
        SCOPED_TRACE(c.what);
        fs::remove(lockFile);
        if (c.before)
            test::writeFile(lockFile, *c.before);
        ASSERT_TRUE(volume->fill()) << "the volume could not be filled";
        {
            std::variant<CleanLock, CleanLock::Held> lock = CleanLock::Held{};
            EXPECT_NO_THROW(lock = CleanLock::tryAcquire(folder, "sorvane"));
            EXPECT_TRUE(std::holds_alternative<CleanLock>(lock));
            EXPECT_EQ(secondAcquire(folder), c.refusal);
        }
        fs::remove(volume->filler());
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, CleanLockOnAFullVolume,
                         ::testing::Values(Kind::ext4, Kind::tmpfs),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(test::ScratchVolume::name(info.param));
                         });
