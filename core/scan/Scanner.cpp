/*
 * Runs a whole scan: catalog locations, command-line tools, the project search, git's reading,
 * disk measurement and the final report. Findings without sizes collect in the run's `toMeasure`
 * list, get their sizes from a map keyed by path, and move to the report if they are large enough
 * or are worktrees. The tools and the early measurement work on threads of their own and write to
 * separate variables, which are read after those threads are joined. The order in which results
 * are put together decides the order of warnings and of equally large findings.
 */
#include "scan/Scanner.h"

#include "model/Saturating.h"
#include "model/Text.h"
#include "model/TextFormat.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/ProcessUsage.h"
#include "platform/Processors.h"
#include "platform/Volumes.h"
#include "scan/ActivityResolver.h"
#include "scan/ArtifactRule.h"
#include "scan/Catalog.h"
#include "scan/DiskUsage.h"
#include "scan/GitActivityReader.h"
#include "scan/Probes.h"
#include "scan/ProjectScanner.h"
#include "tools/ToolCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

namespace sorvane {

namespace {

// Whether git tracks an artifact, as the rest of the scan needs to know it.
struct Tracking {
    // `failed` means that git gave no answer, which is kept apart from `notTracked` so that an
    // error is not taken for build output.
    enum class Kind { tracked, notTracked, notInRepository, failed } kind;
    // Holds the reason for `failed` and is empty for the other kinds.
    std::string message;
};

// Whether HEAD of the repository holding `project` tracks `artifact`, as
// `git -C PROJECT ls-tree HEAD -- RELATIVE` would say: git looks for the repository from
// the folder's real location upward, and reads the path relative to that folder.
Tracking trackingOf(platform::GitRepositories& repositories, const std::string& artifact,
                    const std::string& project) {
    const std::optional<std::string> workTree = platform::enclosingWorkTree(project);
    if (!workTree)
        return {Tracking::Kind::notInRepository, ""};
    const auto opened = repositories.open(*workTree);
    if (const auto* failure = std::get_if<platform::GitFailure>(&opened))
        return {Tracking::Kind::failed, failure->reason};
    const auto& repository = std::get<std::shared_ptr<platform::GitRepository>>(opened);
    // For artifact "/w/app/out" and project "/w/app" this gives "out". The slash in the test keeps
    // "/w/app2/out" from being cut as if it lay in "/w/app".
    const std::string relative =
        artifact.starts_with(project + "/") ? artifact.substr(project.size() + 1) : artifact;
    // The path is resolved because it is compared as text with the work tree's root, and a
    // symbolic link on the way would make the two differ. If it cannot be resolved, the project
    // path is used as given.
    const std::string folder = platform::realPath(project).value_or(project);
    const std::string& root = repository->workTree();
    // The path as the repository sees it: with the root at "/r/mono", the folder at "/r/mono/app"
    // and "out" as the relative part, it becomes "app/out". A root of "/" already ends in the
    // separator, so its prefix is one character and no slash is added.
    std::string inTree;
    if (folder == root)
        inTree = relative;
    else if (folder.starts_with(root == "/" ? root : root + "/"))
        inTree = folder.substr(root == "/" ? 1 : root.size() + 1) + "/" + relative;
    else
        return {Tracking::Kind::failed, folder + " is outside the repository at " + root};
    const auto tracked = repository->tracks(inTree);
    if (const auto* failure = std::get_if<platform::GitFailure>(&tracked))
        return {Tracking::Kind::failed, failure->reason};
    return {std::get<bool>(tracked) ? Tracking::Kind::tracked : Tracking::Kind::notTracked, ""};
}

// Applies the git tracking check to an artifact that may be committed.
void judgeTracking(const Tracking& tracking, const std::string& regenerateHint, Finding& finding) {
    // Risk and action are set together in each case, so the outcome does not depend on what the
    // finding was built with. Just `notTracked` ends as safe; without a clear answer the item can
    // still be deleted but asks for review.
    switch (tracking.kind) {
    // The hint is erased by comparing its text, so the finding must carry the rule's hint
    // unaltered.
    case Tracking::Kind::tracked:
        // Nothing brings committed files back but git itself.
        std::erase(finding.notes, regenerateHint);
        finding.risk = Risk::review;
        finding.action =
            CleanupAction::reportOnly("committed to git; deleting it would change the repository");
        finding.metadata[MetadataKey::inGit] = "true";
        break;
    case Tracking::Kind::notTracked:
        finding.risk = Risk::safe;
        finding.action = CleanupAction::delete_();
        finding.notes.push_back("Not tracked by git, so it is build output, not source.");
        break;
    case Tracking::Kind::notInRepository:
        finding.risk = Risk::review;
        finding.action = CleanupAction::delete_();
        finding.notes.push_back(
            "Not in a git repository: check it is not hand-written before deleting.");
        break;
    case Tracking::Kind::failed:
        finding.risk = Risk::review;
        finding.action = CleanupAction::delete_();
        finding.notes.push_back("Git could not say whether this is tracked (" + tracking.message +
                                "): check it is not hand-written before deleting.");
        break;
    }
}

// Calls `job` with every index below `count`, on `width` threads, each index once and in
// ascending order of start. `finished` runs on the calling thread alone, with the number of
// jobs done whenever it has grown, so what it reports never goes back and it always sees
// `count` last. A job's exception is thrown here once every job has ended.
template <class Job, class Finished>
void runOnPool(std::size_t count, std::size_t width, const Job& job, const Finished& finished) {
    // The lock guards `done` and `failure` while workers run. There is one waiter, the calling
    // thread, so waking one is enough.
    struct Tally {
        std::mutex lock;
        std::condition_variable changed;
        std::size_t done = 0;
        std::exception_ptr failure;
    } tally;
    // Each worker takes the next index in one atomic step, so no two get the same one. The value
    // may run past `count`, once for each worker that finds nothing left.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < count;) {
            std::exception_ptr failure;
            // An exception that left a thread's function would end the program, so it is held here
            // and the worker goes on to the next index.
            try {
                job(i);
            } catch (...) {
                failure = std::current_exception();
            }
            // A failed job counts as done too; otherwise the calling thread would wait forever for
            // `count`.
            std::lock_guard guard(tally.lock);
            ++tally.done;
            // The first failure to be recorded is the one thrown later; others are dropped.
            if (failure && !tally.failure)
                tally.failure = failure;
            tally.changed.notify_one();
        }
    };
    {
        // The inner scope joins the threads at its end, so `failure` can be read afterwards
        // without the lock.
        std::vector<std::jthread> pool;
        // Three jobs at width 8 start three threads. With no jobs, no thread starts and `finished`
        // is not called; with jobs, `width` must be at least 1 or nobody would raise the tally.
        for (std::size_t w = 0; w < std::min(width, count); ++w)
            pool.emplace_back(work);
        // Several jobs may end between two looks, so `seen` can jump, say from 2 to 5, and
        // `finished` is then called once with 5.
        for (std::size_t seen = 0; seen < count;) {
            {
                std::unique_lock guard(tally.lock);
                tally.changed.wait(guard, [&] { return tally.done > seen; });
                seen = tally.done;
            }
            // Called with the lock released, so a slow progress report does not hold up the
            // workers.
            finished(seen);
        }
    }
    if (tally.failure)
        std::rethrow_exception(tally.failure);
}

} // namespace

