/*
 * Links section kinds, their titles and the category identifiers filed under them. The title
 * switch is the one source of the texts: the reverse lookup runs it over allCases, so a kind must
 * appear in both to be found by its title. Category lookup uses a constant table of its own and
 * falls back to the system section.
 */
#include "model/SidebarSection.h"

#include <algorithm>

namespace sorvane {

std::string_view title(SidebarSection::Kind kind) {
    using Kind = SidebarSection::Kind;
    switch (kind) {
    case Kind::projects:
        return "Projects";
    case Kind::javaScript:
        return "JavaScript";
    case Kind::apple:
        return "Apple";
    case Kind::androidJVM:
        return "Android & JVM";
    case Kind::languages:
        return "Other languages";
    case Kind::tools:
        return "Docker & tools";
    case Kind::system:
        return "System & apps";
    }
    return "";
}

std::optional<SidebarSection::Kind> sidebarKindFromTitle(std::string_view text) {
    // The match is exact and case-sensitive: "Apple" gives a kind, "apple" gives nullopt.
    for (SidebarSection::Kind kind : SidebarSection::allCases)
        if (title(kind) == text)
            return kind;
    return std::nullopt;
}

SidebarSection::Kind sidebarKind(std::string_view categoryID) {
    using Kind = SidebarSection::Kind;
    // Rows with fewer than eight identifiers are padded with empty views. The javaScript row fills
    // all eight, so a ninth there needs a larger array.
    struct Entry {
        Kind kind;
        std::array<std::string_view, 8> ids;
    };
    static constexpr std::array<Entry, 6> table{{
        {Kind::projects, {"project-artifacts", "worktrees"}},
        {Kind::javaScript,
         {"npm-cache", "pnpm-store", "pnpm-cache", "yarn-cache", "bun-cache", "playwright-browsers",
          "cypress-binaries", "nvm-node"}},
        {Kind::apple,
         {"xcode-derived-data", "xcode-device-support", "xcode-archives", "xcode-caches",
          "simulators", "cocoapods-cache"}},
        {Kind::androidJVM, {"gradle-cache", "android-avd", "android-sdk"}},
        {Kind::languages, {"language-caches", "go-modules", "python-venvs", "toolchains"}},
        {Kind::tools, {"docker", "homebrew-cache", "dot-cache"}},
    }};
    // Without this check an empty identifier would equal the padding in the first row and come
    // back as projects.
    if (categoryID.empty())
        return Kind::system;
    for (const Entry& entry : table)
        if (std::find(entry.ids.begin(), entry.ids.end(), categoryID) != entry.ids.end())
            return entry.kind;
    return Kind::system;
}

} // namespace sorvane
