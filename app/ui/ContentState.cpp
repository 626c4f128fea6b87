#include "ContentState.h"

#include "ExpandedSections.h"
#include "Format.h"

#include "SidebarSection.h"

#include <QGuiApplication>

namespace sorvane {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

ContentState::ContentState(QObject* parent)
    : QObject(parent)
    , clock_([] { return QDateTime::currentDateTime(); }) {
    // Relative times age while the window stays open.
    subtitleClock_.setInterval(30'000);
    connect(&subtitleClock_, &QTimer::timeout, this, &ContentState::subtitleChanged);
    subtitleClock_.start();
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Access granted in the settings shows up when the user comes back.
                    if (state == Qt::ApplicationActive && model_)
                        model_->refreshFullDiskAccess();
                });
}

void ContentState::setModel(CleanerModel* model) {
    if (model == model_)
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        const auto screenMayChange = [this] {
            const QString now = this->screen();
            if (now != lastScreen_) {
                lastScreen_ = now;
                Q_EMIT screenChanged();
            }
        };
        connect(model_, &CleanerModel::needsPermissionChanged, this, screenMayChange);
        connect(model_, &CleanerModel::reportChanged, this, screenMayChange);
        for (auto signal : {&CleanerModel::isScanningChanged, &CleanerModel::isCleaningChanged,
                            &CleanerModel::selectionChanged, &CleanerModel::selectedBytesChanged})
            connect(model_, signal, this, &ContentState::actionsChanged);
        for (auto signal : {&CleanerModel::isScanningChanged, &CleanerModel::isCleaningChanged,
                            &CleanerModel::progressChanged, &CleanerModel::cleaningMessageChanged,
                            &CleanerModel::reportChanged, &CleanerModel::listsChanged})
            connect(model_, signal, this, &ContentState::subtitleChanged);
        connect(model_, &CleanerModel::listsChanged, this, &ContentState::groupsChanged);
        connect(model_, &CleanerModel::reportChanged, this, &ContentState::groupsChanged);
        connect(model_, &CleanerModel::expandedSectionsChanged, this,
                &ContentState::expandedSectionsChanged);
        lastScreen_ = screen();
    }
    Q_EMIT modelChanged();
    Q_EMIT screenChanged();
    Q_EMIT actionsChanged();
    Q_EMIT expandedSectionsChanged();
    groupsChanged();
}

QString ContentState::screen() const {
    if (!model_ || model_->needsPermission())
        return QStringLiteral("permission");
    if (model_->hasReport())
        return QStringLiteral("browser");
    return QStringLiteral("scanning");
}

void ContentState::setSidebarSelection(const QString& selection) {
    if (selection == sidebarSelection_)
        return;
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
    groupsChanged();
}

void ContentState::followSelection(const QString& selection) {
    if (!model_ || selection.isEmpty() || selection == QLatin1String("overview"))
        return;
    const std::string id = selection.toStdString();
    for (const SidebarSection& section : model_->sidebarSections()) {
        for (const CategoryGroup& group : section.groups) {
            if (group.id() != id)
                continue;
            const QString title = text(sorvane::title(section.kind));
            if (!expanded::contains(model_->expandedSections(), title))
                model_->setExpandedSections(expanded::set(model_->expandedSections(), title, true));
            return;
        }
    }
}

const CategoryGroup* ContentState::shownGroup() const {
    if (!model_ || shownSelection_.isEmpty() || shownSelection_ == QLatin1String("overview"))
        return nullptr;
    const std::string id = shownSelection_.toStdString();
    for (const CategoryGroup& group : model_->groups())
        if (group.id() == id)
            return &group;
    return nullptr;
}

void ContentState::groupsChanged() {
    const QString category = shownCategory();
    if (category != lastShownCategory_) {
        lastShownCategory_ = category;
        Q_EMIT shownCategoryChanged();
    }
    Q_EMIT titleChanged();
    Q_EMIT subtitleChanged();
}

QString ContentState::shownCategory() const {
    const CategoryGroup* group = shownGroup();
    return group ? text(group->id()) : QString();
}

QString ContentState::title() const {
    const CategoryGroup* group = shownGroup();
    return group ? text(group->category.title) : QStringLiteral("Overview");
}

QString ContentState::subtitle() const {
    return subtitle(clock_());
}

QString ContentState::subtitle(const QDateTime& now) const {
    if (!model_)
        return {};
    if (model_->isCleaning())
        return model_->cleaningMessage();
    if (model_->isScanning())
        return model_->progress() ? text(model_->progress()->message) : QStringLiteral("Scanning…");
    if (!model_->report())
        return {};
    const QDateTime scannedAt =
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           model_->report()->scannedAt.time_since_epoch())
                                           .count());
    if (const CategoryGroup* group = shownGroup())
        return Format::itemCount(static_cast<int>(group->findings.size())) +
               QStringLiteral(" · scanned ") + Format::relativeTime(scannedAt, now);
    return Format::scannedNote(scannedAt, now);
}

bool ContentState::canScan() const {
    return model_ && !model_->isScanning() && !model_->isCleaning();
}

bool ContentState::canClean() const {
    return canScan() && model_->selectionCount() > 0;
}

QString ContentState::cleanLabel() const {
    if (!model_ || model_->selectionCount() == 0)
        return QStringLiteral("Nothing selected");
    return QStringLiteral("Clean ") + Format::formatBytes(double(model_->selectedBytes()));
}

QStringList ContentState::expandedSections() const {
    return model_ ? expanded::decode(model_->expandedSections()) : QStringList();
}

void ContentState::startFirstScan() {
    if (model_ && !model_->needsPermission() && !model_->hasReport())
        model_->scan();
}

void ContentState::scan() {
    if (canScan())
        model_->scan();
}

void ContentState::clean() {
    if (canClean())
        model_->beginReview();
}

bool ContentState::isExpanded(const QString& sectionTitle) const {
    return model_ && expanded::contains(model_->expandedSections(), sectionTitle);
}

void ContentState::toggleSection(const QString& sectionTitle) {
    if (model_)
        model_->setExpandedSections(expanded::toggle(model_->expandedSections(), sectionTitle));
}

} // namespace sorvane
