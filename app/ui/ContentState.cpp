/*
 * Derives what the window shows from the model at the time of asking: the getters hold no results,
 * and the model's signals are relayed as this object's own so that QML reads them again. A new
 * selection goes into sidebarSelection_ at once and into shownSelection_ after the delay; page,
 * title and subtitle follow the second. The last screen, category and page are remembered only to
 * avoid signalling a change that did not happen. The scan and clean actions check the same
 * conditions that enable their buttons.
 */
#include "ContentState.h"

#include "ExpandedSections.h"
#include "Texts.h"

#include "model/SidebarSection.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace sorvane {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const QString history = QStringLiteral("history");

} // namespace

ContentState::ContentState(QObject* parent)
    : QObject(parent)
    , clock_([] { return QDateTime::currentDateTime(); }) {
    // Relative times age while the window stays open.
    subtitleClock_.setInterval(30'000);
    // No model signal marks the passing of time, so the timer makes QML read the subtitle again.
    connect(&subtitleClock_, &QTimer::timeout, this, &ContentState::subtitleChanged);
    subtitleClock_.start();
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Access granted in the settings shows up when the user comes back.
                    if (state == Qt::ApplicationActive && model_)
                        model_->scanSession()->refreshFullDiskAccess();
                });
}

void ContentState::setModel(CleanerModel* model) {
    if (model == model_)
        return;
    // The sessions, selection and preferences are senders of their own, so disconnecting the model
    // alone would leave their signals arriving here. An object newly connected below needs its
    // disconnect here as well. A model already destroyed reads as null and skips this.
    if (model_) {
        disconnect(model_, nullptr, this, nullptr);
        disconnect(model_->preferences(), nullptr, this, nullptr);
        disconnect(model_->scanSession(), nullptr, this, nullptr);
        disconnect(model_->selection(), nullptr, this, nullptr);
        disconnect(model_->cleanSession(), nullptr, this, nullptr);
        disconnect(model_->history(), nullptr, this, nullptr);
    }
    model_ = model;
    if (model_) {
        // Passes on a change only if the screen's name differs: a second report arriving while
        // "browser" is shown sends nothing.
        const auto screenMayChange = [this] {
            const QString now = this->screen();
            if (now != lastScreen_) {
                lastScreen_ = now;
                Q_EMIT screenChanged();
            }
        };
        const ScanSession* scan = model_->scanSession();
        const CleanSession* clean = model_->cleanSession();
        const Selection* selection = model_->selection();
        connect(scan, &ScanSession::needsPermissionChanged, this, screenMayChange);
        connect(scan, &ScanSession::reportChanged, this, screenMayChange);
        connect(scan, &ScanSession::isScanningChanged, this, &ContentState::actionsChanged);
        connect(clean, &CleanSession::isCleaningChanged, this, &ContentState::actionsChanged);
        connect(selection, &Selection::changed, this, &ContentState::actionsChanged);
        connect(selection, &Selection::bytesChanged, this, &ContentState::actionsChanged);
        for (auto signal : {&ScanSession::isScanningChanged, &ScanSession::progressChanged,
                            &ScanSession::reportChanged})
            connect(scan, signal, this, &ContentState::subtitleChanged);
        for (auto signal : {&CleanSession::isCleaningChanged, &CleanSession::messageChanged})
            connect(clean, signal, this, &ContentState::subtitleChanged);
        connect(model_, &CleanerModel::listsChanged, this, &ContentState::subtitleChanged);
        connect(model_->history(), &HistorySession::refreshed, this,
                &ContentState::subtitleChanged);
        connect(model_->history(), &HistorySession::canPutBackChanged, this,
                &ContentState::actionsChanged);
        // New lists or a new report can add or remove the group being shown, so both lead to a
        // fresh look at the category and page.
        connect(model_, &CleanerModel::listsChanged, this, &ContentState::groupsChanged);
        connect(model_, &CleanerModel::overviewRequested, this,
                [this] { setSidebarSelection(QStringLiteral("overview")); });
        connect(scan, &ScanSession::reportChanged, this, &ContentState::groupsChanged);
        connect(model_->preferences(), &Preferences::expandedSectionsChanged, this,
                &ContentState::expandedSectionsChanged);
        // Records the starting screen, so that the first signal from the new model is compared
        // with this model's screen and not the previous one's.
        lastScreen_ = screen();
    }
    // Sent for a null model too: each getter has an answer without one, and QML has to drop the
    // old model's values.
    Q_EMIT modelChanged();
    Q_EMIT screenChanged();
    Q_EMIT actionsChanged();
    Q_EMIT expandedSectionsChanged();
    groupsChanged();
}

