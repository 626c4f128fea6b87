/*
 * Lists the core's sort orders as raw strings and looks up the label for one, parsing it first so
 * unrecognised text yields an empty label.
 */
#include "SortOrders.h"

#include "model/FindingSort.h"

namespace sorvane {

QStringList SortOrders::all() {
    QStringList orders;
    for (FindingSort sort : allFindingSorts)
        orders.append(QString::fromLatin1(rawValue(sort)));
    return orders;
}

QString SortOrders::label(const QString& order) {
    const auto sort = findingSortFromRaw(order.toStdString());
    return sort ? QString::fromLatin1(sorvane::label(*sort)) : QString();
}

} // namespace sorvane
