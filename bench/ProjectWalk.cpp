// Runs the project walk over the given roots, optionally dating every hit the way a scan
// does, for bench/compare-walk. Prints one summary line.
//
//   sorvane-project-walk [--date] [--home DIR] ROOT...
//   sorvane-project-walk --print-names     the folder names the walk does not enter

#include "platform/Files.h"
#include "scan/ActivityResolver.h"
#include "scan/GitActivityReader.h"
#include "scan/ProjectScanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace sorvane;

// Walks the given roots once with the default rules and prints how many hits and projects it
// found. With --date it goes over the hits again, looks up the git activity of each and lets the
// resolver turn that into a last-activity date, then adds how many distinct repositories and dated
// hits there were. The last --home given replaces the home folder, which only the dating uses. No
// roots means a usage message and status 2.
int main(int argc, char** argv) {
    const ProjectScanner scanner(ArtifactRule::defaults(),
                                 ProjectScanner::scanSkippedDirectoryNames());
    bool date = false;
    std::string home = platform::homeFolder();
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        // Merges the scanner's own skipped names with the folder names of its rules; the set sorts
        // them and drops doubles. It returns at once, so arguments after it are not read.
        if (std::strcmp(argv[i], "--print-names") == 0) {
            std::set<std::string> names = scanner.skippedDirectoryNames;
            for (const ArtifactRule& rule : scanner.rules)
                names.insert(rule.directoryName);
            for (const std::string& name : names)
                std::printf("%s\n", name.c_str());
            return 0;
        }
        // A --home that is the last word has no value and falls through to become a root.
        if (std::strcmp(argv[i], "--date") == 0)
            date = true;
        else if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            home = argv[++i];
        else
            roots.emplace_back(argv[i]);
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: sorvane-project-walk [--date] [--home DIR] ROOT...\n");
        return 2;
    }

    std::int64_t projects = 0;
    // Each progress call overwrites the count, so the last one stands.
    const auto hits = scanner.scan(roots, [&](std::int64_t, std::int64_t p) { projects = p; });
    std::printf("hits %zu projects %lld", hits.size(), static_cast<long long>(projects));
    if (date) {
        platform::GitRepositories gitRepositories;
        GitActivityReader reader(gitRepositories, home);
        ActivityResolver resolver;
        std::set<std::string> repositories;
        std::size_t dated = 0;
        for (const ProjectHit& hit : hits) {
            std::optional<RepoActivity> repo;
            std::string folder = hit.path;
            // A hit with a rule is dated by the project folder the rule derives from its path. One
            // without a rule is dated by its own path and must carry a git folder, as it is
            // dereferenced unchecked.
            if (const ArtifactRule* rule = hit.rule()) {
                folder = rule->projectPath(hit.path);
                repo = reader.activity(folder);
            } else {
                repo = reader.activity(hit.path, *hit.gitDir());
            }
            if (repo)
                repositories.insert(repo->root);
            if (resolver.resolve(folder, repo).lastActivity)
                ++dated;
        }
        std::printf(" repositories %zu dated %zu", repositories.size(), dated);
    }
    std::printf("\n");
    return 0;
}
