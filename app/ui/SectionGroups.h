#pragma once

#include "GroupListModel.h"
#include "KeyedListModel.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

namespace sorvane {

// The groups of one sidebar section, in the groups' order, with the groups' roles: a
// section's rows come and go, move and change with the groups they show, so the sidebar
// makes one delegate per category instead of one per category and section.
class SectionGroups : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::GroupListModel* groups READ groups WRITE setGroups NOTIFY groupsChanged)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)

public:
    using KeyedListModel::KeyedListModel;

    GroupListModel* groups() const { return groups_; }
    void setGroups(GroupListModel* groups);
    const QString& section() const { return section_; }
    void setSection(const QString& section);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void groupsChanged();
    void sectionChanged();

private:
    // Follows the groups' rows, then reports `changedRoles` as KeyedListModel::setKeys does.
    void follow(const std::optional<QList<int>>& changedRoles);
    void groupDataChanged(const QModelIndex& first, const QModelIndex& last,
                          const QList<int>& roles);

    QPointer<GroupListModel> groups_;
    QString section_;
};

} // namespace sorvane
