#pragma once

#include "KeyedListModel.h"
#include "ListChange.h"

#include "model/SidebarSection.h"

#include <QByteArray>
#include <QHash>

#include <optional>
#include <vector>

namespace sorvane {

class CleanerModel;

// The model's `sidebarSections` for QML: one row per section that has groups, in display
// order, with its figures and the identifiers of its categories.
class SectionListModel : public KeyedListModel {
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

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }

    // Follows the model's sections after a change, keeping the rows that stay.
    void refresh(ListChange change);
    void selectionChanged(const std::vector<const Finding*>* changed);

Q_SIGNALS:
    void countChanged();

private:
    const CleanerModel& model_;
    std::vector<SidebarSection> sections_; // in the latest order
};

} // namespace sorvane
