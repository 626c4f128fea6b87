#pragma once

// Models over reports described in a few lines, for the views' tests, the screenshots and
// the benchmark. A description is a map (from QML, or JSON):
//   categories: [{id, title, tracksActivity}]       // every category of the report
//   findings:   [{category, title, path, bytes, exclusiveBytes, daysAgo (absent: no date),
//                 risk: "safe"|"review"|"careful", reportOnly: reason, inGit, unreadable,
//                 kind: "knownLocation"|"projectArtifact"|"worktree"|"snapshot",
//                 kindLabel, notes: [text],
//                 action: "delete"|"deleteContents"|"moveToTrash"|"command"|"reportOnly"
//                         (default "delete", or "reportOnly" with `reportOnly`),
//                 tool: a command's raw name (default "dockerPrune"),
//                 context: {source: "lastCommit"|"gitActivity"|"manifest"|"folder",
//                           repositoryPath, branch, lastCommitDaysAgo, lastCommitSubject,
//                           gitActivityDaysAgo, manifestDaysAgo, manifestName,
//                           folderDaysAgo, finderMetadataDaysAgo}}]
//   Paths beginning with "~/" (a finding's path, a context's repositoryPath) lie in the
//   model's home folder.
//   volumeTotal, volumeFree, warnings: [text], scannedHoursAgo, excludedCount
//   unusedDays (a number, or null for any age), fullDiskAccess (default true),
//   scan (default true: the model has scanned once before it is handed out)
// Every model works in a temporary folder of its own and is owned by the fixture.

#include "CleanerModel.h"
#include "tools/ToolRunner.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace sorvane {

class ReportFixture : public QObject {
    Q_OBJECT
    // How long a view's test waits for what a background thread does (a scan, a clean, the
    // update check): ample on a loaded 2-core machine under the sanitizers. A wait still
    // ends as soon as its event comes.
    Q_PROPERTY(int workerDeadline READ workerDeadline CONSTANT)

public:
    explicit ReportFixture(QObject* parent = nullptr);

    static int workerDeadline() { return 120'000; }
    ~ReportFixture() override;

    // `home` stands for "~" in the described paths.
    static ScanReport reportFrom(const QVariantMap& description, const QString& home = {});

    // A model whose scans hand back the described report.
    Q_INVOKABLE sorvane::CleanerModel* model(const QVariantMap& description);
    // A model whose scans hand back the described reports in turn, and the last one once
    // they run out; it has scanned once (the first report) when it is returned. The first
    // description's unusedDays is its threshold.
    Q_INVOKABLE sorvane::CleanerModel* modelOfScans(const QVariantList& descriptions);
    // A model whose scans run until finishScan(), reporting what progress() is given.
    // Each finishScan() ends one scan: the running one, or else the next to start.
    Q_INVOKABLE sorvane::CleanerModel* pausedModel(const QVariantMap& description);
    Q_INVOKABLE void progress(int phase, const QString& message, const QVariant& count = {},
                              const QVariant& total = {});
    Q_INVOKABLE void finishScan();
    // A model over real folders: options as given, owned here.
    CleanerModel* adopt(std::unique_ptr<CleanerModel> model);
    CleanerModelOptions options(const QVariantMap& description);

    // A real home to clean, scanned for real, with three items in this order (largest
    // first): Xcode build output (safe, deleted), the npm cache (safe, cleaned by `npm`)
    // and an Android emulator (careful, moved to the Trash). `npm` is a stand-in in a
    // folder the model's tools are looked for first, running `npmScript` (sh); the other
    // files hold distinct bytes. The model has scanned once when it is returned.
    struct CleanHome {
        CleanerModel* model = nullptr;
        QString home;
        QString tools;
        QString derivedData; // the three items' paths
        QString npmCache;
        QString emulator;
    };
    CleanHome cleanHome(const QString& npmScript);

    // Lets queued work run until the model has completed more than `completedBefore`
    // scans (its scan session's completedScans() before the scan to wait for was asked
    // for); false after `milliseconds`. A scan that starts later, as the one after a clean,
    // is waited for too.
    static bool waitForScan(CleanerModel& model, int completedBefore, int milliseconds = 60'000);

private:
    struct Paused {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<ScanProgress> steps;
        int finishes = 0; // finishScan() calls not yet taken by a scan
    };

    QTemporaryDir root_;
    int made_ = 0;
    std::shared_ptr<Paused> paused_ = std::make_shared<Paused>();
    std::vector<std::unique_ptr<ToolRunner>> runners_; // outlive the models that use them
    std::vector<std::unique_ptr<CleanerModel>> models_;
};

} // namespace sorvane
