/*
 * Turns descriptions given as maps into scan reports and builds models whose scans hand those
 * reports back, or scan a small real home. The models share one path: options() names a fresh
 * folder, a scan function or a runner is added, and adopt() takes ownership; a first scan is then
 * run to its end, except in pausedModel() or where the description says not to. Scan functions run
 * in the background, so they hold their reports by copy or shared pointer, and the paused scan
 * meets progress() and finishScan() in a shared state under a mutex. Waiting runs the event loop
 * of the calling thread.
 */
#include "ReportFixture.h"

#include "model/CleanupAction.h"
#include "model/ToolCommand.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace sorvane {

namespace {

using namespace std::chrono_literals;

// Missing and unknown text both come out as safe, so a misspelt risk gives no error.
Risk riskFrom(const QString& text) {
    if (text == QLatin1String("careful"))
        return Risk::careful;
    if (text == QLatin1String("review"))
        return Risk::review;
    return Risk::safe;
}

FindingKind kindFrom(const QString& text) {
    if (text == QLatin1String("projectArtifact"))
        return FindingKind::projectArtifact;
    if (text == QLatin1String("worktree"))
        return FindingKind::worktree;
    if (text == QLatin1String("snapshot"))
        return FindingKind::snapshot;
    return FindingKind::knownLocation;
}

// A date `key` days ago (fractions allowed), or nothing when the key is absent or null.
std::optional<Date> daysAgo(const QVariantMap& m, const char* key, Date now) {
    const QVariant days = m.value(QLatin1String(key));
    // A key that is present with 0 is still a date, namely `now`.
    if (!days.isValid() || days.isNull())
        return std::nullopt;
    // Half a day, 0.5, becomes 43,200,000 ms; working in milliseconds keeps the fraction.
    return now - std::chrono::milliseconds(static_cast<std::int64_t>(days.toDouble() * 86'400'000));
}

// Empty text counts as present: only an absent or null key gives nothing.
std::optional<std::string> optionalText(const QVariantMap& m, const char* key) {
    const QVariant value = m.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString().toStdString();
}

// With the home /h, "~/x" becomes "/h/x", because mid(1) keeps the slash, and "~" becomes "/h".
// "~me/x" stays as it is, and so does every path when `home` is empty.
std::string inHome(const QString& path, const QString& home) {
    if (!home.isEmpty() && (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))))
        return (home + path.mid(1)).toStdString();
    return path.toStdString();
}

CleanupAction actionFrom(const QVariantMap& m) {
    // An explicit action wins over the reportOnly key; that key decides only when no action is
    // named.
    const QString name =
        m.value("action", m.contains("reportOnly") ? "reportOnly" : "delete").toString();
    // A name that is not a known case falls back to deletion, the same as no name at all.
    switch (cleanupCaseFromName(name.toStdString()).value_or(CleanupAction::Case::delete_)) {
    case CleanupAction::Case::reportOnly:
        return CleanupAction::reportOnly(m.value("reportOnly").toString().toStdString());
    case CleanupAction::Case::command:
        return CleanupAction::command(toolCommandFromRaw(m.value("tool").toString().toStdString())
                                          .value_or(ToolCommand::dockerPrune),
                                      false);
    case CleanupAction::Case::deleteContents:
        return CleanupAction::deleteContents();
    case CleanupAction::Case::moveToTrash:
        return CleanupAction::moveToTrash();
    case CleanupAction::Case::delete_:
        break;
    }
    return CleanupAction::delete_();
}

