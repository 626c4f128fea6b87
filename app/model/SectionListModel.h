#pragma once

#include "SidebarSection.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

#include <optional>
#include <vector>

namespace sorvane {

class CleanerModel;

// The model's `sidebarSections` for QML: one row per section that has groups, in display
// order, with its figures and the identifiers of its categories.
class SectionListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // also the section's raw value
        CategoryIdsRole,
        GroupCountRole,
        BytesRole,         // the sum of its groups' bytes
        SelectedCountRole, // findings of its groups in the selection
        WithoutDatesRole,  // a threshold is set and no group of it tracks activity
    };
    Q_ENUM(Role)

    explicit SectionListModel(const CleanerModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }

    void beginRefresh();
    void endRefresh();
    void selectionChanged(const std::vector<const Finding*>* changed);

Q_SIGNALS:
    void countChanged();

private:
    const std::vector<SidebarSection>& sections() const;

    const CleanerModel& model_;
    mutable std::optional<std::vector<SidebarSection>> sections_; // rebuilt after a refresh
};

} // namespace sorvane
