/*
 * Decides whether a finding may be cleaned and turns its stored path into the one to act on.
 * validate runs a fixed chain of checks, and the first that fails throws a SafetyError, whose kind
 * and value make up its message. The checks share three forms of the home folder set by the
 * constructor: as given, to judge the home itself; standardized, to compare stored paths with; and
 * with links resolved, to compare real paths with. Unless the guard was made with
 * Origins::trusted, originProblem is part of the chain.
 */
#include "clean/SafetyGuard.h"

#include "clean/FindingOrigin.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <array>

namespace sorvane {

namespace {

std::string describeRefusal(SafetyError::Kind kind, const std::string& value) {
    using K = SafetyError::Kind;
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // kind that has no sentence yet.
    switch (kind) {
    case K::notAbsolute:
        return "refusing a relative path: " + value;
    case K::outsideHome:
        return "refusing a path outside the home folder: " + value;
    case K::protectedPath:
        return "refusing a top-level folder: " + value;
    case K::isSymlink:
        return "refusing a symlink (it may point elsewhere): " + value;
    case K::crossesVolume:
        return "refusing a path on another volume: " + value;
    case K::missing:
        return "already gone: " + value;
    case K::notActionable:
        return "report-only item: " + value;
    case K::notFromScan:
        return "refusing what no scan lists this way: " + value;
    case K::unusableHome:
        return "refusing to clean anything: the home folder \u201C" + value +
               "\u201D is not an absolute path to a folder other than \u201C/\u201D";
    }
    return value;
}

// These are relative to the home folder and compared for equality, so "Library/Caches" is refused
// while "Library/Caches/x" goes on to the next check. The array size must change with the list: a
// spare slot would be a null pointer handed to joinPath.
constexpr std::array<const char*, 18> protectedFolders{"Library",
                                                       "Documents",
                                                       "Desktop",
                                                       "Downloads",
                                                       "Developer",
                                                       "Pictures",
                                                       "Movies",
                                                       "Music",
                                                       "Library/Caches",
                                                       "Library/Application Support",
                                                       "Library/Developer",
                                                       "Library/Containers",
                                                       "Library/Mobile Documents",
                                                       ".ssh",
                                                       ".gnupg",
                                                       ".config",
                                                       ".local",
                                                       ".Trash"};

// Expands a leading "~" and standardizes lexically.
std::string standardized(const std::string& path, const std::string& home) {
    if (path == "~" || path.starts_with("~/"))
        return standardizePath(home + path.substr(1));
    return standardizePath(path);
}

} // namespace

// The base class is built first, so describeRefusal reads value before it is moved into value_.
SafetyError::SafetyError(Kind kind, std::string value)
    : std::runtime_error(describeRefusal(kind, value))
    , kind_(kind)
    , value_(std::move(value)) {}

// Members are set in the order the class declares them, and home_ must stay ahead of
// resolvedHome_, which is computed from it. A home that can't be resolved keeps its standardized
// form here, and homeProblem judges it later.
SafetyGuard::SafetyGuard(const std::string& home, Origins origins)
    : origins_(origins)
    , rawHome_(home)
    , home_(standardizePath(home))
    , resolvedHome_(platform::realPath(home_).value_or(home_)) {}

std::optional<SafetyError> SafetyGuard::homeProblem() const {
    // With a home of "/" every system folder would count as the user's own.
    const auto status = platform::itemStatus(resolvedHome_, /*followLinks=*/true);
    // The raw text is tested for the leading slash because home_ has already been standardized.
    // resolvedHome_ is compared with "/" as well, to catch a home that is a link to the root.
    if (!rawHome_.starts_with("/") || home_ == "/" || resolvedHome_ == "/" || !status ||
        !status->isDirectory)
        return SafetyError(SafetyError::Kind::unusableHome, rawHome_);
    return std::nullopt;
}

std::string SafetyGuard::validate(const Finding& finding) const {
    using K = SafetyError::Kind;
    const std::string& stored = finding.path;
    if (finding.action.kind == CleanupAction::Case::reportOnly)
        throw SafetyError(K::notActionable, finding.action.reason);
    // The report file is outside input: what it says an item is must be what a scan
    // lists at that path.
    const auto checkOrigin = [&] {
        // Called from two places: at once for a snapshot name, and for a path after it is known to
        // exist and not to be a link.
        if (origins_ == Origins::checked)
            if (auto problem = originProblem(finding, home_))
                throw SafetyError(K::notFromScan, *problem);
    };
    // A snapshot is a name that only the thinning command acts on. The report file is
    // outside input, so any other combination goes through every check below.
    if (finding.kind == FindingKind::snapshot &&
        finding.action.kind == CleanupAction::Case::command &&
        finding.action.tool == ToolCommand::thinLocalSnapshots && !stored.starts_with("/")) {
        checkOrigin();
        return stored;
    }
    if (auto problem = homeProblem())
        throw *problem;
    if (!stored.starts_with("/"))
        throw SafetyError(K::notAbsolute, stored);

    const std::string path = standardized(stored, home_);
    const std::string homePrefix = home_ + "/";
    // The slash at the end of the prefix matters: with a home of "/home/ann", "/home/anna/x" must
    // not count as inside. The home folder itself fails too, as it lacks that slash.
    if (!path.starts_with(homePrefix) || path.size() == homePrefix.size())
        throw SafetyError(K::outsideHome, stored);

    // deleteContents is the one kind of action that may name a protected folder as its target.
    if (finding.action.kind != CleanupAction::Case::deleteContents)
        for (const char* folder : protectedFolders)
            if (path == joinPath(home_, folder))
                throw SafetyError(K::protectedPath, stored);

    const auto own = platform::itemStatus(path);
    if (!own)
        throw SafetyError(K::missing, stored);
    if (own->isSymlink)
        throw SafetyError(K::isSymlink, stored);
    // Checked after the existence test so that an item that has vanished is reported as gone: a
    // deleted work tree, for one, would otherwise fail for want of its ".git" file.
    checkOrigin();

    std::error_code error;
    // The item may disappear after its status was read, and the error code tells that case apart.
    // Other failures to resolve the path count as outside home.
    const std::optional<std::string> real = platform::realPath(path, &error);
    if (!real)
        throw SafetyError(
            error == std::errc::no_such_file_or_directory ? K::missing : K::outsideHome, stored);
    // If "/home/ann" resolves to "/data/ann", the path "/home/ann/.cache/x" loses its first 9
    // characters and "/data/ann/.cache/x" is expected. A real path that differs means a link
    // somewhere between the home folder and the item.
    const std::string expected = resolvedHome_ + path.substr(home_.size());
    if (*real != expected) {
        if (real->starts_with(resolvedHome_ + "/"))
            throw SafetyError(K::isSymlink, stored); // a folder on the way links inside home
        throw SafetyError(K::outsideHome, stored);
    }

    // A bind mount keeps the device number, so the mount ids are compared too.
    const auto homeStatus = platform::itemStatus(resolvedHome_, /*followLinks=*/true);
    // Mount ids are compared when both are known; without them the device number decides. A home
    // whose status can't be read is refused as well.
    if (!homeStatus || homeStatus->device != own->device ||
        (homeStatus->mountID && own->mountID && *homeStatus->mountID != *own->mountID))
        throw SafetyError(K::crossesVolume, stored);
    // This is the path under home_, not the resolved one.
    return path;
}

} // namespace sorvane
