// Measures paths the way `sorvane size` does, with private sizes read or not, for the
// copy-on-write run of bench/compare-size. Prints one line per path: allocated bytes,
// exclusive bytes, file count and the path.
//
//   sorvane-disk-usage [--no-private-size] PATH...

#include "scan/DiskUsage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace sorvane;

int main(int argc, char** argv) {
    bool privateSizes = true;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-private-size") == 0)
            privateSizes = false;
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: sorvane-disk-usage [--no-private-size] PATH...\n");
        return 2;
    }
    const auto results =
        DiskUsage::measureAll(paths, [privateSizes](const std::string&) { return privateSizes; });
    for (const auto& [path, result] : results)
        std::printf("%lld %lld %lld %s\n", static_cast<long long>(result.allocatedBytes),
                    static_cast<long long>(result.exclusiveBytes),
                    static_cast<long long>(result.fileCount), path.c_str());
    return 0;
}
