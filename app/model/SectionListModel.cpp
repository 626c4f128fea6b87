/*
 * Turns the cleaner's sidebar sections into rows for QML, one per section, keyed by the section's
 * title. refresh() stores the latest sections and hands their keys to the base class; data() then
 * works out each figure when it is read, from those sections and the current selection and
 * preferences. A changed selection therefore needs no refresh: selectionChanged() only announces
 * that the selected counts must be read again.
 */
#include "SectionListModel.h"

#include "CleanerModel.h"

#include "model/Saturating.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

SectionListModel::SectionListModel(const CleanerModel& model, QObject* parent)
    : KeyedListModel(parent)
    , model_(model) {}

QHash<int, QByteArray> SectionListModel::roleNames() const {
    return {{TitleRole, "title"},
            {CategoryIdsRole, "categoryIds"},
            {GroupCountRole, "groupCount"},
            {BytesRole, "bytes"},
            {SelectedCountRole, "selectedCount"},
            {WithoutDatesRole, "withoutDates"}};
}

QVariant SectionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The base class translates the row into a position in sections_; a negative position yields
    // an empty value.
    const int position = positionOf(index.row());
    if (position < 0)
        return {};
    const SidebarSection& section = sections_[static_cast<std::size_t>(position)];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return text(title(section.kind));
    case CategoryIdsRole: {
        QStringList ids;
        for (const CategoryGroup& group : section.groups)
            ids.append(text(group.category.id));
        return ids;
    }
    case GroupCountRole:
        return static_cast<int>(section.groups.size());
    case BytesRole: {
        std::int64_t total = 0;
        for (const CategoryGroup& group : section.groups)
            total = saturatingAdd(total, model_.groupBytes(group));
        // QML numbers are doubles, which hold whole byte counts exactly up to 2^53.
        return double(total);
    }
    case SelectedCountRole: {
        int selected = 0;
        for (const CategoryGroup& group : section.groups)
            selected += model_.selection()->countIn(group.findings);
        return selected;
    }
    case WithoutDatesRole:
        // False without looking at the groups when no threshold is set, and false as soon as one
        // group has activity dates.
        return model_.preferences()->unusedDays().has_value() &&
               std::none_of(section.groups.begin(), section.groups.end(),
                            [](const CategoryGroup& g) { return g.category.hasActivityDates(); });
    default:
        return {};
    }
}

void SectionListModel::refresh(ListChange change) {
    const int before = rowCount();
    // Replaced before setKeys(), so a read made while the rows are being updated already finds the
    // new sections.
    sections_ = model_.sidebarSections();
    std::vector<std::string> keys;
    for (const SidebarSection& section : sections_)
        keys.push_back(std::string(title(section.kind)));
    std::optional<QList<int>> changed; // every role after a new report
    if (change == ListChange::threshold)
        changed = QList<int>{CategoryIdsRole, BytesRole, WithoutDatesRole};
    else if (change == ListChange::sortOrder)
        changed = QList<int>{};
    setKeys(keys, changed);
    if (rowCount() != before)
        Q_EMIT countChanged();
}

void SectionListModel::selectionChanged(const std::vector<const Finding*>* changed) {
    if (sections_.empty())
        return;
    // Null means any finding may have changed, the same convention as Selection::changedFor(), so
    // the whole range is announced.
    if (!changed) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(sections_.size()) - 1),
                           {SelectedCountRole});
        return;
    }
    // Findings of one section collapse into one entry: a change in go-modules and toolchains
    // leaves just the languages kind here.
    std::set<SidebarSection::Kind> kinds;
    for (const Finding* f : *changed)
        kinds.insert(sidebarKind(f->categoryID));
    for (std::size_t row = 0; row < sections_.size(); ++row)
        if (kinds.contains(sections_[row].kind))
            Q_EMIT dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)),
                               {SelectedCountRole});
}

} // namespace sorvane
