// A scan run the way the desktop app runs one, for bench/compare-scan: the app model's
// options (the home folder, its default project roots, the 10 MiB minimum) and the app's
// tool runner, which learns the search path from the user's login shell while the scan
// goes on. Saves the report where the app does and prints nothing.
//
//   sorvane-app-scan-run

#include "model/ScanStore.h"
#include "platform/Files.h"
#include "scan/Scanner.h"
#include "tools/ToolRunner.h"

#include <cstdio>
#include <exception>

using namespace sorvane;

int main() {
    const std::string home = platform::homeFolder();
    const ScanOptions options(home, ScanOptions::defaultProjectRoots(home), 10'485'760, true, true);
    const ScanReport report = Scanner(options, ToolRunner::shared()).scan({});
    try {
        ScanStore::save(report, ScanStore::defaultURL());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane-app-scan-run: the report was not saved: %s\n", error.what());
        return 1;
    }
    return 0;
}
