#pragma once

// Driving a window's views the way a user does, for the screenshots and the views' tests:
// finding an item by its objectName anywhere in the window, popups included, and pressing
// it with the mouse.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace sorvane::views {

// The first visible item called `name` under `root`, depth first along the visual tree
// (which, unlike the object tree, reaches into popups); else the first hidden one; else null.
QQuickItem* find(QQuickItem* root, const QString& name);
inline QQuickItem* find(QQuickWindow* window, const QString& name) {
    return find(window->contentItem(), name);
}

// Presses the visible, enabled item called `name` in its centre with the left button;
// false (and nothing pressed) when there is none. Then waits out the double-click interval,
// so that the next click is a click of its own, unless `settle` is false.
bool click(QQuickWindow* window, const QString& name, bool settle = true);

// Presses and releases `key` in the window.
void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace sorvane::views
