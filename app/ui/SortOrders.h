#pragma once

// The finding lists' sort orders for the sort menu and the preferences: their raw values
// ("size", "oldest") as the preferences store them, and their labels, from the core's
// model/FindingSort.h.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

namespace sorvane {

class SortOrders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QStringList all();
    // "Size", "Oldest first"; empty for an order that is none of them.
    Q_INVOKABLE static QString label(const QString& order);
};

} // namespace sorvane