// The default roots are worked out from the member `home`, since the parameter has been moved from
// by then; `home` must therefore be initialised before `projectRoots`. An empty list of roots is
// kept as it is and searches nothing, while a missing one selects the defaults.
ScanOptions::ScanOptions(std::string home_, std::optional<std::vector<std::string>> roots,
                         std::int64_t minimumBytes_, bool includeKnownLocations_,
                         bool includeProjects_)
    : home(std::move(home_))
    , projectRoots(roots ? std::move(*roots) : defaultProjectRoots(home))
    , minimumBytes(minimumBytes_)
    , includeKnownLocations(includeKnownLocations_)
    , includeProjects(includeProjects_) {}

// Keeps just the folders that exist, in the order of the table, which is also the order in which
// they are searched.
std::vector<std::string> ScanOptions::defaultProjectRoots(const std::string& home) {
    std::vector<std::string> roots;
    for (const char* name :
         {"Documents", "Desktop", "Downloads", "Developer", "Projects", "projects", "code", "Code",
          "src", "dev", "workspace", "Workspace", "repos", "git", "GitHub"}) {
        const std::string path = joinPath(home, name);
        if (platform::exists(path))
            roots.push_back(path);
    }
    return roots;
}

std::string_view title(ScanPhase phase) {
    switch (phase) {
    case ScanPhase::cacheLocations:
        return "Known cache locations";
    case ScanPhase::projectFolders:
        return "Project folders";
    case ScanPhase::gitHistory:
        return "Git history";
    case ScanPhase::diskUsage:
        return "Real disk usage";
    }
    // Reached only by a value outside the named phases.
    return "";
}

