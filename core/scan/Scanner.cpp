#include "scan/Scanner.h"

#include "model/Format.h"
#include "model/Paths.h"
#include "model/Saturating.h"
#include "model/Text.h"
#include "platform/FileAttributes.h"
#include "scan/ActivityResolver.h"
#include "scan/ArtifactRule.h"
#include "scan/Catalog.h"
#include "scan/DiskUsage.h"
#include "scan/GitActivityReader.h"
#include "scan/Probes.h"
#include "scan/ProjectScanner.h"
#include "tools/ToolCommands.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <unordered_set>

namespace sorvane {

namespace {

// Whether git tracks an artifact, as the rest of the scan needs to know it.
struct Tracking {
    enum class Kind { tracked, notTracked, notInRepository, failed } kind;
    std::string message;
};

Tracking trackingOf(ToolRunning& runner, const std::string& artifact, const std::string& project,
                    std::stop_token stop) {
    const std::string relative =
        artifact.starts_with(project + "/") ? artifact.substr(project.size() + 1) : artifact;
    const ToolOutcome outcome = runForOutcome(
        runner, ToolCommands::git, ToolCommands::gitLsTree(project, relative), std::move(stop));
    if (const auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        std::string description = "unknown error";
        try {
            std::rethrow_exception(*error);
        } catch (const std::exception& e) {
            description = e.what();
        } catch (...) {
        }
        return {Tracking::Kind::failed, "git did not run: " + description};
    }
    const ProcessResult& result = std::get<ProcessResult>(outcome);
    const std::string text = trimmed(result.output);
    if (result.status == 0)
        return {text.empty() ? Tracking::Kind::notTracked : Tracking::Kind::tracked, ""};
    if (lowercased(text).find("not a git repository") != std::string::npos)
        return {Tracking::Kind::notInRepository, ""};
    // The last non-empty line, lines split at line feeds.
    std::string last;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (end > start)
            last = text.substr(start, end - start);
        start = end + 1;
    }
    return {Tracking::Kind::failed, "git exited " + std::to_string(result.status) + ": " +
                                        (last.empty() ? "no output" : last)};
}

// Applies the git tracking check to an artifact that may be committed.
void judgeTracking(const Tracking& tracking, Finding& finding) {
    switch (tracking.kind) {
    case Tracking::Kind::tracked:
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

} // namespace

ScanOptions::ScanOptions(std::string home_, std::optional<std::vector<std::string>> roots,
                         std::int64_t minimumBytes_, bool includeKnownLocations_,
                         bool includeProjects_)
    : home(std::move(home_))
    , projectRoots(roots ? std::move(*roots) : defaultProjectRoots(home))
    , minimumBytes(minimumBytes_)
    , includeKnownLocations(includeKnownLocations_)
    , includeProjects(includeProjects_) {}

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
    return "";
}

ProgressThrottle::ProgressThrottle(double interval, Clock now)
    : interval_(interval)
    , now_(std::move(now)) {}

bool ProgressThrottle::allow(bool force) {
    std::lock_guard guard(lock_);
    const double now = now_();
    if (force || !lastEmission_ || !(interval_ > now - *lastEmission_)) {
        lastEmission_ = now;
        return true;
    }
    return false;
}

double ProgressThrottle::monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t LockedCounter::add(std::int64_t amount) {
    std::lock_guard guard(lock_);
    value_ = saturatingAdd(value_, amount);
    return value_;
}

std::optional<std::string> Scanner::sharingNote(const Finding& finding, std::int64_t minimumBytes) {
    if (finding.exclusiveBytes < finding.allocatedBytes / 2 &&
        minimumBytes < finding.allocatedBytes)
        return "Shares most of its data with other copies (APFS clones or hard links between a "
               "package cache such as bun or pnpm and the projects installed from it). Removing "
               "only this frees " +
               Format::bytes(finding.exclusiveBytes) +
               "; the rest is freed when every copy is gone.";
    return std::nullopt;
}

std::string Scanner::projectTitle(const std::string& projectFolder) {
    static const std::set<std::string> generic{
        "src-tauri", "ios",     "android", "app",    "apps",     "web",    "api",
        "mobile",    "desktop", "server",  "client", "frontend", "backend"};
    const std::string name = lastPathComponent(projectFolder);
    if (generic.contains(lowercased(name)))
        return lastPathComponent(parentPath(projectFolder)) + "/" + name;
    return name;
}

ScanReport Scanner::scan(const Progress& progress, std::stop_token stop) const {
    auto emit = [&progress](ScanPhase phase, std::string message,
                            std::optional<std::int64_t> count = std::nullopt,
                            std::optional<std::int64_t> total = std::nullopt) {
        if (progress)
            progress(ScanProgress{phase, std::move(message), count, total});
    };
    const std::string& home = options_.home;

    ScanReport report;
    report.scannedAt = std::chrono::system_clock::now();
    report.categories = Catalog::allCategories();
    std::vector<Finding> toMeasure;

    if (options_.includeKnownLocations) {
        emit(ScanPhase::cacheLocations, "Checking known cache locations");
        CatalogExpansion expansion = Catalog::expand(home);
        toMeasure = std::move(expansion.toMeasure);
        report.findings = std::move(expansion.final);
        report.warnings = std::move(expansion.warnings);

        emit(ScanPhase::cacheLocations, "Asking Xcode for unavailable simulators",
             static_cast<std::int64_t>(toMeasure.size()));
        ProbeResult simulators = Probes::unavailableSimulators(
            runForOutcome(runner_, ToolCommands::xcrun, ToolCommands::xcrunListUnavailableDevices(),
                          stop),
            home);
        toMeasure.insert(toMeasure.end(), simulators.findings.begin(), simulators.findings.end());
        report.warnings.insert(report.warnings.end(), simulators.warnings.begin(),
                               simulators.warnings.end());

        emit(ScanPhase::cacheLocations, "Listing local snapshots",
             static_cast<std::int64_t>(toMeasure.size()));
        ProbeResult snapshots = Probes::localSnapshots(runForOutcome(
            runner_, ToolCommands::tmutil, ToolCommands::tmutilListLocalSnapshots(), stop));
        report.findings.insert(report.findings.end(), snapshots.findings.begin(),
                               snapshots.findings.end());
        report.warnings.insert(report.warnings.end(), snapshots.warnings.begin(),
                               snapshots.warnings.end());
    }

    if (options_.includeProjects) {
        std::vector<std::string> names;
        for (const std::string& root : options_.projectRoots)
            names.push_back(lastPathComponent(root));
        emit(ScanPhase::projectFolders, "Searching " + joined(names, ", "));

        // The walk runs on a thread of its own, stopped with the scan; whatever it found
        // by then is used.
        ProgressThrottle throttle(0.1);
        std::vector<ProjectHit> hits;
        {
            const ProjectScanner walker(ArtifactRule::defaults(),
                                        ProjectScanner::scanSkippedDirectoryNames());
            ProjectScanner::Search walked;
            std::jthread walk([&](std::stop_token walkStop) {
                walked = walker.search(
                    options_.projectRoots,
                    [&](std::int64_t found, std::int64_t projects) {
                        if (throttle.allow(false))
                            emit(ScanPhase::projectFolders,
                                 "Found " + std::to_string(found) + " artifacts in " +
                                     std::to_string(projects) + " projects",
                                 found);
                    },
                    walkStop);
            });
            std::stop_callback cancelWalk(stop, [&walk] { walk.request_stop(); });
            walk.join();
            hits = std::move(walked.hits);
            for (const std::string& root : walked.tooDeepRoots)
                report.warnings.push_back(ProjectScanner::tooDeepWarning(root, home));
        }

        emit(ScanPhase::gitHistory,
             "Reading git history of " + std::to_string(hits.size()) + " project items",
             static_cast<std::int64_t>(hits.size()));

        GitActivityReader reader(runner_, standardizePath(home));
        ActivityResolver resolver;
        std::vector<std::string> worktreeFolders;
        for (const ProjectHit& hit : hits)
            if (hit.gitDir())
                worktreeFolders.push_back(hit.path);

        for (const ProjectHit& hit : hits) {
            if (const std::string* gitDir = hit.gitDir()) {
                Finding finding = Probes::worktreeFinding(hit.path, *gitDir, runner_, stop);
                const RepoActivity repo = reader.activity(hit.path, *gitDir, stop);
                ActivityResolver::Resolution resolved = resolver.resolve(hit.path, repo);
                if (resolved.lastActivity)
                    finding.lastActivity = resolved.lastActivity;
                finding.context = std::move(resolved.context);
                toMeasure.push_back(std::move(finding));
                continue;
            }
            const ArtifactRule& rule = *hit.rule();
            const std::string project = rule.projectPath(hit.path);
            std::vector<std::string> notes{rule.regenerateHint};
            for (const std::string& worktree : worktreeFolders)
                if (hit.path.starts_with(worktree + "/")) {
                    notes.push_back("Inside worktree " + lastPathComponent(worktree) +
                                    "; removing the worktree removes this too.");
                    break;
                }
            Finding finding("project-artifacts", FindingKind::projectArtifact,
                            projectTitle(project), hit.path, 0, 0, std::nullopt, Risk::safe,
                            CleanupAction::delete_(), std::move(notes),
                            {{MetadataKey::project, project},
                             {MetadataKey::artifact, rule.directoryName},
                             {MetadataKey::kind, rule.kind}});
            if (rule.mayBeCommitted)
                judgeTracking(trackingOf(runner_, hit.path, project, stop), finding);
            const std::optional<RepoActivity> repo = reader.activity(project, stop);
            ActivityResolver::Resolution resolved = resolver.resolve(project, repo);
            finding.lastActivity = resolved.lastActivity;
            finding.context = std::move(resolved.context);
            toMeasure.push_back(std::move(finding));
        }
    }

    // Every size in one concurrent pass; a path several findings share is measured once.
    std::unordered_set<std::string> detectClones;
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    for (const Finding& f : toMeasure) {
        if (f.kind == FindingKind::projectArtifact || f.kind == FindingKind::worktree)
            detectClones.insert(f.path);
        if (seen.insert(f.path).second)
            paths.push_back(f.path);
    }
    const auto count = static_cast<std::int64_t>(paths.size());
    emit(ScanPhase::diskUsage, "Measuring " + std::to_string(count) + " items", 0, count);
    ProgressThrottle throttle(0.1);
    LockedCounter found;
    const std::map<std::string, SizeResult> sizes = DiskUsage::measureAll(
        paths, [&detectClones](const std::string& path) { return detectClones.contains(path); },
        [&](std::size_t done, const SizeResult& result) {
            const std::int64_t total = found.add(result.allocatedBytes);
            const auto finished = static_cast<std::int64_t>(done);
            if (throttle.allow(finished == count))
                emit(ScanPhase::diskUsage,
                     "Measured " + std::to_string(finished) + " of " + std::to_string(count) +
                         " items \u00B7 " + Format::bytes(total) + " found so far",
                     finished, count);
        },
        stop);

    // Assembly.
    for (Finding& item : toMeasure) {
        auto size = sizes.find(item.path);
        if (size == sizes.end())
            continue; // not measured: the scan was stopped
        const SizeResult& measured = size->second;
        item.allocatedBytes = measured.allocatedBytes;
        item.exclusiveBytes = measured.exclusiveBytes;
        if (item.kind == FindingKind::knownLocation)
            item.lastActivity = Catalog::undatedCategories().contains(item.categoryID)
                                    ? std::nullopt
                                    : measured.newestModification;
        if (measured.unreadableCount > 0)
            item.notes.push_back(std::to_string(measured.unreadableCount) +
                                 " item(s) could not be read; size may be higher (grant Full Disk "
                                 "Access).");
        if (auto note = sharingNote(item, options_.minimumBytes))
            item.notes.push_back(*note);
        if (item.action.kind == CleanupAction::Case::command &&
            (item.action.tool == ToolCommand::dockerPrune ||
             item.action.tool == ToolCommand::pnpmStorePrune))
            item.notes.push_back("Upper bound: " + std::string(rawValue(item.action.tool)) +
                                 " removes only what nothing uses anymore, so it may free much "
                                 "less.");
        if (item.kind == FindingKind::worktree || item.allocatedBytes >= options_.minimumBytes)
            report.findings.push_back(std::move(item));
    }

    SharedFiles::CountsByPath shared;
    for (const auto& [path, measured] : sizes)
        shared[path] = measured.sharedFiles;
    SharedFiles::attach(shared, report.findings);
    if (!Probes::hasFullDiskAccess(home))
        report.warnings.emplace_back(fullDiskAccessWarning);
    const auto [total, free] = DiskUsage::volumeCapacity(home);
    report.volumeTotalBytes = total;
    report.volumeFreeBytes = free;
    report.scannedAt = std::chrono::system_clock::now();
    std::stable_sort(
        report.findings.begin(), report.findings.end(),
        [](const Finding& a, const Finding& b) { return a.allocatedBytes > b.allocatedBytes; });

    emit(ScanPhase::diskUsage, "Done", static_cast<std::int64_t>(report.findings.size()));
    return report;
}

} // namespace sorvane
