/*
 * Builds the table that tells which folders in a project can be made again, and finds the project
 * a matched folder belongs to. The constructor fills in a missing kind and refuses a negative
 * depth; makeDefaults lists the rules from the most preferred to the least, and defaults() hands
 * out the one shared copy. Nothing here reads the disk: the rules are plain data for a matcher,
 * which has to try them in order because several share a directory name.
 */
#include "scan/ArtifactRule.h"

#include "platform/Paths.h"

#include <stdexcept>
#include <utility>

namespace sorvane {

// The fallback for kind reads the member directoryName, not the parameter, which has been moved
// from by then. That works because members are initialised in the order the struct declares them,
// and directoryName is declared before kind; moving kind above it would read a string not yet
// constructed.
ArtifactRule::ArtifactRule(std::string directoryName_, std::vector<std::string> markers,
                           std::optional<std::string> inner, std::optional<std::string> kind_,
                           std::string hint, bool mayBeCommitted_, int projectDepth_)
    : directoryName(std::move(directoryName_))
    , siblingMarkers(std::move(markers))
    , innerMarker(std::move(inner))
    , kind(kind_ ? std::move(*kind_) : directoryName)
    , regenerateHint(std::move(hint))
    , mayBeCommitted(mayBeCommitted_)
    , projectDepth(projectDepth_) {
    if (projectDepth < 0)
        throw std::invalid_argument("ArtifactRule: negative project depth");
}

std::string ArtifactRule::projectPath(std::string_view path) const {
    // Checked again here because projectDepth is a public field and can be changed after the
    // constructor has accepted it.
    if (projectDepth < 0)
        throw std::logic_error("ArtifactRule: negative project depth");
    std::string result(path);
    // With depth 2, "app/vendor/bundle" becomes "app/vendor" and then "app". Depth 0 gives the
    // path back unchanged. The disk isn't consulted, so the path need not exist.
    for (int level = 0; level < projectDepth; ++level)
        result = parentPath(result);
    return result;
}

namespace {

// The marker lists and hints used by more than one rule are named first, so that rules for the
// same tool can't drift apart. The table follows, and the virtualenv rules, which differ only in
// their name, are added at the end.
std::vector<ArtifactRule> makeDefaults() {
    using Markers = std::vector<std::string>;
    const std::nullopt_t none = std::nullopt;
    const Markers noMarkers;
    const Markers packageJSON{"package.json"};
    // One of these is enough, so a Gradle project is known by its build script or its settings
    // script, in Groovy or Kotlin form.
    const Markers gradle{"build.gradle", "build.gradle.kts", "settings.gradle",
                         "settings.gradle.kts"};
    // "bin" and "obj" are common names, so they count only beside a project file, whatever that
    // file is called: "*.csproj" matches "App.csproj".
    const Markers dotnet{"*.csproj", "*.fsproj", "*.vbproj"};
    // The ".nox" rule spells out these same names because it adds "noxfile.py"; a name added here
    // has to be added there too if it should hold for both.
    const Markers python{"pyproject.toml",   "setup.py", "setup.cfg",
                         "requirements.txt", "tox.ini",  "Pipfile"};
    const Markers scala{"build.sbt", "build.sc"};
    const Markers zig{"build.zig"};
    // The CMake rule for "build" comes after those for JavaScript, Xcode, Gradle and Flutter, so
    // it applies only when none of their markers is beside the folder.
    const Markers cmake{"CMakeLists.txt"};
    // A path relative to the parent of the matched folder: "game/Library" needs
    // "game/ProjectSettings/ProjectVersion.txt". The project is still "game", one level up, so the
    // depth stays 1.
    const Markers unity{"ProjectSettings/ProjectVersion.txt"};
    const Markers unreal{"*.uproject"};
    const std::string jsBuild = "Rebuilt by the project's build script.";
    const std::string gradleBuild = "Rebuilt by the next Gradle build.";
    const std::string zigBuild = "Rebuilt by `zig build`.";

    // Moving a row can change the result where names repeat. A "build" beside both "package.json"
    // and "CMakeLists.txt" is JS build output, which asks for review, while the CMake rule would
    // call it safe. Rows with depth 2 have markers that start with "../", since markers are looked
    // up from the parent folder: for "app/vendor/bundle" the parent is "app/vendor", so
    // "../Gemfile" is "app/Gemfile", and the project is "app" as well. Symfony's "cache" stands
    // before the Rails one and wins when both match.
    std::vector<ArtifactRule> rules{
        ArtifactRule("node_modules", noMarkers, none, "node_modules",
                     "Reinstall with your package manager (npm/pnpm/yarn/bun install)."),
        ArtifactRule(".next", packageJSON, none, "Next.js cache",
                     "Rebuilt on the next `next dev` or `next build`."),
        ArtifactRule(".turbo", {"package.json", "turbo.json"}, none, "Turborepo cache",
                     "Rebuilt on the next turbo run."),
        ArtifactRule(".nuxt", packageJSON, none, "Nuxt cache", "Rebuilt on the next Nuxt run."),
        ArtifactRule(".output", packageJSON, none, "Nuxt/Nitro output",
                     "Rebuilt by the next build."),
        ArtifactRule(".svelte-kit", packageJSON, none, "SvelteKit cache",
                     "Rebuilt on the next SvelteKit run."),
        ArtifactRule(".astro", packageJSON, none, "Astro cache", "Rebuilt on the next Astro run."),
        ArtifactRule(".docusaurus", packageJSON, none, "Docusaurus cache",
                     "Rebuilt on the next Docusaurus run."),
        ArtifactRule(".angular", {"angular.json"}, none, "Angular cache",
                     "Rebuilt on the next `ng build` or `ng serve`."),
        ArtifactRule(".nx", {"nx.json"}, none, "Nx cache", "Rebuilt on the next Nx run."),
        ArtifactRule(".vite", packageJSON, none, "Vite cache", "Rebuilt on the next Vite run."),
        ArtifactRule(".expo", {"package.json", "app.json"}, none, "Expo cache",
                     "Rebuilt on the next Expo run."),
        ArtifactRule(".parcel-cache", packageJSON, none, "Parcel cache",
                     "Rebuilt on the next Parcel build."),
        ArtifactRule(".serverless", {"serverless.yml", "serverless.yaml", "serverless.ts"}, none,
                     "Serverless package", "Rebuilt by `serverless package` or deploy."),
        ArtifactRule("cdk.out", {"cdk.json"}, none, "AWS CDK output", "Rebuilt by `cdk synth`."),
        ArtifactRule(".aws-sam", {"template.yaml", "template.yml", "samconfig.toml"}, none,
                     "AWS SAM build", "Rebuilt by `sam build`."),
        ArtifactRule("storybook-static", packageJSON, none, "Storybook build",
                     "Rebuilt by `build-storybook`.", true),
        ArtifactRule("coverage", packageJSON, none, "Test coverage",
                     "Rebuilt the next time tests run with coverage.", true),
        ArtifactRule("dist", packageJSON, none, "JS build output", jsBuild, true),
        ArtifactRule("build", packageJSON, none, "JS build output", jsBuild, true),
        ArtifactRule("out", packageJSON, none, "JS build output", jsBuild, true),
        ArtifactRule("Pods", {"Podfile"}, none, "CocoaPods", "Reinstall with `pod install`."),
        ArtifactRule(".build", {"Package.swift"}, none, "SwiftPM build",
                     "Rebuilt by `swift build`."),
        ArtifactRule("Carthage", {"Cartfile"}, "Build", "Carthage",
                     "Rebuilt by `carthage bootstrap`."),
        ArtifactRule("build", {"*.xcodeproj", "*.xcworkspace"}, none, "Xcode build",
                     "Rebuilt by the next Xcode build."),
        ArtifactRule("target", {"Cargo.toml"}, none, "Rust target", "Rebuilt by `cargo build`."),
        ArtifactRule("target", {"pom.xml"}, none, "Maven target", "Rebuilt by `mvn package`."),
        ArtifactRule("target", {"build.sbt"}, none, "sbt target", "Rebuilt by `sbt compile`."),
        ArtifactRule("target", {"project.clj", "deps.edn"}, none, "Clojure target",
                     "Rebuilt by the next build."),
        ArtifactRule(".bloop", scala, none, "Bloop cache", "Rebuilt by your Scala build server."),
        ArtifactRule(".metals", scala, none, "Metals cache",
                     "Rebuilt by the Metals language server."),
        ArtifactRule(".gradle", gradle, none, "Gradle cache", gradleBuild),
        ArtifactRule(".kotlin", gradle, none, "Kotlin cache", gradleBuild),
        ArtifactRule("build", gradle, none, "Gradle build", gradleBuild),
        ArtifactRule(".cxx", gradle, none, "Android NDK build", gradleBuild),
        ArtifactRule("out", {"*.iml"}, none, "IntelliJ output",
                     "Rebuilt by the next IntelliJ build."),
        ArtifactRule("bin", dotnet, none, ".NET bin", "Rebuilt by `dotnet build`."),
        ArtifactRule("obj", dotnet, none, ".NET obj",
                     "Rebuilt by `dotnet restore` and `dotnet build`."),
        ArtifactRule(".tox", python, none, "tox environments", "Recreated by the next `tox` run."),
        ArtifactRule(".nox",
                     {"pyproject.toml", "setup.py", "setup.cfg", "requirements.txt", "tox.ini",
                      "Pipfile", "noxfile.py"},
                     none, "nox environments", "Recreated by the next `nox` run."),
        ArtifactRule(".pytest_cache", noMarkers, none, "pytest cache",
                     "Rebuilt by the next pytest run."),
        ArtifactRule(".mypy_cache", noMarkers, none, "mypy cache", "Rebuilt by the next mypy run."),
        ArtifactRule(".ruff_cache", noMarkers, none, "Ruff cache", "Rebuilt by the next Ruff run."),
        ArtifactRule("__pypackages__", python, none, "PDM packages",
                     "Reinstall with `pdm install`."),
        ArtifactRule("vendor", {"composer.json"}, none, "Composer vendor",
                     "Reinstall with `composer install`.", true),
        ArtifactRule("bundle", {"../Gemfile"}, none, "Bundler vendor",
                     "Reinstall with `bundle install`.", false, 2),
        ArtifactRule("vendor", {"go.mod"}, none, "Go vendor", "Recreate with `go mod vendor`.",
                     true),
        ArtifactRule("cache", {"../symfony.lock", "../bin/console"}, none, "Symfony cache",
                     "Rebuilt on the next request or `cache:warmup`.", false, 2),
        ArtifactRule("cache", {"../Gemfile"}, none, "Rails tmp cache",
                     "Rebuilt by Rails on demand.", true, 2),
        ArtifactRule("_build", {"mix.exs"}, none, "Elixir build", "Rebuilt by `mix compile`."),
        ArtifactRule("deps", {"mix.exs"}, none, "Elixir deps", "Reinstall with `mix deps.get`."),
        ArtifactRule("_build", {"dune-project"}, none, "OCaml build", "Rebuilt by `dune build`."),
        ArtifactRule(".dart_tool", {"pubspec.yaml"}, none, "Dart tool cache",
                     "Rebuilt by `dart pub get` or `flutter pub get`."),
        ArtifactRule("build", {"pubspec.yaml"}, none, "Flutter build",
                     "Rebuilt by `flutter build`."),
        ArtifactRule(".stack-work", {"stack.yaml"}, none, "Stack build",
                     "Rebuilt by `stack build`."),
        ArtifactRule("dist-newstyle", {"cabal.project", "*.cabal"}, none, "Cabal build",
                     "Rebuilt by `cabal build`."),
        ArtifactRule("elm-stuff", {"elm.json"}, none, "Elm cache", "Rebuilt by `elm make`."),
        ArtifactRule(".zig-cache", zig, none, "Zig cache", zigBuild),
        ArtifactRule("zig-cache", zig, none, "Zig cache", zigBuild),
        ArtifactRule("zig-out", zig, none, "Zig output", zigBuild),
        ArtifactRule("build", cmake, none, "CMake build", "Rebuilt by CMake."),
        ArtifactRule("cmake-build-debug", cmake, none, "CLion build", "Rebuilt by CLion."),
        ArtifactRule("cmake-build-release", cmake, none, "CLion build", "Rebuilt by CLion."),
        ArtifactRule(".terraform", {"*.tf"}, none, "Terraform providers",
                     "Downloaded again by `terraform init`."),
        ArtifactRule(".terragrunt-cache", {"terragrunt.hcl"}, none, "Terragrunt cache",
                     "Downloaded again by Terragrunt."),
        ArtifactRule("Library", unity, none, "Unity Library",
                     "Reimported by Unity when the project opens (slow)."),
        ArtifactRule("Temp", unity, none, "Unity Temp", "Recreated by Unity."),
        ArtifactRule(".godot", {"project.godot"}, none, "Godot cache",
                     "Reimported by Godot when the project opens."),
        ArtifactRule("Intermediate", unreal, none, "Unreal Intermediate", "Rebuilt by Unreal."),
        ArtifactRule("DerivedDataCache", unreal, none, "Unreal DDC", "Rebuilt by Unreal (slow)."),
        ArtifactRule("Binaries", unreal, none, "Unreal Binaries", "Rebuilt by Unreal."),
    };
    // These names say too little by themselves, and no sibling file is asked for, so the proof is
    // "pyvenv.cfg" inside the folder; without that inner marker any folder called "env" would
    // match. None of the names occurs in the table above, so coming last costs them nothing.
    for (const char* name :
         {".venv", "venv", "env", ".env", "virtualenv", ".virtualenv", "venv3", ".venv3"})
        rules.emplace_back(name, noMarkers, "pyvenv.cfg", "Python venv",
                           "Recreate the virtualenv and reinstall dependencies.");
    return rules;
}

} // namespace

const std::vector<ArtifactRule>& ArtifactRule::defaults() {
    // The language makes this initialisation happen once even when several threads call first at
    // the same time; the others wait for it. The vector is const and lives until the program ends,
    // so callers may keep the reference or pointers to its rules. If building it throws, the next
    // call tries again.
    static const std::vector<ArtifactRule> rules = makeDefaults();
    return rules;
}

} // namespace sorvane