QString ContentState::screen() const {
    // Missing permission wins over an existing report, so the browser gives way if access is
    // needed again.
    if (!model_ || model_->scanSession()->needsPermission())
        return QStringLiteral("permission");
    if (model_->scanSession()->hasReport())
        return QStringLiteral("browser");
    return QStringLiteral("scanning");
}

void ContentState::setSidebarSelection(const QString& selection) {
    if (selection == sidebarSelection_)
        return;
    // switching() compares the two selections, so its old value must be read before the
    // assignment. Going from the overview to a category and back within the delay turns it on and
    // off again while shownSelection_ never moves.
    const bool wasSwitching = switching();
    sidebarSelection_ = selection;
    Q_EMIT sidebarSelectionChanged();
    if (wasSwitching != switching())
        Q_EMIT switchingChanged();
    followSelection(selection);
    // Rapid changes show only the last: each wait acts only if its value is still the
    // selection when it ends.
    QTimer::singleShot(switchDelayMs, this, [this, selection] {
        if (sidebarSelection_ == selection)
            setShownSelection(selection);
    });
}

void ContentState::setShownSelection(const QString& selection) {
    if (selection == shownSelection_)
        return;
    const bool wasSwitching = switching();
    shownSelection_ = selection;
    Q_EMIT shownSelectionChanged();
    if (wasSwitching != switching())
        Q_EMIT switchingChanged();
    // Page, category, title and subtitle all come from shownSelection_, so they are looked at
    // again once it has changed.
    groupsChanged();
}

// Opens the sidebar section that holds the selected category, so that the selected row is not
// hidden in a closed one. The overview and the history belong to no section, and an unknown
// identifier changes nothing.
void ContentState::followSelection(const QString& selection) {
    if (!model_ || selection.isEmpty() || selection == QLatin1String("overview") ||
        selection == history)
        return;
    const std::string id = selection.toStdString();
    for (const SidebarSection& section : model_->sidebarSections()) {
        for (const CategoryGroup& group : section.groups) {
            if (group.id() != id)
                continue;
            const QString title = text(sorvane::title(section.kind));
            Preferences* preferences = model_->preferences();
            // Sections are remembered by title, and the preference is written only when the
            // section is closed.
            if (!expanded::contains(preferences->expandedSections(), title))
                preferences->setExpandedSections(
                    expanded::set(preferences->expandedSections(), title, true));
            return;
        }
    }
}

// Gives null for the overview, the history and an identifier that the model's groups do not hold.
// The pointer leads into the model's own groups, so callers use it at once and none stores it
// across a change of the lists.
const CategoryGroup* ContentState::shownGroup() const {
    if (!model_ || shownSelection_.isEmpty() || shownSelection_ == QLatin1String("overview") ||
        shownSelection_ == history)
        return nullptr;
    const std::string id = shownSelection_.toStdString();
    for (const CategoryGroup& group : model_->groups())
        if (group.id() == id)
            return &group;
    return nullptr;
}

void ContentState::groupsChanged() {
    const QString category = shownCategory();
    const QString page = shownPage();
    // One signal serves both properties, so a change in either must send it: going from the
    // overview to the history leaves the category empty and changes only the page.
    if (category != lastShownCategory_ || page != lastShownPage_) {
        lastShownCategory_ = category;
        lastShownPage_ = page;
        Q_EMIT shownCategoryChanged();
    }
    // Sent even when category and page are the same, because the shown group's title or number of
    // findings may have changed.
    Q_EMIT titleChanged();
    Q_EMIT subtitleChanged();
}

QString ContentState::shownCategory() const {
    const CategoryGroup* group = shownGroup();
    return group ? text(group->id()) : QString();
}

QString ContentState::shownPage() const {
    if (shownSelection_ == history && model_)
        return history;
    // A selected category that is gone from the groups shows as the overview, though
    // shownSelection_ keeps its identifier and finds it again if it returns.
    return shownGroup() ? QStringLiteral("category") : QStringLiteral("overview");
}

