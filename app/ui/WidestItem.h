#pragma once

// The widest implicit width among some items, following their changes: a menu as wide as
// its widest entry, whatever order the entries come in or change their texts.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqml.h>

namespace sorvane {

class WidestItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A list of items (such as a popup's contentChildren).
    Q_PROPERTY(QVariant items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(double implicitWidth READ implicitWidth NOTIFY implicitWidthChanged)

public:
    using QObject::QObject;

    QVariant items() const { return items_; }
    void setItems(const QVariant& items);
    double implicitWidth() const { return implicitWidth_; }

Q_SIGNALS:
    void itemsChanged();
    void implicitWidthChanged();

private:
    void measure();

    QVariant items_;
    QList<QPointer<QQuickItem>> measured_;
    QList<QMetaObject::Connection> connections_;
    double implicitWidth_ = 0;
};

} // namespace sorvane
