#pragma once

// The rows of a finding list whose risk is `risk` ("safe", "review" or "careful"), in the
// list's order, for the clean sheet's risk groups. Changes of other roles (such as a row's
// clean status) pass through.

#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqml.h>

namespace sorvane {

class RiskFilter : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString risk READ risk WRITE setRisk NOTIFY riskChanged)

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    const QString& risk() const { return risk_; }
    void setRisk(const QString& risk);
    // The row of the finding with this identity, or -1.
    Q_INVOKABLE int rowOf(const QString& id) const;

Q_SIGNALS:
    void riskChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString risk_;
};

} // namespace sorvane
