#pragma once

#include "model/Exclusions.h"
#include "model/Finding.h"
#include "model/ScanReport.h"
#include "platform/GitRepository.h"
#include "tools/ToolRunning.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

namespace platform {
class ProcessUsage;
}

class ActivityResolver;
class GitActivityReader;
struct ProjectHit;
struct SizeResult;

// What to scan.
struct ScanOptions {
    std::string home;
    std::vector<std::string> projectRoots;
    std::int64_t minimumBytes = 0;
    bool includeKnownLocations = true;
    bool includeProjects = true;
    // What the scan never walks, measures or lists.
    Exclusions exclusions;

    // Without roots, the default project roots of `home` are used.
    ScanOptions(std::string home, std::optional<std::vector<std::string>> projectRoots,
                std::int64_t minimumBytes, bool includeKnownLocations, bool includeProjects);

    // The usual project folders inside `home` that exist, in a fixed order.
    static std::vector<std::string> defaultProjectRoots(const std::string& home);
};

// The phase a progress event belongs to, in the order a scan runs them.
enum class ScanPhase : int {
    cacheLocations = 0,
    projectFolders = 1,
    gitHistory = 2,
    diskUsage = 3
};

std::string_view title(ScanPhase phase);

// One progress event: a running figure (count alone) or a fraction (count of total).
struct ScanProgress {
    ScanPhase phase = ScanPhase::cacheLocations;
    std::string message;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> total;

    ScanProgress() = default;
    ScanProgress(ScanPhase phase, std::string message,
                 std::optional<std::int64_t> count = std::nullopt,
                 std::optional<std::int64_t> total = std::nullopt)
        : phase(phase)
        , message(std::move(message))
        , count(count)
        , total(total) {}

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

// Lets at most one event through per interval; shared between threads.
class ProgressThrottle {
public:
    using Clock = std::function<double()>; // seconds, monotonic

    explicit ProgressThrottle(double interval, Clock now = monotonicSeconds);

    // True when an event may go out now: when forced, for the first event, or once the
    // interval has passed since the last one that went out.
    bool allow(bool force);

    static double monotonicSeconds();

private:
    const double interval_;
    const Clock now_;
    std::mutex lock_;
    std::optional<double> lastEmission_;
};

// A running total shared between threads; additions saturate instead of overflowing.
class LockedCounter {
public:
    std::int64_t add(std::int64_t amount);

private:
    std::mutex lock_;
    std::int64_t value_ = 0;
};

// Turns scan options into one report: known locations, tool-owned items, project folders,
// their git state and dates, then every size measured in one pass. Only reads.
class Scanner {
public:
    static constexpr std::string_view fullDiskAccessWarning =
        "Full Disk Access is not granted. Some folders cannot be measured. Grant it in System "
        "Settings > Privacy & Security > Full Disk Access.";

    using Progress = std::function<void(const ScanProgress&)>;

    // `gitWidth` is how many project items are read from git at once.
    Scanner(ScanOptions options, ToolRunning& runner, std::size_t gitWidth = defaultGitWidth())
        : options_(std::move(options))
        , runner_(runner)
        , gitWidth_(std::max<std::size_t>(1, gitWidth)) {}

    // One more than the cores.
    static std::size_t defaultGitWidth();

    // Never fails; a cancelled scan returns a consistent report of what it finished. The
    // progress callback may be called from several threads.
    ScanReport scan(const Progress& progress, std::stop_token stop = {}) const;

    // The note for a finding that shares most of its storage, or nothing.
    // `reflinkedCopies`: the finding's volume lets files share blocks (btrfs, XFS with
    // reflink), so copies share storage as well as hard links do.
    static std::optional<std::string> sharingNote(const Finding& finding, std::int64_t minimumBytes,
                                                  bool reflinkedCopies);

    // "myapp/src-tauri" for a sub-project folder with a generic name, else the folder's name.
    static std::string projectTitle(const std::string& projectFolder);

private:
    struct Run;

    // What the tools that own items (xcrun, tmutil) yield, measured.
    struct ToolItems {
        std::vector<Finding> toMeasure;
        std::vector<Finding> final;
        std::vector<std::string> warnings;
        std::map<std::string, SizeResult> sizes;
        std::int64_t excluded = 0;
    };

    // The phases of a scan, in the order they start; the tools' runs beside the others.
    void catalogPhase(Run& run) const;
    // Removes the findings the exclusions keep out, and gives how many they were.
    std::int64_t leaveOutExcluded(std::vector<Finding>& findings) const;
    ToolItems toolPhase(std::stop_token stop) const;
    std::vector<ProjectHit> projectsPhase(Run& run, std::stop_token stop) const;
    void gitPhase(Run& run, const std::vector<ProjectHit>& hits, std::stop_token stop) const;
    // Measures what `run` has to measure that `measured` lacks, and gives every size.
    std::map<std::string, SizeResult>
    measurementPhase(Run& run, const platform::ProcessUsage& programs, std::stop_token stop,
                     std::map<std::string, SizeResult> measured = {}) const;
    // Whether the finding's measurement tells clones apart.
    static bool detectsClones(const Finding& finding);
    void assemblyPhase(Run& run, const std::map<std::string, SizeResult>& sizes) const;

    // One project item with what git and the files say about it.
    Finding projectFinding(const ProjectHit& hit, const std::vector<std::string>& worktrees,
                           platform::GitRepositories& repositories, GitActivityReader& reader,
                           ActivityResolver& resolver, std::stop_token stop) const;

    ScanOptions options_;
    ToolRunning& runner_;
    std::size_t gitWidth_;
};

} // namespace sorvane