ProgressThrottle::ProgressThrottle(double interval, Clock now)
    : interval_(interval)
    , now_(std::move(now)) {}

// Decides and records under one lock, so of several threads arriving together just one gets
// through per interval, apart from forced calls.
bool ProgressThrottle::allow(bool force) {
    std::lock_guard guard(lock_);
    const double now = now_();
    // With an interval of 0.1 and the last emission at 5.00, a call at 5.05 is refused and one at
    // 5.20 passes. A refused call leaves the last time alone, so frequent calls cannot postpone
    // the next emission, while a forced one starts a new interval.
    if (force || !lastEmission_ || !(interval_ > now - *lastEmission_)) {
        lastEmission_ = now;
        return true;
    }
    return false;
}

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so just differences between two readings mean something.
double ProgressThrottle::monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The new total is returned from under the same lock, so each caller gets a sum that includes its
// own amount. The addition saturates instead of overflowing.
std::int64_t LockedCounter::add(std::int64_t amount) {
    std::lock_guard guard(lock_);
    value_ = saturatingAdd(value_, amount);
    return value_;
}

std::optional<std::string> Scanner::sharingNote(const Finding& finding, std::int64_t minimumBytes,
                                                bool reflinkedCopies) {
    // With 1000 bytes allocated, 499 exclusive bytes give a note and 500 do not. The item must
    // also be larger than the minimum, not just equal to it.
    if (finding.exclusiveBytes < finding.allocatedBytes / 2 &&
        minimumBytes < finding.allocatedBytes)
        return std::string("Shares most of its data with other copies (") +
               (reflinkedCopies ? "hard links or reflinked copies" : "hard links") +
               " between a package cache such as bun or pnpm and the projects installed from "
               "it). Removing only this frees " +
               formatBytes(finding.exclusiveBytes, SmallestUnit::byte) +
               "; the rest is freed when every copy is gone.";
    return std::nullopt;
}

std::string Scanner::projectTitle(const std::string& projectFolder) {
    static const std::set<std::string> generic{
        "src-tauri", "ios",     "android", "app",    "apps",     "web",    "api",
        "mobile",    "desktop", "server",  "client", "frontend", "backend"};
    // "/w/shop/iOS" becomes "shop/iOS", because a generic name says little without the folder
    // above it. The comparison ignores case, but the title keeps the name as written.
    const std::string name = lastPathComponent(projectFolder);
    if (generic.contains(lowercased(name)))
        return lastPathComponent(parentPath(projectFolder)) + "/" + name;
    return name;
}

// The state of one scan as it passes from phase to phase.
struct Scanner::Run {
    // A reference to the caller's function, so a run must not outlive the call to scan().
    const Progress& progress;
    ScanReport report;
    // Findings whose sizes are still unknown. Their order matters: catalog items come first, then
    // project items, and the tools' items are inserted between the two.
    std::vector<Finding> toMeasure;

    // Does nothing when no callback was given. The project walk calls this from its own thread, so
    // `progress` is not always called on the thread that started the scan.
    void emit(ScanPhase phase, std::string message,
              std::optional<std::int64_t> count = std::nullopt,
              std::optional<std::int64_t> total = std::nullopt) const {
        if (progress)
            progress(ScanProgress{phase, std::move(message), count, total});
    }
};

std::size_t Scanner::defaultGitWidth() {
    // Reading a repository is mostly work for the processor, with some waiting on the
    // disk: one more than the cores keeps them busy.
    const std::size_t cores = platform::usableProcessors();
    // One core gives a width of 2, four give 5, and sixteen are held to 8.
    return std::clamp<std::size_t>(cores + 1, 2, 8);
}

