// Makes the history of cleans that moved real folders to the real Trash, for
// bench/restore-history: in the home folder of $HOME (with its Trash and history where
// $XDG_DATA_HOME puts them, as `sorvane` finds them), LINES folders of one small file each
// under work/, each moved to the Trash as a clean moves it and written to the history as a
// clean writes its line, in cleans of PER items (100 by default).
//
//   sorvane-trash-history LINES [PER]
//
// Every line is kept: a clean's appends trim the history past 2.56 MB, and this many lines
// of Trash moves are longer than that; what `sorvane history` reads is up to twice it.

#include "clean/CleanHistory.h"
#include "model/ScanStore.h"
#include "platform/Files.h"
#include "platform/Trash.h"
#include "scan/Catalog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

using namespace sorvane;

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sorvane-trash-history LINES [PER]\n");
        return 2;
    }
    const long lines = std::atol(argv[1]);
    const long per = argc == 3 ? std::atol(argv[2]) : 100;
    const std::string home = platform::homeFolder();
    const std::optional<std::string> trash = UserFolders::trashOf(home);
    if (lines <= 0 || per <= 0 || !trash) {
        std::fprintf(stderr, "sorvane-trash-history: LINES and PER must be positive, and the "
                             "Trash in the home folder\n");
        return 2;
    }
    const std::filesystem::path history = CleanHistory::fileBeside(ScanStore::defaultURL());
    try {
        std::string clean;
        for (long i = 0; i < lines; ++i) {
            if (i % per == 0)
                clean = CleanHistory::newClean(std::chrono::system_clock::now());
            const std::string relative =
                "work/p" + std::to_string(i / per) + "/build-" + std::to_string(i);
            const std::filesystem::path folder = std::filesystem::path(home) / relative;
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "out.o") << "object " << i << "\n";
            CleanupOutcome outcome;
            outcome.finding = Finding("build-output", FindingKind::projectArtifact,
                                      "build-" + std::to_string(i), folder.string(), 8192, 8192,
                                      std::nullopt, Risk::careful, CleanupAction::moveToTrash());
            const platform::TrashMove move = platform::moveToTrash({home, relative}, *trash);
            outcome.succeeded = true;
            outcome.message = "moved to Trash (empty the Trash to free the space)";
            outcome.trashedBytes = 8192;
            outcome.trashEntry = move.entry;
            outcome.trashIdentity = move.identity;
            CleanHistory::append(
                history,
                CleanHistory::entryFor(outcome, clean, "cli", std::chrono::system_clock::now()),
                std::numeric_limits<std::size_t>::max());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane-trash-history: %s\n", error.what());
        return 1;
    }
    return 0;
}
