/*
 * Checks one key press against a shortcut written as text, and tells whether a key is only a
 * modifier.
 */
#include "KeyShortcuts.h"

#include <QKeySequence>

namespace sorvane {

bool KeyShortcuts::matches(int key, int modifiers, const QString& sequence) {
    const QKeySequence wanted(sequence, QKeySequence::PortableText);
    // Only a single chord can match: "Ctrl+K, Ctrl+B" has a count of 2 and is refused, since one
    // key press cannot complete it.
    if (wanted.isEmpty() || wanted.count() != 1 || key == 0 || key == Qt::Key_unknown)
        return false;
    // The keypad's flag says where a key is, not which shortcut it makes.
    const auto pressed = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    return wanted[0] == QKeyCombination(pressed, Qt::Key(key));
}

bool KeyShortcuts::isModifier(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace sorvane
