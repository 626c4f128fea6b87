/*
 * Passes the source rows whose risk text equals the chosen one, and finds a row by identity among
 * those.
 */
#include "RiskFilter.h"

#include "FindingListModel.h"

namespace sorvane {

void RiskFilter::setRisk(const QString& risk) {
    if (risk == risk_)
        return;
    risk_ = risk;
    // Refiltering comes before the signal, so handlers of riskChanged() already see the new rows.
    invalidateFilter();
    Q_EMIT riskChanged();
}

int RiskFilter::rowOf(const QString& id) const {
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (index(row, 0).data(FindingListModel::IdRole).toString() == id)
            return row;
    return -1;
}

bool RiskFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(FindingListModel::RiskRole).toString() == risk_;
}

} // namespace sorvane
