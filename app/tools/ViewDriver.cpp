/*
 * Walks a visual tree for an item by objectName and sends mouse clicks to its centre, or key
 * presses to the window as a whole.
 */
#include "ViewDriver.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

namespace sorvane::views {

namespace {

void search(QQuickItem* item, const QString& name, QQuickItem*& visible, QQuickItem*& hidden) {
    // A match found deeper down ends every pending call here, so a later visible item can't
    // replace the first.
    if (visible)
        return;
    if (item->objectName() == name) {
        if (item->isVisible()) {
            visible = item;
            return;
        }
        if (!hidden)
            hidden = item;
    }
    for (QQuickItem* child : item->childItems())
        search(child, name, visible, hidden);
}

} // namespace

QQuickItem* find(QQuickItem* root, const QString& name) {
    QQuickItem* visible = nullptr;
    QQuickItem* hidden = nullptr;
    if (root)
        search(root, name, visible, hidden);
    return visible ? visible : hidden;
}

bool click(QQuickWindow* window, const QString& name, bool settle) {
    QQuickItem* item = find(window, name);
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    // An 80 by 20 item is pressed at its local (40, 10), mapped to the scene coordinates that the
    // window's mouse events use.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Apart from the click before it, so the two never make a double click.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint(), 20);
    // qWait() runs the event loop meanwhile, so the click's queued effects can happen before this
    // returns.
    if (settle)
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    return true;
}

void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window, key, modifiers);
}

} // namespace sorvane::views
