#pragma once

#include "KeyedListModel.h"
#include "ListChange.h"

#include "model/CategoryGroup.h"

#include <QByteArray>
#include <QHash>

#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane {

class CleanerModel;

// The model's `groups` for QML: one row per category with findings, in display order, with
// the figures a sidebar row and the overview need.
class GroupListModel : public KeyedListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The biggest category's total, at least 1: what bars drawn in proportion are scaled to.
    Q_PROPERTY(double largestTotalBytes READ largestTotalBytes NOTIFY largestTotalBytesChanged)

public:
    enum Role {
        CategoryIdRole = Qt::UserRole + 1,
        TitleRole,
        ExplanationRole,
        RestoreHintRole,
        TracksActivityRole,
        SectionTitleRole,
        FindingCountRole,
        TotalBytesRole,
        MatchingBytesRole,
        GroupBytesRole, // what orders the groups
        ShownBytesRole, // matching bytes while a threshold is set, else the total
        KnownAllocatedBytesRole,
        EntirelyUnreadableRole,
        SelectedCountRole,
        DimmedRole, // a threshold is set and the category is undated or shows 0
    };
    Q_ENUM(Role)

    explicit GroupListModel(const CleanerModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override { return roles(); }
    static QHash<int, QByteArray> roles();

    int count() const { return rowCount(); }
    double largestTotalBytes() const { return largestTotalBytes_; }
    // The row of a category, or -1.
    Q_INVOKABLE int rowOf(const QString& categoryId) const;

    // Follows the model's groups after a change, keeping the rows that stay.
    void refresh(ListChange change);
    void selectionChanged(const std::vector<const Finding*>* changed);

Q_SIGNALS:
    void countChanged();
    void largestTotalBytesChanged();

private:
    const CleanerModel& model_;
    double largestTotalBytes_ = 1;
};

} // namespace sorvane