ScanReport Scanner::scan(const Progress& progress, std::stop_token stop) const {
    // Where tools are may take the login shell seconds to tell: it is asked now, and the
    // tools' items are found and measured beside the rest of the scan, which needs none.
    runner_.prepare();
    Run run{progress, {}, {}};
    run.report.scannedAt = std::chrono::system_clock::now();
    run.report.categories = Catalog::allCategories();
    // The list's own bad lines come first: they say why something was not left out.
    run.report.warnings = options_.exclusions.warnings();
    // Declared before the thread that fills it, so that if an exception unwinds this function the
    // thread is joined before its target is destroyed.
    ToolItems tools;
    std::jthread toolSide;
    // These two mark where the catalog's items and warnings end, so that the tools' results can be
    // put there after later phases have added theirs.
    std::size_t catalogItems = 0;
    std::size_t catalogWarnings = 0;
    if (options_.includeKnownLocations) {
        catalogPhase(run);
        catalogItems = run.toMeasure.size();
        catalogWarnings = run.report.warnings.size();
        const auto count = static_cast<std::int64_t>(catalogItems);
        // Announced here because the tool phase runs on another thread and has no access to the
        // run.
        run.emit(ScanPhase::cacheLocations, "Asking Xcode for unavailable simulators", count);
        run.emit(ScanPhase::cacheLocations, "Listing local snapshots", count);
        // From here until the join below, `tools` belongs to that thread and must not be read.
        toolSide = std::jthread(
            [this, &tools](std::stop_token toolStop) { tools = toolPhase(std::move(toolStop)); });
    }
    // The thread has a stop source of its own, so the scan's request is passed on. The callback is
    // declared after the thread and destroyed before it, so it cannot reach a thread object that
    // is gone.
    std::stop_callback stopTools(stop, [&toolSide] { toolSide.request_stop(); });
    // One look at the running programs for the whole report, before anything is measured:
    // the measurement finds what they hold in each item's tree as it walks it. The look and
    // the known locations' measurement run beside the project search and git's reading,
    // which are mostly one thread's work, so on several cores they take no time of their
    // own; the project items are measured once they are known.
    std::optional<platform::ProcessUsage> programs;
    std::map<std::string, SizeResult> early;
    {
        // The paths are copied because the git phase appends to `toMeasure` meanwhile, which may
        // move its elements. Items that need clones told apart are left out, as this pass does not
        // do that. Without a project search there is nothing to run beside, and the measurement
        // phase takes them all.
        std::vector<std::string> known;
        if (options_.includeProjects)
            for (const Finding& f : run.toMeasure)
                if (!detectsClones(f))
                    known.push_back(f.path);
        // Joined at the end of this block, after which `programs` holds a value and `early` is
        // complete. The look at the programs is taken even when there is nothing to measure.
        std::jthread earlySide([&programs, &early, &stop, known = std::move(known)] {
            programs.emplace(platform::ProcessUsage::read());
            if (!known.empty())
                early = DiskUsage::measureAll(
                    *programs, known, [](const std::string&) { return false; }, {}, stop);
        });
        if (options_.includeProjects)
            gitPhase(run, projectsPhase(run, stop), stop);
    }
    // Takes over the early sizes and measures what is still missing.
    std::map<std::string, SizeResult> sizes =
        measurementPhase(run, *programs, stop, std::move(early));
    // There is no thread to join when known locations were not asked for.
    if (toolSide.joinable())
        toolSide.join();
    // The tools' items were measured beside the rest, before the look: their trees are
    // walked for it now.
    for (auto& [path, size] : tools.sizes)
        if (auto again = DiskUsage::measureAll(*programs, {path}, nullptr, {}, stop);
            again.contains(path))
            size.held = std::move(again[path].held);

    // The tools' items take the places they would have had found one after another: after
    // the catalog's, before the projects'.
    run.toMeasure.insert(run.toMeasure.begin() + static_cast<std::ptrdiff_t>(catalogItems),
                         std::make_move_iterator(tools.toMeasure.begin()),
                         std::make_move_iterator(tools.toMeasure.end()));
    // These findings need no measuring and go straight to the report, ahead of the measured ones
    // that assembly appends.
    run.report.findings.insert(run.report.findings.end(),
                               std::make_move_iterator(tools.final.begin()),
                               std::make_move_iterator(tools.final.end()));
    // Placed before the project search's warnings, which were added after the mark was taken.
    run.report.warnings.insert(run.report.warnings.begin() +
                                   static_cast<std::ptrdiff_t>(catalogWarnings),
                               tools.warnings.begin(), tools.warnings.end());
    run.report.excludedCount += tools.excluded;
    // Must come before assembly, which drops an item that has no size. For a path in both maps the
    // size already in `sizes` stays.
    sizes.merge(tools.sizes);
    assemblyPhase(run, sizes);
    // Done on the report's findings, since assembly has moved the measured items there. A finding
    // whose path does not start with a slash names no place on disk and is passed over.
    for (Finding& f : run.report.findings)
        if (f.waitsForPrograms() && f.path.starts_with('/'))
            if (const auto size = sizes.find(f.path); size != sizes.end())
                f.inUse = programs->usersOf(size->second.held);
    run.emit(ScanPhase::diskUsage, "Done", static_cast<std::int64_t>(run.report.findings.size()));
    // The report is a member of `run`, not a local variable, so it would be copied without the
    // explicit move.
    return std::move(run.report);
}