// The dates are all counted back from the one `now` of the report, so two signals given the same
// number of days get exactly equal dates.
ActivityContext contextFrom(const QVariantMap& m, const QString& home, Date now) {
    ActivityContext context;
    context.source = activitySourceFromRaw(m.value("source").toString().toStdString())
                         .value_or(ActivityContext::Source::folder);
    if (const auto repository = optionalText(m, "repositoryPath"))
        context.repositoryPath = inHome(QString::fromStdString(*repository), home);
    context.branch = optionalText(m, "branch");
    context.lastCommitDate = daysAgo(m, "lastCommitDaysAgo", now);
    context.lastCommitSubject = optionalText(m, "lastCommitSubject");
    context.gitActivityDate = daysAgo(m, "gitActivityDaysAgo", now);
    context.manifestDate = daysAgo(m, "manifestDaysAgo", now);
    context.manifestName = optionalText(m, "manifestName");
    context.folderDate = daysAgo(m, "folderDaysAgo", now);
    context.finderMetadataDate = daysAgo(m, "finderMetadataDaysAgo", now);
    return context;
}

// Keeps "not said" apart from false, which a plain toBool() would merge.
std::optional<bool> optionalBool(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toBool();
}

} // namespace

ReportFixture::ReportFixture(QObject* parent)
    : QObject(parent) {}

// The models go while the temporary folder and the runners they use still exist. Each is also a
// QObject child of the fixture; deleting it here takes it off the list of children, so the base
// destructor does not delete it again.
ReportFixture::~ReportFixture() {
    models_.clear(); // stops and joins their scans
}

ScanReport ReportFixture::reportFrom(const QVariantMap& description, const QString& home) {
    ScanReport report;
    const Date now = std::chrono::system_clock::now();
    // 1.5 hours becomes 5,400,000 ms before `now`. The findings' ages count from `now` too, not
    // from scannedAt.
    report.scannedAt = now - std::chrono::milliseconds(static_cast<std::int64_t>(
                                 description.value("scannedHoursAgo", 0).toDouble() * 3'600'000));
    // Sizes are read as doubles because numbers such as 994.7e9 arrive in that form; whole bytes
    // are exact up to 2^53.
    report.volumeTotalBytes =
        static_cast<std::int64_t>(description.value("volumeTotal", 500e9).toDouble());
    report.volumeFreeBytes =
        static_cast<std::int64_t>(description.value("volumeFree", 120e9).toDouble());
    for (const QVariant& c : description.value("categories").toList()) {
        const QVariantMap m = c.toMap();
        const std::string id = m.value("id").toString().toStdString();
        report.categories.push_back(CategoryInfo{
            id, m.value("title", QString::fromStdString(id)).toString().toStdString(),
            m.value("explanation", "What this category holds.").toString().toStdString(),
            m.contains("restoreHint")
                ? std::optional(m.value("restoreHint").toString().toStdString())
                : std::nullopt,
            optionalBool(m.value("tracksActivity"))});
    }
    for (const QVariant& f : description.value("findings").toList()) {
        const QVariantMap m = f.toMap();
        const std::string category = m.value("category").toString().toStdString();
        const std::string title = m.value("title").toString().toStdString();
        // Without a path, a finding lies under the fixed /home/me, not in the model's home, and
        // two findings with the same category and title get the same path.
        const std::string path =
            inHome(m.value("path", QString::fromStdString("/home/me/" + category + "/" + title))
                       .toString(),
                   home);
        const auto bytes = static_cast<std::int64_t>(m.value("bytes").toDouble());
        // Without a figure of its own the whole size counts as exclusive: 2.9e9 bytes give 2.9e9
        // exclusive ones.
        const auto exclusive =
            static_cast<std::int64_t>(m.value("exclusiveBytes", double(bytes)).toDouble());
        // A flag is entered only when it is true; a false one leaves its key out instead of
        // storing "false".
        std::map<std::string, std::string> metadata;
        if (m.value("inGit").toBool())
            metadata[MetadataKey::inGit] = "true";
        if (m.value("unreadable").toBool())
            metadata[MetadataKey::unreadable] = "true";
        if (m.contains("kindLabel"))
            metadata[MetadataKey::kind] = m.value("kindLabel").toString().toStdString();
        std::vector<std::string> notes;
        for (const QVariant& note : m.value("notes").toList())
            notes.push_back(note.toString().toStdString());
        // The reference points into the vector and holds only until the next emplace_back, so the
        // context and the uses are filled in within this same round.
        Finding& finding = report.findings.emplace_back(
            category, kindFrom(m.value("kind").toString()), title, path, bytes, exclusive,
            daysAgo(m, "daysAgo", now), riskFrom(m.value("risk").toString()), actionFrom(m),
            std::move(notes), std::move(metadata));
        // Even an empty context map gives the finding a context, with the folder as its source.
        if (m.contains("context"))
            finding.context = contextFrom(m.value("context").toMap(), home, now);
        for (const QVariant& use : m.value("inUse").toList())
            finding.inUse.push_back(
                {static_cast<std::int64_t>(use.toMap().value("pid").toLongLong()),
                 use.toMap().value("program").toString().toStdString()});
    }
    for (const QVariant& w : description.value("warnings").toList())
        report.warnings.push_back(w.toString().toStdString());
    report.excludedCount = description.value("excludedCount", 0).toLongLong();
    return report;
}