QString ContentState::title() const {
    if (shownPage() == history)
        return QStringLiteral("History");
    const CategoryGroup* group = shownGroup();
    return group ? text(group->category.title) : QStringLiteral("Overview");
}

QString ContentState::subtitle() const {
    return subtitle(clock_());
}

// The first case that applies wins: cleaning, scanning, the history, then the report. The history
// comes before the check for a report because its summary does not need one.
QString ContentState::subtitle(const QDateTime& now) const {
    if (!model_)
        return {};
    const ScanSession& scan = *model_->scanSession();
    if (model_->cleanSession()->isCleaning())
        return model_->cleanSession()->message();
    // A scan can be running before it has any progress to tell, hence the fixed text.
    if (scan.isScanning())
        return scan.progress() ? text(scan.progress()->message) : QStringLiteral("Scanning…");
    if (shownPage() == history)
        return model_->history()->summary();
    if (!scan.report())
        return {};
    const QDateTime scannedAt =
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           scan.report()->scannedAt.time_since_epoch())
                                           .count());
    if (const CategoryGroup* group = shownGroup())
        return Texts::itemCount(static_cast<int>(group->findings.size())) +
               QStringLiteral(" · scanned ") + Texts::relativeTime(scannedAt, now);
    // What the exclusions kept out is said where the whole report is.
    if (const int excluded = scan.excludedCount(); excluded > 0)
        return QStringLiteral("Scanned ") + Texts::relativeTime(scannedAt, now) +
               QStringLiteral(" · ") + Texts::itemCount(excluded) +
               QStringLiteral(" excluded · nothing is cleaned until you choose");
    return Texts::scannedNote(scannedAt, now);
}

QString ContentState::briefSubtitle() const {
    QString brief = subtitle();
    // Must match, to the character, the ending that subtitle() produces; with any other ending the
    // text comes back whole.
    const QString reassurance = QStringLiteral(" · nothing is cleaned until you choose");
    if (brief.endsWith(reassurance))
        brief.chop(reassurance.size());
    return brief;
}

bool ContentState::canScan() const {
    return model_ && !model_->scanSession()->isScanning() && !model_->cleanSession()->isCleaning();
}

bool ContentState::canClean() const {
    // canScan() goes first because it also checks that there is a model, which the calls after it
    // rely on.
    return canScan() && model_->selection()->count() > 0 && !model_->history()->isPuttingBack();
}

QString ContentState::cleanLabel() const {
    if (!model_ || model_->selection()->count() == 0)
        return QStringLiteral("Nothing selected");
    return QStringLiteral("Clean ") + Texts::formatBytes(double(model_->selection()->bytes()));
}

QStringList ContentState::expandedSections() const {
    return model_ ? expanded::decode(model_->preferences()->expandedSections()) : QStringList();
}

void ContentState::startFirstScan() {
    if (model_ && !model_->scanSession()->needsPermission() && !model_->scanSession()->hasReport())
        model_->scanSession()->scan();
}

void ContentState::startFirstScanAfterFirstFrame(QQuickWindow* window) {
    if (!window) {
        // Queued even without a window, so the caller finishes before the scan begins.
        QMetaObject::invokeMethod(this, &ContentState::startFirstScan, Qt::QueuedConnection);
        return;
    }
    // frameSwapped comes from the render thread: the scan starts on this one.
    connect(window, &QQuickWindow::frameSwapped, this, &ContentState::startFirstScan,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void ContentState::scan() {
    if (canScan())
        model_->scanSession()->scan();
}

// Checks canClean() again, as QML can call this whatever the button's state. It opens the review
// and does not itself clean.
void ContentState::clean() {
    if (canClean())
        model_->cleanSession()->beginReview();
}

bool ContentState::isExpanded(const QString& sectionTitle) const {
    return model_ && expanded::contains(model_->preferences()->expandedSections(), sectionTitle);
}

// Emits nothing here: the preferences signal the change, and the connection made in setModel
// relays it to QML.
void ContentState::toggleSection(const QString& sectionTitle) {
    if (model_)
        model_->preferences()->setExpandedSections(
            expanded::toggle(model_->preferences()->expandedSections(), sectionTitle));
}

} // namespace sorvane