void Scanner::catalogPhase(Run& run) const {
    run.emit(ScanPhase::cacheLocations, "Checking known cache locations");
    CatalogExpansion expansion = Catalog::expand(options_.home);
    // Excluded items go before anything is measured, so no time is spent on their trees.
    run.report.excludedCount += leaveOutExcluded(expansion.toMeasure);
    run.report.excludedCount += leaveOutExcluded(expansion.final);
    // Replaces the lists instead of adding to them, so this phase has to run before the others put
    // findings there.
    run.toMeasure = std::move(expansion.toMeasure);
    run.report.findings = std::move(expansion.final);
    // Added at the end, which keeps the exclusion list's own warnings in front.
    run.report.warnings.insert(run.report.warnings.end(), expansion.warnings.begin(),
                               expansion.warnings.end());
}

std::int64_t Scanner::leaveOutExcluded(std::vector<Finding>& findings) const {
    if (options_.exclusions.empty())
        return 0;
    // The number of erased findings is the return value, which callers add to the excluded count.
    // Findings without an absolute path stay, as there is no location to compare with the
    // exclusions.
    return static_cast<std::int64_t>(std::erase_if(findings, [this](const Finding& f) {
        return f.path.starts_with('/') && options_.exclusions.keepingOut(f.path);
    }));
}

// Runs beside the other phases, so it returns what it found in a value of its own instead of
// writing to the shared run.
Scanner::ToolItems Scanner::toolPhase(std::stop_token stop) const {
    ToolItems items;
    ProbeResult simulators = Probes::unavailableSimulators(
        runForOutcome(runner_, ToolCommands::xcrun, ToolCommands::xcrunListUnavailableDevices(),
                      stop),
        options_.home);
    // Filtered before the paths are gathered below, so excluded simulators are not measured.
    items.toMeasure = std::move(simulators.findings);
    items.excluded = leaveOutExcluded(items.toMeasure);
    items.warnings = std::move(simulators.warnings);
    ProbeResult snapshots = Probes::localSnapshots(runForOutcome(
        runner_, ToolCommands::tmutil, ToolCommands::tmutilListLocalSnapshots(), stop));
    // Snapshots are not measured here, so their findings are kept apart from the ones that wait
    // for a size.
    items.final = std::move(snapshots.findings);
    items.warnings.insert(items.warnings.end(), snapshots.warnings.begin(),
                          snapshots.warnings.end());
    std::vector<std::string> paths;
    for (const Finding& f : items.toMeasure)
        paths.push_back(f.path);
    // Measured without telling clones apart and without progress. The programs' held files are
    // added later by scan(), which has the look at the running programs.
    if (!paths.empty())
        items.sizes = DiskUsage::measureAll(
            paths, [](const std::string&) { return false; }, {}, stop);
    return items;
}