CleanerModelOptions ReportFixture::options(const QVariantMap& description) {
    // The counter gives model-1, model-2 and so on, so no two models of a fixture share settings,
    // exclusions or a saved scan. Only the home folder is created here; the other paths are just
    // named.
    const QString place = root_.filePath(QStringLiteral("model-%1").arg(++made_));
    QDir().mkpath(place + QStringLiteral("/home"));
    CleanerModelOptions options;
    options.home = (place + QStringLiteral("/home")).toStdString();
    options.scanFile = (place + QStringLiteral("/data/last-scan.json")).toStdString();
    options.settingsFile = place + QStringLiteral("/Sorvane.conf");
    options.exclusionsFile = (place + QStringLiteral("/config/exclusions")).toStdString();
    const bool access = description.value("fullDiskAccess", true).toBool();
    // The answer is copied into the probe, which outlives the description, and is the same for
    // every path asked about.
    options.fullDiskAccessProbe = [access](const std::string&) { return access; };
    return options;
}

CleanerModel* ReportFixture::adopt(std::unique_ptr<CleanerModel> model) {
    // A model handed to QML without a parent would belong to its garbage collector, which
    // may delete it before the fixture does.
    model->setParent(this);
    // The returned pointer stays good when the vector grows, as only the owning pointers move. It
    // ends with the fixture, so callers must not delete it.
    models_.push_back(std::move(model));
    return models_.back().get();
}

namespace {

// `bytes` of a pattern that differs from file to file, written for real.
void writeFile(const QString& path, qint64 bytes, int seed) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, '\0');
    // 7919 is odd, so files with the seeds 1 to 6 differ at every position: the first byte is 239
    // for seed 1 and 222 for seed 2. The i / 4096 term shifts the pattern from one 4 KiB stretch
    // to the next, which would otherwise repeat.
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed * 7919 + i / 4096) & 0xff);
    // The last write is cut to what is left: 2.5 MiB go out as 1, 1 and 0.5 MiB.
    for (qint64 left = bytes; left > 0; left -= block.size())
        file.write(block.constData(), std::min<qint64>(left, block.size()));
}

} // namespace

