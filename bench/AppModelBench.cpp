// The app model's derived lists on a synthetic report of 20,000 findings in the catalog's 31
// categories: building everything the screens show from a cold cache, toggling one finding
// with 5,000 selected, and changing the sort order or the age threshold.

#include "CleanerModel.h"

#include "model/CleanupAction.h"
#include "scan/Catalog.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace sorvane;
using namespace std::chrono_literals;

namespace {

constexpr int findingCount = 20'000;

// Mixed sizes, dates (a fifth undated), risks and actions; every 40th finding nested in the
// one before; one in ten sharing storage with its neighbours in groups of two or three.
ScanReport syntheticReport() {
    ScanReport report;
    report.categories = Catalog::allCategories();
    // The fixed seed yields the same sequence of draws in every run. Adding, removing or
    // reordering a draw in the loop changes every finding after it, and with them the timings
    // being compared.
    std::mt19937_64 random(12345);
    const Date now = std::chrono::system_clock::now();
    std::uint32_t sharedGroup = 0;
    for (int i = 0; i < findingCount; ++i) {
        const CategoryInfo& category = report.categories[random() % report.categories.size()];
        // Finding 41 gets the path of finding 40 plus "/inner". Its category is drawn separately,
        // so it may differ from the one named in its path.
        const std::string path = i % 40 == 1 && !report.findings.empty()
                                     ? report.findings.back().path + "/inner"
                                     : "/home/me/" + category.id + "/item-" + std::to_string(i);
        // Sizes run from 10,485,760 bytes (10 MiB) to just under 8 GB above that.
        const std::int64_t bytes = 10'485'760 + static_cast<std::int64_t>(random() % 8'000'000'000);
        std::optional<Date> lastActivity;
        // Ages are whole days from 0 to 799, so thresholds of 90 and 180 days each leave findings
        // on both sides.
        if (random() % 5 != 0)
            lastActivity = now - std::chrono::hours(24 * static_cast<int>(random() % 800));
        const Risk risk = allRisks[random() % 3];
        // About one in twenty can only be reported; the others split evenly between deleting and
        // moving to the trash.
        CleanupAction action = random() % 20 == 0 ? CleanupAction::reportOnly("committed to git")
                               : random() % 2     ? CleanupAction::delete_()
                                                  : CleanupAction::moveToTrash();
        Finding f(category.id, FindingKind::knownLocation, "item " + std::to_string(i), path, bytes,
                  bytes / 2, lastActivity, risk, std::move(action), {"Rebuilt on the next build."},
                  {{"kind", "cache"}});
        // Each run of ten opens a new group and its first three findings join it: 0, 1 and 2 carry
        // group 1, then 10, 11 and 12 carry group 2.
        if (i % 10 == 0)
            ++sharedGroup;
        if (i % 10 < 3)
            f.sharedFiles = SharedFiles({{sharedGroup, 1, 3, bytes / 2}});
        report.findings.push_back(std::move(f));
    }
    return report;
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvane-bench-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so it needs the string's
        // own buffer, and pattern holds the real path afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A model in a scratch folder whose scans return the synthetic report with a new time.
class Bench {
public:
    Bench()
        : report_(syntheticReport()) {
        CleanerModelOptions options;
        options.home = (dir_ / "home").string();
        options.scanFile = dir_ / "last-scan.json";
        options.settingsFile = QString::fromStdString((dir_ / "Sorvane.conf").string());
        options.fullDiskAccessProbe = [](const std::string&) { return true; };
        options.scanFunction = [this](const ScanOptions&, ToolRunning&, const Scanner::Progress&,
                                      std::stop_token) {
            // Works on a copy, so report_ stays intact for the next scan.
            ScanReport fresh = report_;
            fresh.scannedAt = std::chrono::system_clock::now();
            return fresh;
        };
        model_ = std::make_unique<CleanerModel>(options);
        // These values, 90 days and sorting by size, are the baseline that the benchmarks below
        // return to when they finish, because they all share this model.
        model_->preferences()->setUnusedDays(90);
        model_->preferences()->setSortOrder(FindingSort::size);
        rescan();
    }

    CleanerModel& model() { return *model_; }

    void rescan() {
        model_->scanSession()->scan();
        // The scan's result arrives through the event loop, so events must be processed here for
        // the loop to end. WaitForMoreEvents sleeps between events instead of spinning.
        while (model_->scanSession()->isScanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // What the sidebar, the overview and every category screen read.
    void readEverything() {
        CleanerModel& m = *model_;
        // DoNotOptimize keeps the compiler from dropping work whose result nobody uses.
        benchmark::DoNotOptimize(m.sidebarSections());
        benchmark::DoNotOptimize(m.sharedCacheSummary());
        for (const CategoryGroup& group : m.groups()) {
            benchmark::DoNotOptimize(m.visibleFindings(group.findings));
            benchmark::DoNotOptimize(m.matchingBytes(group.findings));
            benchmark::DoNotOptimize(m.totalBytes(group.findings));
        }
        benchmark::DoNotOptimize(m.visibleFindings(m.allFindings()));
        benchmark::DoNotOptimize(m.matchingBytes(m.allFindings()));
        benchmark::DoNotOptimize(m.totalBytes(m.allFindings()));
    }

    // Only the difference between two snapshots says anything about one stretch of work.
    static int listRebuilds(const CleanerModel::CacheStatistics& s) {
        return s.visibleBuilds + s.byteTotals + s.groupBuilds;
    }

private:
    // The order matters: members are destroyed in reverse, so the model goes first, while the
    // report its scan function reads and the folder holding its files still exist.
    ScratchFolder dir_;
    ScanReport report_;
    std::unique_ptr<CleanerModel> model_;
};

// Built on first use, inside a benchmark, when main has already created the application whose
// event loop rescan needs.
Bench& bench() {
    static Bench instance;
    return instance;
}

void ColdBuild(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.rescan(); // a new report: nothing derived from it is cached
        state.ResumeTiming();
        b.readEverything();
    }
    state.counters["groups"] = double(b.model().groups().size());
}
// The count is fixed because the library would otherwise choose it from measured time, which
// leaves out the paused scans.
BENCHMARK(ColdBuild)->Unit(benchmark::kMillisecond)->Iterations(20);

void ToggleWith5000Selected(benchmark::State& state) {
    Bench& b = bench();
    CleanerModel& m = b.model();
    b.rescan();
    // Fills the caches first, so that the counters below show only what toggling rebuilds.
    b.readEverything();
    // The screens that are open: the overview and one category, with their rows shown.
    const std::string shown = m.groups().front().id();
    m.listsFor("")->matching()->rowCount();
    m.listsFor(QString::fromStdString(shown))->matching()->rowCount();
    FindingList five;
    // Takes the first 5,000 actionable findings in list order. Roughly 19,000 of the 20,000
    // qualify, so the limit is reached.
    for (const Finding* f : m.allFindings())
        if (f->action.isActionable() && five.size() < 5000)
            five.push_back(f);
    m.selection()->select(five);
    // Reads the total once before the first snapshot, so that summing the new selection is not
    // counted against the toggles.
    benchmark::DoNotOptimize(m.selection()->bytes());
    // Refers into the current report, so no rescan may come between this line and the end of the
    // loop.
    const Finding& target = *m.categoryFindings(shown).back();

    const auto before = m.cacheStatistics();
    for (auto _ : state) {
        m.selection()->toggle(target);
        benchmark::DoNotOptimize(m.selection()->bytes());
    }
    const auto after = m.cacheStatistics();
    // Toggling alternates the target's state, so after an odd number of iterations this can be one
    // away from the number selected above.
    state.counters["selected"] = double(m.selection()->count());
    // A total over the whole loop, not a figure per toggle.
    state.counters["listRebuilds"] =
        double(Bench::listRebuilds(after) - Bench::listRebuilds(before));
    state.counters["selectedBytesBuilds"] =
        double(after.selectedBytesBuilds - before.selectedBytesBuilds);
    // Clears the selection for the benchmarks that follow on the same model.
    m.selection()->deselect(m.allFindings());
}
BENCHMARK(ToggleWith5000Selected)->Unit(benchmark::kMicrosecond);

void SortOrderChange(benchmark::State& state) {
    Bench& b = bench();
    CleanerModel& m = b.model();
    b.readEverything();
    bool oldest = false;
    for (auto _ : state) {
        // Starts with oldest, which differs from the baseline, and alternates, so every iteration
        // makes a real change.
        oldest = !oldest;
        m.preferences()->setSortOrder(oldest ? FindingSort::oldest : FindingSort::size);
        b.readEverything();
    }
    // An odd number of iterations ends on oldest, so the baseline is put back, outside the timed
    // loop.
    m.preferences()->setSortOrder(FindingSort::size);
}
BENCHMARK(SortOrderChange)->Unit(benchmark::kMillisecond);

void ThresholdChange(benchmark::State& state) {
    Bench& b = bench();
    CleanerModel& m = b.model();
    // Without this read the first iteration could also pay for lists that were never built.
    b.readEverything();
    bool strict = false;
    for (auto _ : state) {
        strict = !strict;
        // Goes 180, 90, 180 and so on; starting with 90 would make the first iteration change
        // nothing.
        m.preferences()->setUnusedDays(strict ? 180 : 90);
        b.readEverything();
    }
    m.preferences()->setUnusedDays(90);
}
BENCHMARK(ThresholdChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the model's scans report back through its event loop
    // Initialize removes the flags it knows from argv, so anything left over is an unknown
    // argument and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