std::vector<ProjectHit> Scanner::projectsPhase(Run& run, std::stop_token stop) const {
    std::vector<std::string> names;
    for (const std::string& root : options_.projectRoots)
        names.push_back(lastPathComponent(root));
    run.emit(ScanPhase::projectFolders, "Searching " + joined(names, ", "));

    // The walk runs on a thread of its own, stopped with the scan; whatever it found by
    // then is used.
    ProgressThrottle throttle(0.1);
    const ProjectScanner walker(ArtifactRule::defaults(),
                                ProjectScanner::scanSkippedDirectoryNames());
    ProjectScanner::Search walked;
    // Writes to `walked`, which is read only after the join below.
    std::jthread walk([&](std::stop_token walkStop) {
        walked = walker.search(
            options_.projectRoots, options_.exclusions,
            [&](std::int64_t found, std::int64_t projects) {
                if (throttle.allow(false))
                    run.emit(ScanPhase::projectFolders,
                             "Found " + counted(found, "artifact") + " in " +
                                 counted(projects, "project"),
                             found);
            },
            walkStop);
    });
    // The walk listens to its own thread's token, so the scan's request is forwarded; without this
    // the join would last until the whole tree had been walked.
    std::stop_callback cancelWalk(stop, [&walk] { walk.request_stop(); });
    walk.join();
    for (const std::string& root : walked.tooDeepRoots)
        run.report.warnings.push_back(ProjectScanner::tooDeepWarning(root, options_.home));
    run.report.excludedCount += walked.excluded;
    return std::move(walked.hits);
}

void Scanner::gitPhase(Run& run, const std::vector<ProjectHit>& hits, std::stop_token stop) const {
    const auto total = static_cast<std::int64_t>(hits.size());
    const std::string items = total == 1 ? " project item" : " project items";
    run.emit(ScanPhase::gitHistory, "Reading git history of " + std::to_string(total) + items,
             total);

    // One set of repositories serves all the jobs, and the reader refers to it, so it is declared
    // first and outlives the reader.
    platform::GitRepositories repositories;
    GitActivityReader reader(repositories, standardizePath(options_.home));
    ActivityResolver resolver;
    // Gathered before any job starts, because an artifact may come earlier in the hits than the
    // worktree that contains it.
    std::vector<std::string> worktreeFolders;
    for (const ProjectHit& hit : hits)
        if (hit.gitDir())
            worktreeFolders.push_back(hit.path);

    // Each item's git calls run on the pool and fill the item's slot, so the findings keep
    // the order of the hits.
    std::vector<std::optional<Finding>> findings(hits.size());
    ProgressThrottle throttle(0.1);
    runOnPool(
        hits.size(), gitWidth_,
        [&](std::size_t i) {
            // After a stop the remaining jobs do nothing but still end, so the pool's count
            // reaches its total and the call returns.
            if (!stop.stop_requested())
                findings[i] =
                    projectFinding(hits[i], worktreeFolders, repositories, reader, resolver, stop);
        },
        [&](std::size_t done) {
            // The last count is forced through, so the final message is not lost to the throttle.
            if (throttle.allow(done == hits.size()))
                run.emit(ScanPhase::gitHistory,
                         "Read git history of " + std::to_string(done) + " of " +
                             std::to_string(total) + items,
                         static_cast<std::int64_t>(done), total);
        });
    // Slots left empty by a stop are skipped; the findings already made are kept.
    for (std::optional<Finding>& finding : findings)
        if (finding)
            run.toMeasure.push_back(std::move(*finding));
}

