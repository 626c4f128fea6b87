/*
 * Sums up clean items into one row per risk and tells views as little as the change allows.
 * setItems() builds the new rows aside, compares them with the held ones and then stays silent,
 * reports single rows or resets the model. The comparison needs rows in a fixed order of risk,
 * which the walk over allRisks gives.
 */
#include "RiskGroupListModel.h"

#include "model/Findings.h"

#include <algorithm>
#include <utility>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

RiskGroupListModel::RiskGroupListModel(QObject* parent)
    : QAbstractListModel(parent) {}

int RiskGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> RiskGroupListModel::roleNames() const {
    return {{RiskRole, "risk"}, {CountRole, "count"}, {BytesRole, "bytes"}};
}

QVariant RiskGroupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case RiskRole:
        return text(label(row.risk));
    case CountRole:
        return row.count;
    case BytesRole:
        return double(row.bytes);
    default:
        return {};
    }
}

QStringList RiskGroupListModel::risks() const {
    QStringList list;
    for (const Row& row : rows_)
        list.append(text(label(row.risk)));
    return list;
}

void RiskGroupListModel::setItems(std::span<const Finding> items) {
    std::vector<Row> rows;
    if (!items.empty()) {
        // Built once over all items; each risk then asks it for the total of its own positions,
        // which count from the start of `items`.
        const ExclusiveBytesIndex index(items);
        for (auto risk = allRisks.rbegin(); risk != allRisks.rend(); ++risk) {
            std::vector<std::uint32_t> positions;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].risk == *risk)
                    positions.push_back(static_cast<std::uint32_t>(i));
            if (!positions.empty())
                rows.push_back({*risk, static_cast<int>(positions.size()), index.total(positions)});
        }
    }
    // Also covers going from no items to no items.
    if (rows == rows_)
        return;
    const bool sameRisks = std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                                      [](const Row& a, const Row& b) { return a.risk == b.risk; });
    if (sameRisks) {
        // The new rows are in place before the first signal, because views read data() while
        // handling it. With careful 2 and safe 3 turning into careful 2 and safe 4, only row 1 is
        // reported, provided careful's bytes stay equal.
        const std::vector<Row> before = std::exchange(rows_, std::move(rows));
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] != before[i])
                Q_EMIT dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)),
                                   {CountRole, BytesRole});
        return;
    }
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // The risks can change while their number does not: careful and safe giving way to review and
    // safe keeps count at 2, so only risksChanged() is sent.
    if (count() != before)
        Q_EMIT countChanged();
    Q_EMIT risksChanged();
}

} // namespace sorvane