ReportFixture::CleanHome ReportFixture::cleanHome(const QString& npmScript) {
    CleanerModelOptions options = this->options({});
    CleanHome made;
    made.home = QString::fromStdString(options.home);
    made.tools = QDir(made.home).filePath(QStringLiteral("../tools"));
    made.derivedData =
        made.home + QStringLiteral("/Library/Developer/Xcode/DerivedData/Storefront");
    made.npmCache = made.home + QStringLiteral("/.npm/_cacache");
    made.emulator = made.home + QStringLiteral("/.android/avd/Pixel_8.avd");
    constexpr qint64 MiB = 1 << 20;
    // The sizes set the order of the items: 24 + 6 = 30 MiB of build output, 18 + 3 = 21 MiB of
    // npm cache and 14 + 2 = 16 MiB of emulator. Changing one may reorder the list.
    writeFile(made.derivedData + QStringLiteral("/Build/Products/App"), 24 * MiB, 1);
    writeFile(made.derivedData + QStringLiteral("/Index.noindex/store"), 6 * MiB, 2);
    writeFile(made.npmCache + QStringLiteral("/content-v2/sha512/ab/blob"), 18 * MiB, 3);
    writeFile(made.npmCache + QStringLiteral("/index-v5/cd/entry"), 3 * MiB, 4);
    writeFile(made.emulator + QStringLiteral("/userdata-qemu.img"), 14 * MiB, 5);
    writeFile(made.emulator + QStringLiteral("/config.ini"), 2 * MiB, 6);

    QDir().mkpath(made.tools);
    const QString npm = made.tools + QStringLiteral("/npm");
    QFile tool(npm);
    if (!tool.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(npm));
    tool.write("#!/bin/sh\n" + npmScript.toUtf8() + "\n");
    // Closing writes out what QFile still buffers; until then the script on disk may be
    // incomplete.
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup);

    const std::string first = made.tools.toStdString();
    runners_.push_back(std::make_unique<ToolRunner>(
        60.0,
        [first] {
            std::vector<std::string> path{first};
            for (const QString& dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
                path.push_back(dir.toStdString());
            return path;
        },
        // A stand-in that holds on after SIGTERM is waited for, not killed, however busy
        // the machine is.
        std::chrono::seconds(60)));
    // The options carry a bare pointer; the runner itself stays in runners_ until the models are
    // gone.
    options.runner = runners_.back().get();
    made.model = adopt(std::make_unique<CleanerModel>(options));
    made.model->scanSession()->scan();
    // A new model has completed no scans, so waiting for more than 0 means waiting for its first.
    if (!waitForScan(*made.model, 0))
        qFatal("the clean home's first scan did not end");
    return made;
}

CleanerModel* ReportFixture::model(const QVariantMap& description) {
    CleanerModelOptions options = this->options(description);
    const ScanReport report = reportFrom(description, QString::fromStdString(options.home));
    // The function keeps its own copy and looks at none of its arguments, so a later scan, such as
    // the one after a clean, returns the same findings with the same scannedAt.
    options.scanFunction = [report](const ScanOptions&, ToolRunning&, const Scanner::Progress&,
                                    std::stop_token) { return report; };
    CleanerModel* model = adopt(std::make_unique<CleanerModel>(options));
    // Three cases: an absent key leaves the preference alone, null means any age, and a number
    // sets the threshold. It is set before the first scan starts.
    if (description.contains("unusedDays")) {
        const QVariant days = description.value("unusedDays");
        model->preferences()->setUnusedDays(days.isNull() ? std::nullopt
                                                          : std::optional(days.toInt()));
    }
    if (description.value("scan", true).toBool()) {
        model->scanSession()->scan();
        if (!waitForScan(*model, 0))
            qFatal("the described model's first scan did not end");
    }
    return model;
}

CleanerModel* ReportFixture::modelOfScans(const QVariantList& descriptions) {
    // The options come from an empty description, so fullDiskAccess in the given ones has no
    // effect, and all the reports share one home.
    CleanerModelOptions options = this->options({});
    auto reports = std::make_shared<std::vector<ScanReport>>();
    for (const QVariant& description : descriptions)
        reports->push_back(reportFrom(description.toMap(), QString::fromStdString(options.home)));
    // Must come before the scan function is used: with no reports, size() - 1 would wrap round to
    // a huge index, and front() below needs an element.
    if (reports->empty())
        qFatal("modelOfScans needs a report to hand back");
    // Shared, so that copies of the scan function still count together.
    auto scans = std::make_shared<std::atomic<std::size_t>>(0);
    options.scanFunction = [reports, scans](const ScanOptions&, ToolRunning&,
                                            const Scanner::Progress&, std::stop_token) {
        // With two reports the counter yields 0, 1, 2 and the index 0, 1, 1: the last report
        // repeats.
        ScanReport report = (*reports)[std::min(scans->fetch_add(1), reports->size() - 1)];
        report.scannedAt = std::chrono::system_clock::now(); // each scan a report of its own
        return report;
    };
    CleanerModel* model = adopt(std::make_unique<CleanerModel>(options));
    if (const QVariantMap first = descriptions.front().toMap(); first.contains("unusedDays")) {
        const QVariant days = first.value("unusedDays");
        model->preferences()->setUnusedDays(days.isNull() ? std::nullopt
                                                          : std::optional(days.toInt()));
    }
    model->scanSession()->scan();
    if (!waitForScan(*model, 0))
        qFatal("the first of the described scans did not end");
    return model;
}

