/*
 * Gathers up to four dates for a project folder and picks the latest, while the context keeps the
 * dates it was chosen from and which one won. resolve takes the manifest through a cache guarded
 * by the lock, asks for the folder's times on each call and copies the git dates from what the
 * caller passes in. A manifest once looked up, found or not, is not searched again for the
 * resolver's lifetime.
 */
#include "scan/ActivityResolver.h"

#include "platform/FileAttributes.h"
#include "platform/Paths.h"

#include <array>
#include <chrono>
#include <string_view>

namespace sorvane {

namespace {

// The order decides between equal times. One entry is a path, so a file one folder down counts
// too.
constexpr std::array<std::string_view, 44> manifestNames{
    "package.json",     "package-lock.json",
    "pnpm-lock.yaml",   "yarn.lock",
    "bun.lockb",        "bun.lock",
    "deno.json",        "Cargo.toml",
    "Cargo.lock",       "Package.swift",
    "Package.resolved", "Podfile",
    "Podfile.lock",     "Cartfile.resolved",
    "pyproject.toml",   "requirements.txt",
    "uv.lock",          "poetry.lock",
    "Pipfile.lock",     "setup.py",
    "build.gradle",     "build.gradle.kts",
    "pom.xml",          "build.sbt",
    "composer.json",    "composer.lock",
    "Gemfile",          "Gemfile.lock",
    "go.mod",           "go.sum",
    "mix.exs",          "mix.lock",
    "pubspec.yaml",     "pubspec.lock",
    "stack.yaml",       "CMakeLists.txt",
    "build.zig",        "elm.json",
    "angular.json",     "nx.json",
    "project.godot",    "ProjectSettings/ProjectVersion.txt",
    "global.json",      "Directory.Packages.props",
};

constexpr std::array<std::string_view, 6> manifestSuffixes{".csproj", ".fsproj",   ".vbproj",
                                                           ".sln",    ".uproject", ".cabal"};

bool hasManifestSuffix(std::string_view name) {
    // The size test must come first: for a name shorter than the suffix the subtraction would wrap
    // around and substr would throw.
    for (const std::string_view suffix : manifestSuffixes)
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return true;
    return false;
}

} // namespace

std::optional<Manifest> ActivityResolver::newestManifest(const std::string& folder) {
    std::optional<Manifest> newest;
    auto consider = [&](std::string_view name) {
        // A name without a modification time is passed over, so existence needs no check of its
        // own.
        const auto modified = platform::modificationTime(joinPath(folder, name));
        if (modified && (!newest || *modified > newest->date))
            newest = Manifest{*modified, std::string(name)};
    };
    for (const std::string_view name : manifestNames)
        consider(name);
    for (const std::string& name : platform::listDirectory(folder))
        if (hasManifestSuffix(name))
            consider(name);
    return newest;
}

std::optional<Manifest> ActivityResolver::manifest(const std::string& folder) {
    {
        std::lock_guard lock(lock_);
        if (const auto found = manifests_.find(folder); found != manifests_.end())
            return found->second;
    }
    // Searched outside the lock, so two threads may both search a new folder; try_emplace keeps
    // the first result and both return that one.
    std::optional<Manifest> found = newestManifest(folder);
    std::lock_guard lock(lock_);
    return manifests_.try_emplace(folder, std::move(found)).first->second;
}

ActivityResolver::Resolution ActivityResolver::resolve(const std::string& folder,
                                                       const std::optional<RepoActivity>& repo) {
    using Source = ActivityContext::Source;
    ActivityContext context;
    const std::optional<Manifest> found = manifest(folder);
    if (found) {
        context.manifestDate = found->date;
        context.manifestName = found->name;
    }
    context.folderDate = platform::modificationTime(folder);

    // Finder writing a new ".DS_Store" bumps the folder's time without anyone working on
    // the project; a folder time that close to the file's creation is not a signal.
    const platform::EntryTimes finder = platform::entryTimes(joinPath(folder, ".DS_Store"));
    context.finderMetadataDate = finder.modified;
    // A gap under 2 seconds either way drops the folder date: 1.9 s does, exactly 2 s doesn't.
    // Without a creation time the date stays. This has to run before the candidates are built, as
    // they copy the dates.
    if (finder.created && context.folderDate &&
        std::chrono::abs(*finder.created - *context.folderDate) < std::chrono::seconds(2))
        context.folderDate.reset();

    if (repo) {
        context.repositoryPath = repo->root;
        context.branch = repo->branch;
        context.lastCommitDate = repo->lastCommitDate;
        context.lastCommitSubject = repo->lastCommitSubject;
        context.gitActivityDate = repo->gitActivityDate;
    }

    Resolution resolution;
    const std::pair<std::optional<Date>, Source> candidates[] = {
        {context.manifestDate, Source::manifest},
        {context.folderDate, Source::folder},
        {context.lastCommitDate, Source::lastCommit},
        {context.gitActivityDate, Source::gitActivity},
    };
    // The strict comparison keeps the earlier candidate on a tie: with manifest and last commit at
    // the same time, the source stays manifest. With no dates at all, lastActivity stays empty and
    // the source keeps its initial value.
    for (const auto& [date, source] : candidates)
        if (date && (!resolution.lastActivity || *date > *resolution.lastActivity)) {
            resolution.lastActivity = date;
            context.source = source;
        }
    resolution.context = std::move(context);
    return resolution;
}

} // namespace sorvane