Finding Scanner::projectFinding(const ProjectHit& hit, const std::vector<std::string>& worktrees,
                                platform::GitRepositories& repositories, GitActivityReader& reader,
                                ActivityResolver& resolver, std::stop_token stop) const {
    // A worktree is handled as a whole and returns early: it has no rule and gets no tracking
    // check.
    if (const std::string* gitDir = hit.gitDir()) {
        Finding finding = Probes::worktreeFinding(hit.path, *gitDir, repositories);
        const RepoActivity repo = reader.activity(hit.path, *gitDir, stop);
        ActivityResolver::Resolution resolved = resolver.resolve(hit.path, repo);
        // The date from the probe stays unless the resolver has one.
        if (resolved.lastActivity)
            finding.lastActivity = resolved.lastActivity;
        finding.context = std::move(resolved.context);
        return finding;
    }
    // A hit holds either a rule or a git folder, so the rule is present once the branch above was
    // not taken.
    const ArtifactRule& rule = *hit.rule();
    const std::string project = rule.projectPath(hit.path);
    std::vector<std::string> notes{rule.regenerateHint};
    // The slash keeps "/w/fix2/out" from counting as inside "/w/fix". The first worktree that
    // contains the hit is named and the rest are not looked at.
    for (const std::string& worktree : worktrees)
        if (hit.path.starts_with(worktree + "/")) {
            notes.push_back("Inside worktree " + lastPathComponent(worktree) +
                            "; removing the worktree removes this too.");
            break;
        }
    // The two zeros are sizes that assembly fills in. Safe and deletable is the starting point,
    // which the tracking check may change.
    Finding finding("project-artifacts", FindingKind::projectArtifact, projectTitle(project),
                    hit.path, 0, 0, std::nullopt, Risk::safe, CleanupAction::delete_(),
                    std::move(notes),
                    {{MetadataKey::project, project},
                     {MetadataKey::artifact, rule.directoryName},
                     {MetadataKey::kind, rule.kind}});
    // Any artifact folder may hold files someone committed (test fixtures in a folder
    // named node_modules, say): those are source, whatever the rule expects of the name.
    const Tracking tracking = trackingOf(repositories, hit.path, project);
    // A rule that does not expect committed files is overruled only by proof that git tracks them.
    // If git fails or there is no repository, such an item keeps its safe rating and gets no extra
    // note.
    if (rule.mayBeCommitted || tracking.kind == Tracking::Kind::tracked)
        judgeTracking(tracking, rule.regenerateHint, finding);
    const std::optional<RepoActivity> repo = reader.activity(project, stop);
    ActivityResolver::Resolution resolved = resolver.resolve(project, repo);
    finding.lastActivity = resolved.lastActivity;
    finding.context = std::move(resolved.context);
    return finding;
}

bool Scanner::detectsClones(const Finding& finding) {
    // The early measurement and the measurement phase both ask this, so an item that needs clones
    // told apart is left to the later pass.
    return finding.kind == FindingKind::projectArtifact || finding.kind == FindingKind::worktree;
}

std::map<std::string, SizeResult>
Scanner::measurementPhase(Run& run, const platform::ProcessUsage& programs, std::stop_token stop,
                          std::map<std::string, SizeResult> measured) const {
    // Every size in one concurrent pass; a path several findings share is measured once,
    // and what `measured` has already (without clones) is not measured again unless a
    // finding of the path needs its clones told apart.
    std::unordered_set<std::string> detectClones;
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    for (const Finding& f : run.toMeasure) {
        // Comes before the duplicate test, so a second finding for the same path can still ask for
        // clones.
        if (detectsClones(f))
            detectClones.insert(f.path);
        if (seen.insert(f.path).second)
            paths.push_back(f.path);
    }
    // Early sizes that no finding wants are dropped, as are those that must be measured again with
    // clones told apart.
    std::erase_if(measured, [&](const auto& entry) {
        return !seen.contains(entry.first) || detectClones.contains(entry.first);
    });
    std::vector<std::string> pending;
    for (const std::string& path : paths)
        if (!measured.contains(path))
            pending.push_back(path);
    // Counts the paths measured early too. With 3 of 10 done early, the first callback below
    // reports 4 of 10.
    const auto count = static_cast<std::int64_t>(paths.size());
    run.emit(ScanPhase::diskUsage, "Measuring " + counted(count, "item"), 0, count);
    ProgressThrottle throttle(0.1);
    LockedCounter found;
    // The last item is forced through the throttle, so the phase ends on its full count.
    const auto report = [&](std::size_t done, std::int64_t total) {
        const auto finished = static_cast<std::int64_t>(done);
        if (throttle.allow(finished == count))
            run.emit(ScanPhase::diskUsage,
                     "Measured " + std::to_string(finished) + " of " + counted(count, "item") +
                         " \u00B7 " + formatBytes(total, SmallestUnit::byte) + " found so far",
                     finished, count);
    };
    // Adding the early sizes first makes the running total start with them instead of from zero.
    std::int64_t already = 0;
    for (const auto& [path, size] : measured)
        already = found.add(size.allocatedBytes);
    // No callback will come when nothing is left to measure, and perhaps none after a stop, so
    // what is already known is reported here.
    if (!measured.empty() && (pending.empty() || stop.stop_requested()))
        report(measured.size(), already);
    if (pending.empty())
        return measured;
    std::map<std::string, SizeResult> rest = DiskUsage::measureAll(
        programs, pending,
        [&detectClones](const std::string& path) { return detectClones.contains(path); },
        [&](std::size_t done, const SizeResult& result) {
            report(measured.size() + done, found.add(result.allocatedBytes));
        },
        stop);
    // `pending` held no path that was already measured, so the two maps share no key and the merge
    // loses nothing.
    rest.merge(measured);
    return rest;
}