CleanerModel* ReportFixture::pausedModel(const QVariantMap& description) {
    CleanerModelOptions options = this->options(description);
    const ScanReport report = reportFrom(description, QString::fromStdString(options.home));
    // A fresh state for each paused model, so progress() and finishScan() reach only the latest
    // one. A scan of an earlier model keeps its old state alive through its own pointer and ends
    // when it is asked to stop.
    paused_ = std::make_shared<Paused>();
    options.scanFunction = [report, paused = paused_](const ScanOptions&, ToolRunning&,
                                                      const Scanner::Progress& progress,
                                                      std::stop_token stop) {
        std::unique_lock lock(paused->mutex);
        while (!stop.stop_requested()) {
            // A stop request does not signal this condition variable, so the 10 ms limit is what
            // lets the loop notice one.
            paused->wake.wait_for(lock, 10ms,
                                  [&] { return paused->finishes > 0 || !paused->steps.empty(); });
            // The steps are emptied before the finishes are looked at, so progress given before
            // finishScan() is reported before the scan ends.
            while (!paused->steps.empty()) {
                const ScanProgress step = paused->steps.front();
                paused->steps.pop_front();
                // The step is copied and removed first, then reported without the lock, so the
                // callback cannot hold up a thread that is adding steps.
                lock.unlock();
                progress(step);
                lock.lock();
            }
            if (paused->finishes > 0) {
                // Takes one finish only: after two calls of finishScan() the running scan ends and
                // the next ends as soon as it starts.
                --paused->finishes;
                break;
            }
        }
        return report;
    };
    CleanerModel* model = adopt(std::make_unique<CleanerModel>(options));
    if (description.contains("unusedDays")) {
        const QVariant days = description.value("unusedDays");
        model->preferences()->setUnusedDays(days.isNull() ? std::nullopt
                                                          : std::optional(days.toInt()));
    }
    // No scan has been started here; that is left to the caller.
    return model;
}

void ReportFixture::progress(int phase, const QString& message, const QVariant& count,
                             const QVariant& total) {
    // `phase` must be the number of a ScanPhase value, as it is cast unchecked.
    ScanProgress step(static_cast<ScanPhase>(phase), message.toStdString());
    // An absent count stays unset, which is different from a count of 0.
    if (count.isValid() && !count.isNull())
        step.count = static_cast<std::int64_t>(count.toDouble());
    if (total.isValid() && !total.isNull())
        step.total = static_cast<std::int64_t>(total.toDouble());
    {
        // The lock is given up before the notification, so the woken scan can take it at once.
        std::lock_guard lock(paused_->mutex);
        paused_->steps.push_back(step);
    }
    paused_->wake.notify_all();
}

void ReportFixture::finishScan() {
    {
        std::lock_guard lock(paused_->mutex);
        // A counter and not a flag, so a call made while no scan is waiting is kept.
        ++paused_->finishes;
    }
    paused_->wake.notify_all();
}

bool ReportFixture::waitForScan(CleanerModel& model, int completedBefore, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    // Events are processed instead of blocking, since a scan's result may need this thread's event
    // loop to be counted. The 10 ms cap on a round keeps the deadline in view.
    while (model.scanSession()->completedScans() <= completedBefore && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked again, so a scan completed in the last round counts even if the deadline passed
    // meanwhile.
    return model.scanSession()->completedScans() > completedBefore;
}

} // namespace sorvane
