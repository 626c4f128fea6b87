/*
 * Serves one list of findings to QML, built from a source function the first time a row is needed
 * and kept until the next refresh. data() works out display values when they are asked for, from
 * the finding and from the preferences, selection and clean session in the row context. A change
 * of the list has to be wrapped in beginRefresh and endRefresh, which either reset the model or
 * move the rows it already has. Changes of selection or clean status leave the rows in place and
 * go out as dataChanged for the roles concerned.
 */
#include "FindingListModel.h"

#include "CleanSession.h"
#include "FindingDetails.h"
#include "Preferences.h"
#include "Selection.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace sorvane {

FindingListModel::FindingListModel(FindingRowContext context, Source source, QObject* parent)
    : MovingListModel(parent)
    , context_(std::move(context))
    , source_(std::move(source)) {}

// Calls the source once and keeps its answer until a refresh replaces it. rowCount() comes through
// here too, so a view that merely asks for the count already builds the rows.
const FindingList& FindingListModel::rows() const {
    if (!rows_)
        rows_ = source_();
    return *rows_;
}

int FindingListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows().size());
}

QHash<int, QByteArray> FindingListModel::roleNames() const {
    return {{IdRole, "id"},
            {CategoryIdRole, "categoryId"},
            {TitleRole, "title"},
            {PathRole, "path"},
            {KindRole, "kind"},
            {KindLabelRole, "kindLabel"},
            {AllocatedBytesRole, "allocatedBytes"},
            {ExclusiveBytesRole, "exclusiveBytes"},
            {LastActivityRole, "lastActivity"},
            {RiskRole, "risk"},
            {ActionRole, "action"},
            {ActionSummaryRole, "actionSummary"},
            {NotesRole, "notes"},
            {SelectableRole, "selectable"},
            {SelectedRole, "selected"},
            {UnreadableRole, "unreadable"},
            {InGitRole, "inGit"},
            {UndatedRole, "undated"},
            {StatusRole, "status"},
            {ReasonRole, "reason"},
            {HomePathRole, "homePath"},
            {RealPathRole, "realPath"},
            {ContextRole, "context"},
            {AccessibleLabelRole, "accessibleLabel"},
            {FreesTextRole, "freesText"},
            {RowNotesRole, "rowNotes"},
            {NoticeRole, "notice"},
            {CleanSummaryRole, "cleanSummary"},
            {CleanDetailRole, "cleanDetail"},
            {HeadlineRole, "headline"},
            {HeadlineSourceRole, "headlineSource"},
            {FootnoteRole, "footnote"}};
}

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

QVariant FindingListModel::data(const QModelIndex& index, int role) const {
    // Turns away invalid, out-of-range and child indexes before the row is used as a subscript.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Finding& f = *rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return text(f.title);
    case IdRole:
        return text(f.id());
    case CategoryIdRole:
        return text(f.categoryID);
    case PathRole:
        return text(f.path);
    case KindRole:
        return text(rawValue(f.kind));
    case KindLabelRole:
        return f.kindLabel() ? text(*f.kindLabel()) : QString();
    case AllocatedBytesRole:
        // Bytes go out as double because JavaScript numbers are doubles; whole numbers stay exact
        // up to 2^53.
        return double(f.allocatedBytes);
    case ExclusiveBytesRole:
        return double(f.exclusiveBytes);
    case LastActivityRole:
        if (!f.lastActivity)
            return {};
        return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  f.lastActivity->time_since_epoch())
                                                  .count(),
                                              Qt::UTC);
    case RiskRole:
        return text(label(f.risk));
    case ActionRole:
        return text(caseName(f.action.kind));
    case ActionSummaryRole:
        return text(f.action.summary());
    case NotesRole: {
        QStringList notes;
        for (const std::string& note : f.notes)
            notes.append(text(note));
        return notes;
    }
    case SelectableRole:
        return f.action.isActionable();
    case SelectedRole:
        return context_.selection->isSelected(f);
    case UnreadableRole:
        return f.isUnreadable();
    case InGitRole:
        return f.isInGit();
    case UndatedRole:
        // Without a threshold this is false even for a finding with no date, so the answer can
        // flip when the preference changes and the finding does not.
        return context_.preferences->unusedDays().has_value() && !f.lastActivity;
    case StatusRole: {
        const auto status = context_.clean->status(f.id());
        return status ? text(rawValue(*status)) : QString();
    }
    case ReasonRole:
        return f.action.kind == CleanupAction::Case::reportOnly ? text(f.action.reason) : QString();
    case HomePathRole:
        return details::homePath(f.path, context_.home);
    case RealPathRole:
        return details::isRealPath(f.path);
    case ContextRole:
        // Ages are counted from the moment of this call. No signal is sent as time passes, so a
        // shown age stays until the view reads it again.
        return details::contextMap(f, context_.home, std::chrono::system_clock::now());
    case AccessibleLabelRole:
        return details::accessibleLabel(f, context_.selection->isSelected(f),
                                        std::chrono::system_clock::now());
    case FreesTextRole:
        return details::freesText(f);
    case RowNotesRole:
        return details::rowNotes(f);
    case NoticeRole:
        return details::notice(f);
    case CleanSummaryRole:
        return details::cleanSummary(f);
    case CleanDetailRole:
        return details::cleanDetail(f);
    case HeadlineRole:
        return details::headline(f, std::chrono::system_clock::now());
    case HeadlineSourceRole:
        return details::headlineSource(f);
    case FootnoteRole:
        return details::footnote(f);
    default:
        return {};
    }
}

