/*
 * Builds the fixed table of places below a home folder that may be worth cleaning, and turns it
 * into findings for the folders that exist. The table, the restore hints and the probe categories
 * are function-local statics, built on first use and only read afterwards; the category id is the
 * key that ties them together. Expansion takes each home-relative path of the table, moves it to
 * where the user's cache and data folders really are, skips what is missing, and sorts the rest
 * into findings still to be measured and final ones for folders that would not list. Nothing is
 * measured or removed here.
 */
#include "scan/Catalog.h"

#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "scan/Probes.h"

#include <algorithm>

namespace sorvane {

namespace {

using Expansion = CatalogEntry::Expansion;

// Derives a row's path list from its label map, so that the two cannot drift apart: expand() looks
// a label up by the very string it took from the path list. Adding a labelled place means adding
// one pair to the map and nothing else.
std::vector<std::string> sortedKeys(const std::map<std::string, std::string>& labels) {
    std::vector<std::string> keys;
    for (const auto& [key, label] : labels)
        keys.push_back(key); // std::map keeps them in ascending order
    return keys;
}

// The order of the rows is the order of the categories in allCategories() and of the findings in
// expand(). Paths are relative to the home folder and written without a leading or trailing slash,
// because place() and the label lookup compare them as text. An id is also the key into
// restoreHints() and undatedCategories(), so renaming one here means renaming it there.
std::vector<CatalogEntry> buildEntries() {
    // These folders are expanded whole, so the label replaces the row's title: an existing
    // Library/Caches/pip is shown as "pip". Several paths may carry one label, and each that
    // exists gives a finding of its own.
    const std::map<std::string, std::string> languageLabels{
        {"Library/Caches/pip", "pip"},
        {".cache/pip", "pip"},
        {"Library/Caches/pypoetry/cache", "Poetry"},
        {".cache/pypoetry/cache", "Poetry"},
        {"Library/Caches/pypoetry/artifacts", "Poetry artifacts"},
        {".cache/pypoetry/artifacts", "Poetry artifacts"},
        {"miniconda3/pkgs", "Conda packages"},
        {"anaconda3/pkgs", "Conda packages"},
        {"miniforge3/pkgs", "Conda packages"},
        {".conda/pkgs", "Conda packages"},
        {".nuget/packages", "NuGet packages"},
        {"Library/Caches/composer", "Composer"},
        {".cache/composer", "Composer"},
        {".composer/cache", "Composer"},
        {"Library/Caches/go-build", "Go build cache"},
        {".cache/go-build", "Go build cache"},
        {".cargo/registry/cache", "Cargo downloads"},
        {".cargo/registry/src", "Cargo sources"},
        {".cargo/git/checkouts", "Cargo git checkouts"},
        {".m2/repository", "Maven repository"},
        {".ivy2/cache", "Ivy cache"},
        {".sbt/boot", "sbt launchers"},
        {"Library/Caches/Coursier", "Coursier"},
        {".cache/coursier", "Coursier"},
        {".pub-cache/hosted", "Dart and Flutter packages"},
        {".bundle/cache", "Bundler"},
        {".hex/packages", "Hex packages"},
        {".cabal/packages", "Cabal packages"},
        {".stack/pantry", "Stack packages"},
        {"Library/Caches/deno", "Deno"},
        {".cache/deno", "Deno"},
        {".terraform.d/plugin-cache", "Terraform plugins"},
    };
    // These folders are expanded by children, so the label goes in front of the child's name: a
    // folder 3.12.1 in .pyenv/versions is shown as "pyenv 3.12.1".
    const std::map<std::string, std::string> toolchainLabels{
        {".pyenv/versions", "pyenv"},
        {".rbenv/versions", "rbenv"},
        {".rustup/toolchains", "rustup"},
        {".asdf/installs", "asdf"},
        {".local/share/mise/installs", "mise"},
        {".sdkman/candidates", "SDKMAN"},
        {".dotnet/sdk", ".NET SDK"},
    };
    // Names directly in ~/Library/Caches that other rows already report, and that the user-caches
    // row therefore passes over. Without them the same storage would be listed under two
    // categories. A new row for a folder in Library/Caches needs its top-level name here:
    // "pypoetry" stands for the cache, artifacts and virtualenvs folders that two other rows list.
    const std::set<std::string> coveredCaches{
        "Yarn", "Homebrew", "CocoaPods",         "ms-playwright", "pnpm",
        "pip",  "pypoetry", "composer",          "go-build",      "Coursier",
        "deno", "Cypress",  "com.apple.dt.Xcode"};
    // The same tools' folders in ~/.cache, which their own entries cover there.
    const std::set<std::string> coveredDotCache{"pip",      "pypoetry",      "yarn",     "pnpm",
                                                "go-build", "composer",      "coursier", "deno",
                                                "Cypress",  "ms-playwright", "Homebrew"};

    using A = CleanupAction;
    using T = ToolCommand;
    // A whole row gives one finding per existing path, while a children row gives one per item
    // inside, so that single versions, archives or devices can be chosen. Rows with a report-only
    // action belong to tools that keep their own records of what is installed. The two broad rows,
    // dot-cache and user-caches, rely on the covered sets above to stay clear of the specific
    // ones.
    return {
        {"docker",
         "Docker",
         "Docker Desktop keeps every image, container and volume inside one disk image "
         "(Docker.raw). Its nominal size is fake (sparse file); this shows the real space. "
         "Pruning removes stopped containers, unused images, build cache and unused volumes. "
         "Volumes can hold local database data. Docker Desktop must be running.",
         Risk::careful,
         A::command(T::dockerPrune, false),
         {"Library/Containers/com.docker.docker", ".docker/desktop/vms", ".local/share/docker"},
         Expansion::whole(),
         {}},
        {"xcode-derived-data",
         "Xcode DerivedData",
         "Build products and indexes. Xcode rebuilds them on the next build.",
         Risk::safe,
         A::delete_(),
         {"Library/Developer/Xcode/DerivedData"},
         Expansion::children(),
         {}},
        {"xcode-device-support",
         "Xcode device support",
         "Debug symbols copied from each iOS/watchOS version you connected. Copied again the "
         "next time you plug in a device with that version.",
         Risk::safe,
         A::delete_(),
         {"Library/Developer/Xcode/iOS DeviceSupport",
          "Library/Developer/Xcode/watchOS DeviceSupport",
          "Library/Developer/Xcode/tvOS DeviceSupport",
          "Library/Developer/Xcode/visionOS DeviceSupport"},
         Expansion::children(),
         {}},
        {"xcode-archives",
         "Xcode archives",
         "Archived app builds. Needed to symbolicate crash reports of versions you shipped.",
         Risk::careful,
         A::moveToTrash(),
         {"Library/Developer/Xcode/Archives"},
         Expansion::children(),
         {}},
        {"xcode-caches",
         "Xcode and simulator caches",
         "Caches Xcode and the simulator rebuild on demand.",
         Risk::safe,
         A::deleteContents(),
         {"Library/Developer/CoreSimulator/Caches", "Library/Caches/com.apple.dt.Xcode"},
         Expansion::whole(),
         {}},
        {"npm-cache",
         "npm cache",
         "Downloaded package tarballs. npm downloads them again when needed.",
         Risk::safe,
         A::command(T::npmCacheClean, true),
         {".npm/_cacache"},
         Expansion::whole(),
         {}},
        {"pnpm-store",
         "pnpm store",
         "pnpm's content-addressed store. `pnpm store prune` removes only packages no project "
         "references. Files shared with a project's node_modules are hard links, so the "
         "freeable size can be much lower than the total.",
         Risk::safe,
         A::command(T::pnpmStorePrune, false),
         {"Library/pnpm/store", ".pnpm-store", ".local/share/pnpm/store"},
         Expansion::whole(),
         {}},
        {"pnpm-cache",
         "pnpm metadata cache",
         "Registry metadata cache. Downloaded again when needed.",
         Risk::safe,
         A::delete_(),
         {"Library/Caches/pnpm", ".cache/pnpm"},
         Expansion::whole(),
         {}},
        {"yarn-cache",
         "Yarn cache",
         "Downloaded package archives for Yarn 1 and Yarn Berry. Downloaded again when needed.",
         Risk::safe,
         A::command(T::yarnCacheClean, true),
         {"Library/Caches/Yarn", ".yarn/berry/cache", ".cache/yarn"},
         Expansion::whole(),
         {}},
        {"bun-cache",
         "Bun install cache",
         "Bun's global package cache. Downloaded again when needed. Projects installed with Bun "
         "share its files (hard links, or reflinked copies where the file system has them), so "
         "while their node_modules exist, cleaning it alone "
         "frees only the files no project shares (shown as \"frees\"); selecting it with those "
         "node_modules frees the rest too.",
         Risk::safe,
         A::command(T::bunCacheClean, true),
         {".bun/install/cache"},
         Expansion::whole(),
         {}},
        {"homebrew-cache",
         "Homebrew cache",
         "Downloaded bottles and old versions. `brew cleanup --prune=all` removes them and "
         "stale installs.",
         Risk::safe,
         A::command(T::brewCleanup, true),
         {"Library/Caches/Homebrew", ".cache/Homebrew"},
         Expansion::whole(),
         {}},
        {"gradle-cache",
         "Gradle caches",
         "Downloaded dependencies and Gradle distributions. Android builds download them again "
         "(slow the first time).",
         Risk::review,
         A::delete_(),
         {".gradle/caches", ".gradle/wrapper/dists", ".gradle/daemon"},
         Expansion::whole(),
         {}},
        {"cocoapods-cache",
         "CocoaPods cache",
         "Downloaded pods. `pod install` downloads them again.",
         Risk::safe,
         A::delete_(),
         {"Library/Caches/CocoaPods"},
         Expansion::whole(),
         {}},
        {"playwright-browsers",
         "Playwright browsers",
         "Browsers downloaded for Playwright tests. Reinstall with `npx playwright install`.",
         Risk::review,
         A::delete_(),
         {"Library/Caches/ms-playwright", ".cache/ms-playwright"},
         Expansion::children(),
         {}},
        {"cypress-binaries",
         "Cypress binaries",
         "The Cypress test runner app, one copy per version your projects installed. "
         "Reinstalled with `npx cypress install`.",
         Risk::safe,
         A::delete_(),
         {"Library/Caches/Cypress", ".cache/Cypress"},
         Expansion::children(),
         {{"Library/Caches/Cypress", "Cypress"}, {".cache/Cypress", "Cypress"}}},
        {"android-avd",
         "Android emulators",
         "Android virtual devices, including their installed apps and data. Recreate them from "
         "Android Studio.",
         Risk::careful,
         A::moveToTrash(),
         {".android/avd"},
         Expansion::children(),
         {}},
        {"android-sdk",
         "Android SDK",
         "SDK platforms, system images and build tools. Remove versions you do not use from "
         "Android Studio's SDK Manager, so Android Studio keeps track of them.",
         Risk::review,
         A::reportOnly("manage it in Android Studio > SDK Manager"),
         {"Library/Android/sdk", "Android/Sdk"},
         Expansion::children(),
         {}},
        {"nvm-node",
         "nvm Node versions",
         "Node versions installed with nvm. If you moved to mise or another manager, these are "
         "dead weight. Remove them with `nvm uninstall <version>` or delete ~/.nvm.",
         Risk::review,
         A::reportOnly("remove with `nvm uninstall`"),
         {".nvm/versions/node"},
         Expansion::children(),
         {}},
        {"language-caches", "Language package caches",
         "Packages that pip, Poetry, Conda, NuGet, Composer, Cargo, Maven, Bundler and other "
         "package managers downloaded once and keep for every project. Each one downloads them "
         "again when a project needs them; large Maven or Conda caches take a while.",
         Risk::safe, A::delete_(), sortedKeys(languageLabels), Expansion::whole(), languageLabels},
        {"go-modules",
         "Go module cache",
         "Every Go module version your projects downloaded. Go makes these files read-only, so "
         "they are removed with `go clean -modcache`. Downloaded again by the next build.",
         Risk::safe,
         A::command(T::goCleanModcache, false),
         {"go/pkg/mod"},
         Expansion::whole(),
         {}},
        {"python-venvs",
         "Poetry and Pipenv virtualenvs",
         "Virtualenvs Poetry and Pipenv keep outside the project, one per project. Projects you "
         "no longer work on leave theirs behind. Recreated with `poetry install` or "
         "`pipenv install`.",
         Risk::safe,
         A::delete_(),
         {"Library/Caches/pypoetry/virtualenvs", ".local/share/virtualenvs",
          ".cache/pypoetry/virtualenvs"},
         Expansion::children(),
         {}},
        {"toolchains", "Language versions",
         "Python, Ruby, Rust, Java and other language versions installed by version managers. "
         "Old versions you no longer use are dead weight. Remove them with the version manager, "
         "so it keeps track (for example `pyenv uninstall`, `rustup toolchain uninstall`).",
         Risk::review, A::reportOnly("uninstall it with its version manager"),
         sortedKeys(toolchainLabels), Expansion::children(), toolchainLabels},
        {"dot-cache",
         "~/.cache",
         "Caches of command-line tools (Hugging Face models, pre-commit, uv, and others). Tools "
         "download them again when needed.",
         Risk::review,
         A::delete_(),
         {".cache"},
         Expansion::children(coveredDotCache),
         {}},
        {"user-caches",
         "Application caches",
         "Each app's cache folder in ~/Library/Caches. Apps rebuild them; quit an app before "
         "cleaning its cache.",
         Risk::safe,
         A::delete_(),
         {"Library/Caches"},
         Expansion::children(coveredCaches),
         {}},
        {"logs",
         "Logs",
         "Application logs and crash reports in ~/Library/Logs.",
         Risk::safe,
         A::deleteContents(),
         {"Library/Logs"},
         Expansion::whole(),
         {}},
        {"ios-backups",
         "iPhone and iPad backups",
         "Local device backups made by Finder. Delete only backups you no longer need; this "
         "cannot be regenerated.",
         Risk::careful,
         A::moveToTrash(),
         {"Library/Application Support/MobileSync/Backup"},
         Expansion::children(),
         {}},
        {"trash",
         "Trash",
         "Files already in the Trash. They take space until the Trash is emptied.",
         Risk::careful,
         A::deleteContents(),
         {".Trash", ".local/share/Trash"},
         Expansion::whole(),
         {}},
    };
}

} // namespace

// Both lookups go by id, and a miss is normal in each. "docker" gets its hint and false as the
// last field; "logs" is in neither table, so it gets no hint and true.
CategoryInfo CatalogEntry::info() const {
    const auto& hints = Catalog::restoreHints();
    auto hint = hints.find(id);
    return CategoryInfo{id, title, explanation,
                        hint == hints.end() ? std::nullopt : std::optional(hint->second),
                        !Catalog::undatedCategories().contains(id)};
}

// The static is initialised once, even when several threads make the first call, and lives until
// the program ends. The reference therefore stays valid, and callers can keep pointers to rows.
const std::vector<CatalogEntry>& Catalog::entries() {
    static const std::vector<CatalogEntry> table = buildEntries();
    return table;
}

// Holds hints for table rows as well as for probe categories such as "simulators", which have no
// row. A row without a hint is fine, since CatalogEntry::info() looks it up with find.
const std::map<std::string, std::string>& Catalog::restoreHints() {
    static const std::map<std::string, std::string> hints{
        {"project-artifacts", "rebuilt by each project\u2019s tool"},
        {"cypress-binaries", "npx cypress install"},
        {"worktrees", "git worktree add"},
        {"docker", "docker pull, docker build"},
        {"xcode-derived-data", "next Xcode build"},
        {"xcode-device-support", "reconnect the device"},
        {"xcode-caches", "rebuilt by Xcode"},
        {"simulators", "Xcode \u203A Settings \u203A Platforms"},
        {"npm-cache", "npm install"},
        {"pnpm-store", "pnpm install"},
        {"pnpm-cache", "pnpm install"},
        {"yarn-cache", "yarn install"},
        {"bun-cache", "bun install"},
        {"homebrew-cache", "brew install"},
        {"gradle-cache", "next Gradle build"},
        {"cocoapods-cache", "pod install"},
        {"playwright-browsers", "npx playwright install"},
        {"android-avd", "Android Studio \u203A Device Manager"},
        {"dot-cache", "downloaded again by each tool"},
        {"user-caches", "rebuilt by each app"},
        {"language-caches", "downloaded again by each package manager"},
        {"go-modules", "go mod download"},
        {"python-venvs", "poetry install \u00B7 pipenv install"},
    };
    return hints;
}

// Membership turns the last field of CategoryInfo to false; an id that is absent or misspelt
// leaves it true. The set does not follow from how a row expands: "android-sdk" is expanded by
// children and is in it, "logs" is taken whole and is not. A new row has to be decided on its own.
const std::set<std::string>& Catalog::undatedCategories() {
    static const std::set<std::string> ids{
        "docker",    "npm-cache",       "pnpm-store",   "pnpm-cache",      "yarn-cache",
        "bun-cache", "homebrew-cache",  "gradle-cache", "cocoapods-cache", "android-sdk",
        "trash",     "language-caches", "go-modules"};
    return ids;
}

// Categories without paths in the table, so expand() makes no findings for them. They state their
// last field directly instead of going through undatedCategories(): "snapshots" is false here
// although that set does not name it.
const std::vector<CategoryInfo>& Catalog::probeCategories() {
    // The lambda is called on the spot, so the whole list is built inside the static's one-time
    // initialisation. It may use restoreHints() there because that function never calls back into
    // this one, which would re-enter the initialisation.
    static const std::vector<CategoryInfo> categories = [] {
        // Hints are fetched below with at(), which throws std::out_of_range for a missing key.
        // Removing or renaming one of these three hints would therefore make the first call fail,
        // where a table row would just lose its hint.
        const auto& hints = restoreHints();
        return std::vector<CategoryInfo>{
            {"simulators", "Unavailable simulators",
             "Simulator devices whose iOS runtime is no longer installed. They can never boot "
             "again. Removed with `xcrun simctl delete`.",
             hints.at("simulators"), true},
            {"snapshots", "Local APFS snapshots",
             "Point-in-time copies of the disk kept on the disk itself. Time Machine snapshots "
             "can be thinned; macOS update snapshots are removed by macOS after the update "
             "completes. APFS does not report snapshot sizes cheaply, so none is shown.",
             std::nullopt, false},
            {"worktrees", "Git worktrees",
             "Extra checkouts of a repository, often left behind by agents. Removed with `git "
             "worktree remove`, which refuses if there are uncommitted changes. Commits stay in "
             "the main repository; a branch that was never pushed is flagged.",
             hints.at("worktrees"), true},
            {"project-artifacts", "Project dependencies and build output",
             "Dependencies, build output and tool caches inside your projects: node_modules, "
             ".NET bin and obj, Composer vendor, Rust and Maven target, Gradle and Flutter build, "
             "virtualenvs and more. Rebuilt the next time you work on the project. Output that "
             "might be committed (dist, vendor) is checked against git first. Projects you have "
             "not touched in months are the best candidates.",
             hints.at("project-artifacts"), true},
        };
    }();
    return categories;
}

// Table rows come first, in table order, then the probe categories. The vector is built anew on
// each call, with copies of all the texts, so a caller that needs it repeatedly should keep it.
std::vector<CategoryInfo> Catalog::allCategories() {
    std::vector<CategoryInfo> all;
    for (const CatalogEntry& entry : entries())
        all.push_back(entry.info());
    const auto& probes = probeCategories();
    all.insert(all.end(), probes.begin(), probes.end());
    return all;
}

// Searches a temporary list, which is why the match is returned by value: a reference or pointer
// into it would dangle. The first match wins, so an id used by both a row and a probe category
// would give the row. An unknown id gives nullopt.
std::optional<CategoryInfo> Catalog::info(const std::string& categoryID) {
    for (const CategoryInfo& category : allCategories())
        if (category.id == categoryID)
            return category;
    return std::nullopt;
}

// Finds the cache and data folders as paths relative to home, the form place() needs. With home
// /home/u, a cache configured as /home/u/big/cache becomes "big/cache", while /mnt/cache is
// refused and ".cache" stands in for it.
UserFolders UserFolders::forHome(const std::string& home) {
    // Only folders inside the home folder count: nothing outside it is ever cleaned. Both
    // are compared where they really are, so a link inside the home folder that points out
    // of it does not count as inside.
    const auto real = [](const std::string& path) {
        // When no real path comes back, the path tidied as text is used, so the comparison below
        // has something to work with in either case.
        return platform::realPath(path).value_or(standardizePath(path));
    };
    // Home is resolved like the configured folders. If /home/u were a link to /data/u and only one
    // side were resolved, a cache in /data/u/c would not be recognised as inside.
    const std::string base = real(home);
    // Set by the lambda as a side effect, beside the path it returns, and shared by both calls
    // below.
    bool outside = false;
    auto inside = [&](platform::BaseFolder which, const char* fallback) -> std::string {
        const std::optional<std::filesystem::path> value = platform::configuredBaseFolder(which);
        // A folder that is not configured is at its default place, which is not the same as being
        // outside, so the flag stays as it is.
        if (!value)
            return fallback;
        const std::string folder = real(value->string());
        // The added slash makes the match end at a whole component: /home/u2/cache does not pass
        // for a folder in /home/u. It also refuses home itself, which would otherwise become the
        // cache folder with everything in it. With "/" as home every absolute path would be
        // inside, so configured folders are refused there and the defaults stand.
        if (base == "/" || !folder.starts_with(base + "/")) {
            outside = true;
            return fallback;
        }
        // The extra 1 drops the slash after the home folder: /home/u has 7 characters, so
        // /home/u/big/cache is cut at 8 and leaves "big/cache", a relative path that can be joined
        // to home again.
        return folder.substr(base.size() + 1);
    };
    UserFolders folders;
    folders.cache = inside(platform::BaseFolder::cache, ".cache");
    // The cache call may have set the flag. Clearing it makes dataOutside speak of the data folder
    // alone; a cache folder outside home leaves no trace but the default path.
    outside = false;
    folders.data = inside(platform::BaseFolder::data, ".local/share");
    folders.dataOutside = outside;
    return folders;
}

// Gives nullopt when the data folder lies outside home, because the fallback path would then name
// a different Trash from the one in that data folder. A returned path is not checked for
// existence. The configuration is read again on each call.
std::optional<std::string> UserFolders::trashOf(const std::string& home) {
    const UserFolders folders = forHome(home);
    if (folders.dataOutside)
        return std::nullopt;
    return joinPath(home, folders.place(".local/share/Trash"));
}

// Moves a table path along with the folder it belongs to. With cache set to "big/cache",
// ".cache/pip" becomes "big/cache/pip", while "Library/Caches/pip" and a name such as ".cached"
// come back unchanged.
std::string UserFolders::place(const std::string& relative) const {
    auto swap = [&relative](const std::string& from,
                            const std::string& to) -> std::optional<std::string> {
        // The exact match serves the dot-cache row, whose path is the cache folder itself.
        if (relative == from)
            return to;
        if (relative.starts_with(from + "/"))
            return to + relative.substr(from.size());
        return std::nullopt;
    };
    // The first rule that matches ends the call, so the rules are not applied one after the other.
    // A cache configured below .local/share keeps its path and is not moved a second time by the
    // data rule.
    if (auto placed = swap(".cache", cache))
        return *placed;
    if (auto placed = swap(".local/share", data))
        return *placed;
    return relative;
}

// Looks up the user's base folders for this home once and passes them on. The other overload takes
// them as given and never reads that configuration.
CatalogExpansion Catalog::expand(const std::string& home) {
    return expand(home, UserFolders::forHome(home));
}

// Trouble with one folder does not stop the rest: it becomes a final finding and a warning, and
// the loop goes on. Findings in toMeasure carry zeros as placeholders until they are measured, so
// they must not be shown as results yet.
CatalogExpansion Catalog::expand(const std::string& home, const UserFolders& folders) {
    CatalogExpansion result;
    for (const CatalogEntry& entry : entries()) {
        for (const std::string& relative : entry.paths) {
            // Only the path on disk is moved by place(). The label lookup below uses the table's
            // own path, which is the key of the map, so a relocated cache folder still finds its
            // label.
            const std::string folder = joinPath(home, folders.place(relative));
            if (!platform::exists(folder))
                continue; // missing folders are normal
            auto label = entry.labels.find(relative);
            const bool labelled = label != entry.labels.end();

            // The folder is not listed in this branch, so one that cannot be read still goes to
            // toMeasure. It gets no date either, unlike the children below.
            if (entry.expansion.kind == Expansion::Kind::whole) {
                result.toMeasure.emplace_back(entry.id, FindingKind::knownLocation,
                                              labelled ? label->second : entry.title, folder, 0, 0,
                                              std::nullopt, entry.risk, entry.action);
                continue;
            }

            const platform::Listing listing = platform::readDirectory(folder);
            if (listing.error) {
                const std::string description = platform::describe(listing.error);
                // Goes to final so that it is not measured, and its zeros are explained by the
                // note and the metadata mark. The row's own action is replaced by a report-only
                // one: a folder whose contents could not be shown should not be offered for
                // removal.
                result.final.emplace_back(
                    entry.id, FindingKind::knownLocation, labelled ? label->second : entry.title,
                    folder, 0, 0, std::nullopt, entry.risk,
                    CleanupAction::reportOnly("the folder could not be read"),
                    std::vector<std::string>{"Could not be read (" + description +
                                             "); its size is unknown, not zero. Grant Full Disk "
                                             "Access and scan again."},
                    std::map<std::string, std::string>{{MetadataKey::unreadable, "true"}});
                result.warnings.push_back(folder + " could not be read (" + description + ")");
                continue;
            }
            for (const std::string& name : listing.names) {
                // Leaves out the names that the row's covered set gives to other rows.
                if (!entry.expansion.lists(name))
                    continue;
                const std::string child = joinPath(folder, name);
                std::string title = name;
                // The special case hangs on the id in the table, so changing that id would quietly
                // bring back the bare folder names. A backup without a readable label keeps its
                // folder name as well.
                if (entry.id == "ios-backups")
                    title = Probes::backupLabel(child).value_or(name);
                // Comes after the backup case so that the prefix goes in front of whatever title
                // was settled: a toolchain folder "stable" below .rustup/toolchains is shown as
                // "rustup stable".
                if (labelled)
                    title = label->second + " " + title;
                // The date is the modification time of the child itself, not the newest one found
                // inside it. Risk and action come from the row, so each child is handled like its
                // siblings.
                result.toMeasure.emplace_back(entry.id, FindingKind::knownLocation, title, child, 0,
                                              0, platform::modificationTime(child), entry.risk,
                                              entry.action);
            }
        }
    }
    return result;
}

} // namespace sorvane
