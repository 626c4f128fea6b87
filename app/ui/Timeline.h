#pragma once

// The activity timeline of a details panel: where a number of days before now lies on a
// square-root scale of 540 days (about 18 months), which markers it shows for an activity
// context, and its axis labels.

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace sorvane {

class Timeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static constexpr double spanDays = 540;

    // w × (1 − √(min(days, 540) ÷ 540)): 540 days and more at 0, today (or later) at w.
    Q_INVOKABLE static double position(double days, double width);
    // An axis label's centre: the position kept 16 from either end.
    Q_INVOKABLE static double labelPosition(double days, double width);
    // [{days, label}]: "18 mo" at 540 days, … "today" at 0.
    Q_INVOKABLE static QVariantList axisLabels();

    // The markers for a context map (FindingListModel's "context" role, or null) and the
    // last activity (a date, or null): [{label, days, colorRole, isWinner, help}], the
    // winner last so that it is drawn on top. `days` lies in 0…540, not rounded;
    // `colorRole` is "safe" or "review" (risk colours), "textSecondary" or "accent".
    Q_INVOKABLE static QVariantList markers(const QVariant& context, const QVariant& lastActivity);
    static QVariantList markers(const QVariant& context, const QVariant& lastActivity,
                                const QDateTime& now);
};

} // namespace sorvane