void FindingListModel::beginRefresh(bool sameFindings) {
    // Moving needs rows that are already built, and at most maxMovedRows of them. The choice is
    // kept in moving_ because endRefresh has to close exactly what was opened here.
    moving_ = sameFindings && rows_ && rows_->size() <= maxMovedRows;
    if (!moving_)
        beginResetModel();
}

void FindingListModel::endRefresh() {
    // Row numbers go stale when the order changes, and after a new report the pointers used as
    // keys may no longer be valid.
    rowOf_.clear();
    if (!moving_) {
        // Dropped before endResetModel, so a view that reads rows from within the reset signal
        // gets the new list and not the old one.
        rows_.reset();
        endResetModel();
        // Knowing whether the count changed would mean building the rows now.
        Q_EMIT countChanged();
        return;
    }
    moving_ = false;
    const std::size_t before = rows_->size();
    FindingList next = source_();
    // The old list was short enough to move, but the new one may not be: growing from 900 rows to
    // 1200 needs a reset opened here, since beginRefresh opened none.
    if (next.size() > maxMovedRows) {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
    } else {
        moveRowsTo(*rows_, next);
        if (!rows_->empty()) // the threshold changes what a row says about its date
            Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_->size()) - 1));
    }
    if (rows_->size() != before)
        Q_EMIT countChanged();
}

void FindingListModel::notifyRows(std::vector<int> rows, const QList<int>& roles) {
    // One signal per run of neighbouring rows.
    std::sort(rows.begin(), rows.end());
    // Rows 7, 3, 4, 4, 5 become 3, 4, 5, 7 and give two signals, 3 to 5 and 7 to 7. Unsorted or
    // repeated rows would break the runs apart.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        Q_EMIT dataChanged(index(rows[i]), index(rows[j]), roles);
        i = j + 1;
    }
}

void FindingListModel::selectionChanged(const std::vector<const Finding*>* changed) {
    if (!rows_ || rows_->empty())
        return; // nobody has seen rows that could change
    // From a quarter of the list's length on, one signal for all rows replaces the lookup: with
    // 100 rows, 25 changed findings take this branch and 24 do not. Findings outside this list
    // count as well, so unchanged rows may be read again, which does no harm.
    if (!changed || changed->size() * 4 >= rows_->size()) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_->size()) - 1),
                           {SelectedRole, AccessibleLabelRole});
        return;
    }
    // Kept for later selection changes until endRefresh clears it. Changed findings that have no
    // row in this list are skipped in the lookup below.
    if (rowOf_.empty())
        for (std::size_t row = 0; row < rows_->size(); ++row)
            rowOf_.emplace((*rows_)[row], static_cast<int>(row));
    std::vector<int> rows;
    for (const Finding* f : *changed)
        if (auto it = rowOf_.find(f); it != rowOf_.end())
            rows.push_back(it->second);
    // The accessibility label says whether the row is selected.
    notifyRows(std::move(rows), {SelectedRole, AccessibleLabelRole});
}

void FindingListModel::statusChanged(const std::string& id) {
    if (!rows_ || rows_->empty())
        return;
    if (id.empty()) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_->size()) - 1), {StatusRole});
        return;
    }
    // Walks the whole list because rowOf_ is keyed by pointer, not by identity. It does not stop
    // at the first match, so all rows with this identity are reported.
    std::vector<int> rows;
    for (std::size_t row = 0; row < rows_->size(); ++row)
        if ((*rows_)[row]->id() == id)
            rows.push_back(static_cast<int>(row));
    notifyRows(std::move(rows), {StatusRole});
}

} // namespace sorvane
