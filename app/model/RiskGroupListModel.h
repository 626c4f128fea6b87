#pragma once

#include "model/Finding.h"
#include "model/Risk.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

namespace sorvane {

// The clean items by risk for QML, careful first: one row per risk that has items, with
// how many and what they would free together.
class RiskGroupListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The risks of the rows, in row order.
    Q_PROPERTY(QStringList risks READ risks NOTIFY risksChanged)

public:
    enum Role {
        RiskRole = Qt::UserRole + 1, // "careful", "review" or "safe"
        CountRole,
        BytesRole,
    };
    Q_ENUM(Role)

    struct Row {
        Risk risk = Risk::safe;
        int count = 0;
        std::int64_t bytes = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit RiskGroupListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    QStringList risks() const;
    const std::vector<Row>& rows() const { return rows_; }

    // Follows new clean items: rows of the same risks keep their places and report new
    // figures; other risks reset the model. Nothing is signalled when the rows stay.
    void setItems(std::span<const Finding> items);

Q_SIGNALS:
    void countChanged();
    void risksChanged();

private:
    std::vector<Row> rows_;
};

} // namespace sorvane
