/*
 * Keeps one number, the largest implicit width in a list, up to date by signals. Assigning the
 * list rewires the connections and measures once; afterwards each width change or destruction
 * measures all items again. An empty list gives 0.
 */
#include "WidestItem.h"

#include <QQmlListReference>

#include <algorithm>

namespace sorvane {

void WidestItem::setItems(const QVariant& items) {
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
    measured_.clear();
    items_ = items;
    const auto list = items.value<QQmlListReference>();
    for (qsizetype i = 0; i < list.count(); ++i)
        if (auto* item = qobject_cast<QQuickItem*>(list.at(i))) {
            measured_.append(item);
            connections_.append(
                connect(item, &QQuickItem::implicitWidthChanged, this, &WidestItem::measure));
            // QPointers to the item are already null when destroyed is emitted, so measure skips
            // it.
            connections_.append(connect(item, &QObject::destroyed, this, &WidestItem::measure));
        }
    Q_EMIT itemsChanged();
    measure();
}

void WidestItem::measure() {
    double widest = 0;
    for (const QPointer<QQuickItem>& item : measured_)
        if (item)
            widest = std::max(widest, item->implicitWidth());
    if (widest == implicitWidth_)
        return;
    implicitWidth_ = widest;
    Q_EMIT implicitWidthChanged();
}

} // namespace sorvane
