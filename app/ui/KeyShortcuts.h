#pragma once

// Key presses against shortcuts written as text ("Ctrl+Alt+R"), for the views that handle
// a shortcut only while they have the focus, where a window-wide Shortcut would be wrong.

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace sorvane {

class KeyShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether the key press (a key event's `key` and `modifiers`) is the shortcut
    // `sequence` in portable text; an empty or unreadable sequence matches nothing.
    Q_INVOKABLE static bool matches(int key, int modifiers, const QString& sequence);
    // Whether `key` is a modifier pressed alone (Shift, Ctrl, Alt, Meta, AltGr).
    Q_INVOKABLE static bool isModifier(int key);
};

} // namespace sorvane
