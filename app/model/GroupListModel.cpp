/*
 * Lists the category groups for QML as rows keyed by category identifier, with sizes and counts
 * that data() takes from the model at each read. refresh() first updates the size that views scale
 * by, then hands the keys of the current groups to the base class together with the roles whose
 * values changed. selectionChanged() reports the selected counts separately and leaves the rows
 * where they are.
 */
#include "GroupListModel.h"

#include "CleanerModel.h"

#include "model/Findings.h"
#include "model/Saturating.h"

#include <algorithm>
#include <set>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

GroupListModel::GroupListModel(const CleanerModel& model, QObject* parent)
    : KeyedListModel(parent)
    , model_(model) {}

int GroupListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return KeyedListModel::rowCount(parent);
}

QHash<int, QByteArray> GroupListModel::roles() {
    return {{CategoryIdRole, "categoryId"},
            {TitleRole, "title"},
            {ExplanationRole, "explanation"},
            {RestoreHintRole, "restoreHint"},
            {TracksActivityRole, "tracksActivity"},
            {SectionTitleRole, "sectionTitle"},
            {FindingCountRole, "findingCount"},
            {TotalBytesRole, "totalBytes"},
            {MatchingBytesRole, "matchingBytes"},
            {GroupBytesRole, "groupBytes"},
            {ShownBytesRole, "shownBytes"},
            {KnownAllocatedBytesRole, "knownAllocatedBytes"},
            {EntirelyUnreadableRole, "entirelyUnreadable"},
            {SelectedCountRole, "selectedCount"},
            {DimmedRole, "dimmed"}};
}

QVariant GroupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row is translated to a place in groups() and not used directly. A negative place has no
    // group behind it, so the check must stay ahead of the subscript.
    const int position = positionOf(index.row());
    if (position < 0)
        return {};
    const CategoryGroup& group = model_.groups()[static_cast<std::size_t>(position)];
    const CategoryInfo& category = group.category;
    const bool filtered = model_.preferences()->unusedDays().has_value();
    // A lambda, so the sum is worked out for the roles that need it and not when a title is read.
    // With a threshold set it is the matching size, otherwise the total.
    auto shown = [&] {
        return filtered ? model_.matchingBytes(group.findings) : model_.totalBytes(group.findings);
    };
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return text(category.title);
    case CategoryIdRole:
        return text(category.id);
    case ExplanationRole:
        return text(category.explanation);
    case RestoreHintRole:
        return category.restoreHint ? text(*category.restoreHint) : QString();
    case TracksActivityRole:
        return category.hasActivityDates();
    case SectionTitleRole:
        return text(title(sidebarKind(category.id)));
    case FindingCountRole:
        return static_cast<int>(group.findings.size());
    case TotalBytesRole:
        return double(model_.totalBytes(group.findings));
    case MatchingBytesRole:
        return double(model_.matchingBytes(group.findings));
    case GroupBytesRole:
        return double(model_.groupBytes(group));
    case ShownBytesRole:
        return double(shown());
    case KnownAllocatedBytesRole: {
        std::int64_t total = 0;
        // Unreadable findings are left out: readable ones of 300 and 200 bytes beside an
        // unreadable one give 500.
        for (const Finding* f : group.findings)
            if (!f->isUnreadable())
                total = saturatingAdd(total, f->allocatedBytes);
        return double(total);
    }
    case EntirelyUnreadableRole:
        // std::all_of is true for an empty range, so without the first test a group with no
        // findings would be called unreadable.
        return !group.findings.empty() &&
               std::all_of(group.findings.begin(), group.findings.end(),
                           [](const Finding* f) { return f->isUnreadable(); });
    case SelectedCountRole:
        return model_.selection()->countIn(group.findings);
    case DimmedRole:
        // No group is dimmed without a threshold. With one, a category without activity dates is
        // dimmed whatever its size, and so is a group whose matching bytes come to 0.
        return filtered && (!category.hasActivityDates() || shown() == 0);
    default:
        return {};
    }
}

int GroupListModel::rowOf(const QString& categoryId) const {
    return rowOfKey(categoryId.toStdString());
}

void GroupListModel::refresh(ListChange change) {
    const int before = KeyedListModel::rowCount();
    std::vector<std::string> keys;
    // Starts at 1, so the scale can be divided by even with no groups or with sizes of 0. Groups
    // of 300 and 500 bytes give 500. It is taken from total sizes, not matching ones.
    double largest = 1;
    for (const CategoryGroup& group : model_.groups()) {
        keys.push_back(group.category.id);
        largest = std::max(largest, double(model_.totalBytes(group.findings)));
    }
    // Before the rows: rows that come in are drawn to the new scale at once.
    if (largest != largestTotalBytes_) {
        largestTotalBytes_ = largest;
        Q_EMIT largestTotalBytesChanged();
    }
    // No value and an empty list mean different things: no value stands for all roles, while the
    // empty list for a new sort order names none, since sorting changes no group's figures. A
    // threshold touches the four roles that depend on it; the total size and the finding count
    // stay.
    std::optional<QList<int>> changed; // every role after a new report
    if (change == ListChange::threshold)
        changed = QList<int>{MatchingBytesRole, GroupBytesRole, ShownBytesRole, DimmedRole};
    else if (change == ListChange::sortOrder)
        changed = QList<int>{};
    setKeys(keys, changed);
    if (KeyedListModel::rowCount() != before)
        Q_EMIT countChanged();
}

// Views keep their delegates across a refresh that only moves rows, so the badges hear of
// every change of the selection: the groups are few.
void GroupListModel::selectionChanged(const std::vector<const Finding*>* changed) {
    // Places in groups() serve as row numbers below, so this must be called when the rows are in
    // the same order as the groups, not in the middle of a refresh.
    const auto& groups = model_.groups();
    if (groups.empty())
        return;
    if (!changed) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(groups.size()) - 1),
                           {SelectedCountRole});
        return;
    }
    // The views point into the findings' own identifiers, which have to stay alive until this call
    // ends.
    std::set<std::string_view> categories;
    for (const Finding* f : *changed)
        categories.insert(f->categoryID);
    // Forty changed findings from two categories give two signals, one for each group's row.
    for (std::size_t row = 0; row < groups.size(); ++row)
        if (categories.contains(groups[row].category.id))
            Q_EMIT dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)),
                               {SelectedCountRole});
}

} // namespace sorvane
