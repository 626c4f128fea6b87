/*
 * Keeps a list model in step with the exclusions file, whoever edits it. Watcher signals and the
 * model's own edits both end in reload(), which reads the whole file, compares it with the rules
 * held and notifies views only of what differs. Adding and removing write to the file first and
 * let reload() bring the result back, so the rules in memory come from the file alone. One entry
 * at a time can be undone, until a timer clears it.
 */
#include "ExclusionList.h"

#include "SettingsPlaces.h"

#include <QFileInfo>

#include <stdexcept>

namespace sorvane {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

ExclusionList::ExclusionList(std::filesystem::path file, std::string home, QObject* parent)
    : QAbstractListModel(parent)
    , file_(std::move(file))
    , home_(std::move(home)) {
    undoTimer_.setSingleShot(true);
    undoTimer_.setInterval(undoMs);
    connect(&undoTimer_, &QTimer::timeout, this, [this] { setUndoable({}); });
    const auto changed = [this] {
        watch(); // a file put in place of another is watched anew
        reload();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    // Watching starts before the first read, so an edit made during that read is still reported.
    watch();
    reload();
}

int ExclusionList::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> ExclusionList::roleNames() const {
    return {{EntryRole, "entry"}, {PatternRole, "pattern"}, {LineRole, "line"}};
}

QVariant ExclusionList::data(const QModelIndex& index, int role) const {
    // Bounds the row before rules() is indexed, which does no check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Exclusions::Rule& rule = list_.rules()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case EntryRole:
        return text(rule.text);
    case PatternRole:
        return rule.pattern;
    case LineRole:
        return rule.line;
    default:
        return {};
    }
}

QString ExclusionList::shownFile() const {
    return text(Exclusions::entryFor(file_.string(), home_));
}

QStringList ExclusionList::warnings() const {
    QStringList lines;
    for (const std::string& warning : list_.warnings())
        lines.append(text(warning));
    return lines;
}

// The file and its folder, or the folder above that it would be made in.
void ExclusionList::watch() {
    watchPlaces(watcher_, {file_, file_.parent_path()});
}

void ExclusionList::reload() {
    Exclusions list = Exclusions::read(file_, home_);
    const auto sameRules = [](const Exclusions& a, const Exclusions& b) {
        if (a.rules().size() != b.rules().size())
            return false;
        for (std::size_t i = 0; i < a.rules().size(); ++i)
            if (a.rules()[i].text != b.rules()[i].text || a.rules()[i].line != b.rules()[i].line)
                return false;
        return true;
    };
    // Both comparisons need the old list_, so they come before the move.
    const bool rulesChanged = !sameRules(list, list_);
    const bool warningsDiffer = list.warnings() != list_.warnings();
    if (!rulesChanged && !warningsDiffer)
        return;
    const int before = count();
    // Qt requires the reset to begin before the data changes and to end after it. A change in
    // warnings alone leaves the rows, and a view's position in them, untouched.
    if (rulesChanged)
        beginResetModel();
    list_ = std::move(list);
    if (rulesChanged)
        endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
    if (warningsDiffer)
        Q_EMIT warningsChanged();
}

// An entry that was already there also gives "", but without `edited`, so it starts no new scan.
// Exceptions become the returned text.
QString ExclusionList::add(const QString& entry) {
    try {
        const auto [line, added] = Exclusions::addTo(file_, entry.trimmed().toStdString(), home_);
        (void)line;
        reload();
        watch();
        // Sent after reload(), so whoever handles it already sees the new entry in list().
        if (added)
            Q_EMIT edited();
        return {};
    } catch (const std::exception& error) {
        return text(error.what());
    }
}

QString ExclusionList::remove(const QString& entry) {
    try {
        const int removed = Exclusions::removeFrom(file_, entry.toStdString(), home_);
        reload();
        if (removed > 0)
            Q_EMIT edited();
        return {};
    } catch (const std::exception& error) {
        return text(error.what());
    }
}

QString ExclusionList::neverShow(const QString& path) {
    const QString entry = text(Exclusions::entryFor(path.toStdString(), home_));
    const QString error = add(entry);
    // A failed add leaves an earlier undoable entry and its timer as they were.
    if (error.isEmpty())
        setUndoable(entry);
    return error;
}

void ExclusionList::undo() {
    if (undoable_.isEmpty())
        return;
    // Copied first, because setUndoable() empties undoable_ before the entry is removed.
    const QString entry = undoable_;
    setUndoable({});
    remove(entry);
}

// The timer restarts even when the entry is the same: repeated after 5 seconds, it lapses 13
// seconds after the first time, and no change is signalled.
void ExclusionList::setUndoable(const QString& entry) {
    if (entry.isEmpty())
        undoTimer_.stop();
    else
        undoTimer_.start();
    if (entry == undoable_)
        return;
    undoable_ = entry;
    Q_EMIT undoableChanged();
}

} // namespace sorvane