void Scanner::assemblyPhase(Run& run, const std::map<std::string, SizeResult>& sizes) const {
    ScanReport& report = run.report;
    for (Finding& item : run.toMeasure) {
        auto size = sizes.find(item.path);
        if (size == sizes.end())
            continue; // not measured: the scan was stopped
        const SizeResult& measured = size->second;
        // The sizes have to be set before the sharing note and the minimum are judged, as both
        // read them from the item.
        item.allocatedBytes = measured.allocatedBytes;
        item.exclusiveBytes = measured.exclusiveBytes;
        // Only known locations are dated by their newest file, and not in categories marked as
        // undated. Project items keep the activity found in the git phase.
        if (item.kind == FindingKind::knownLocation)
            item.lastActivity = Catalog::undatedCategories().contains(item.categoryID)
                                    ? std::nullopt
                                    : measured.newestModification;
        // Unreadable items make the measured size a lower limit, which the note tells the user.
        if (measured.unreadableCount > 0)
            item.notes.push_back(std::to_string(measured.unreadableCount) +
                                 " item(s) could not be read; size may be higher (grant Full Disk "
                                 "Access).");
        // Only what shares storage on the item's own volume is named.
        if (auto note = sharingNote(item, options_.minimumBytes,
                                    item.exclusiveBytes < item.allocatedBytes / 2 &&
                                        platform::volumeFeatures(item.path.c_str()).privateSize))
            item.notes.push_back(*note);
        // The opposite case: the whole store was measured, but the command removes only a part of
        // it.
        if (item.action.kind == CleanupAction::Case::command &&
            (item.action.tool == ToolCommand::dockerPrune ||
             item.action.tool == ToolCommand::pnpmStorePrune))
            item.notes.push_back("Upper bound: `" + std::string(commandLine(item.action.tool)) +
                                 "` removes only what nothing uses anymore, so it may free much "
                                 "less.");
        // A worktree is listed at any size. Other items need at least the minimum, so one exactly
        // at the limit stays, and the smaller ones are left out of the report.
        if (item.kind == FindingKind::worktree || item.allocatedBytes >= options_.minimumBytes)
            report.findings.push_back(std::move(item));
    }

    // Built from all the sizes, including those of items just left out, and attached once the
    // report's findings are complete.
    SharedFiles::CountsByPath shared;
    for (const auto& [path, measured] : sizes)
        shared[path] = measured.sharedFiles;
    SharedFiles::attach(shared, report.findings);
    if (!Probes::hasFullDiskAccess(options_.home))
        report.warnings.emplace_back(fullDiskAccessWarning);
    // The capacity is that of the volume holding the home folder, even if some findings lie on
    // other volumes.
    const auto [total, free] = DiskUsage::volumeCapacity(options_.home);
    report.volumeTotalBytes = total;
    report.volumeFreeBytes = free;
    report.scannedAt = std::chrono::system_clock::now();
    // Largest first. The sort is stable, so findings of equal size keep the order in which they
    // were added.
    std::stable_sort(
        report.findings.begin(), report.findings.end(),
        [](const Finding& a, const Finding& b) { return a.allocatedBytes > b.allocatedBytes; });
}

} // namespace sorvane
