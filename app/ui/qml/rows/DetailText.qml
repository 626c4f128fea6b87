import QtQuick
import Sorvane.App

// A text of the details panel that can be selected and copied; it wraps anywhere, so a
// long path stays inside its column.
TextEdit {
    property bool monospaced: true

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.WrapAnywhere
    font.family: monospaced ? Theme.monoFamily : Theme.fontFamily
    font.pointSize: Theme.pt(12.5)
    color: Theme.textPrimary
    selectionColor: Theme.selectionFill
    selectedTextColor: Theme.textPrimary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
