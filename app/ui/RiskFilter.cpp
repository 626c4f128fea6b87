#include "RiskFilter.h"

#include "FindingListModel.h"

namespace sorvane {

void RiskFilter::setRisk(const QString& risk) {
    if (risk == risk_)
        return;
    risk_ = risk;
    invalidateFilter();
    Q_EMIT riskChanged();
}

bool RiskFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(FindingListModel::RiskRole).toString() == risk_;
}

} // namespace sorvane
