/*
 * Shows the rows of a group model that belong to one section, keeping only their category ids as
 * keys. A new model, a new section or a structural change leads to follow(), which collects the
 * keys afresh and hands them to setKeys(). Contents are not copied: data() finds the key's present
 * row in the group model at each read.
 */
#include "SectionGroups.h"

namespace sorvane {

void SectionGroups::setGroups(GroupListModel* groups) {
    if (groups == groups_)
        return;
    // The old model must stop calling in before it is replaced; if it was destroyed meanwhile, the
    // QPointer is already null.
    if (groups_)
        disconnect(groups_, nullptr, this, nullptr);
    groups_ = groups;
    if (groups_) {
        const auto structure = [this] { follow(QList<int>{}); };
        connect(groups_, &QAbstractItemModel::rowsInserted, this, structure);
        connect(groups_, &QAbstractItemModel::rowsRemoved, this, structure);
        connect(groups_, &QAbstractItemModel::rowsMoved, this, structure);
        connect(groups_, &QAbstractItemModel::layoutChanged, this, structure);
        connect(groups_, &QAbstractItemModel::modelReset, this, [this] { follow(std::nullopt); });
        connect(groups_, &QAbstractItemModel::dataChanged, this, &SectionGroups::groupDataChanged);
    }
    follow(std::nullopt);
    Q_EMIT groupsChanged();
}

void SectionGroups::setSection(const QString& section) {
    if (section == section_)
        return;
    section_ = section;
    follow(std::nullopt);
    Q_EMIT sectionChanged();
}

void SectionGroups::follow(const std::optional<QList<int>>& changedRoles) {
    std::vector<std::string> keys;
    // Without a model or a section the key list stays empty, and setKeys() is still called so that
    // earlier rows go.
    if (groups_ && !section_.isEmpty())
        for (int row = 0; row < groups_->rowCount(); ++row) {
            const QModelIndex index = groups_->index(row);
            if (index.data(GroupListModel::SectionTitleRole).toString() == section_)
                keys.push_back(index.data(GroupListModel::CategoryIdRole).toString().toStdString());
        }
    setKeys(keys, changedRoles);
}

void SectionGroups::groupDataChanged(const QModelIndex& first, const QModelIndex& last,
                                     const QList<int>& roles) {
    // A new section title can move a group between sections; other roles change in place.
    if (roles.isEmpty() || roles.contains(GroupListModel::SectionTitleRole)) {
        follow(std::nullopt);
        return;
    }
    for (int row = first.row(); row <= last.row(); ++row) {
        // Row numbers differ between the two models, so each changed row is found by its key. Rows
        // of other sections have none here and are passed over.
        const int own = rowOfKey(
            groups_->index(row).data(GroupListModel::CategoryIdRole).toString().toStdString());
        if (own >= 0)
            Q_EMIT dataChanged(index(own), index(own), roles);
    }
}

QVariant SectionGroups::data(const QModelIndex& index, int role) const {
    if (!groups_ ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Own row to key, then key to source row; a key the source no longer has gives an invalid
    // value.
    const int row = groups_->rowOf(QString::fromStdString(keyAt(index.row())));
    return row < 0 ? QVariant() : groups_->index(row).data(role);
}

QHash<int, QByteArray> SectionGroups::roleNames() const {
    return GroupListModel::roles();
}

} // namespace sorvane
