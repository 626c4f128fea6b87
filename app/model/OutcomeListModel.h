#pragma once

#include "clean/Cleaner.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

#include <vector>

namespace sorvane {

// The outcomes of the last clean for QML: all of them, or only those not wholly cleaned
// (skipped, or cleaned in part), in clean order, with the fix to offer for each.
class OutcomeListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        PathRole,
        CategoryIdRole,
        RiskRole,
        AllocatedBytesRole,
        ExclusiveBytesRole,
        KindLabelRole, // "" when the finding has none
        SucceededRole,
        PartialRole,    // part of it went, part of it stayed
        FreedBytesRole, // what went, as the cleaner measured it
        MessageRole,
        TrashedRole,   // cleaned by moving it to the Trash
        FixKindRole,   // "openApplication", "revealInFinder", "showProcess" or ""
        FixTargetRole, // the bundle identifier, the path, or the process id
        FixNameRole,   // the application's or the program's name
    };
    Q_ENUM(Role)

    explicit OutcomeListModel(bool skippedOnly, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }

    void setOutcomes(const std::vector<CleanupOutcome>& outcomes);

Q_SIGNALS:
    void countChanged();

private:
    bool skippedOnly_;
    std::vector<CleanupOutcome> rows_;
};

} // namespace sorvane
