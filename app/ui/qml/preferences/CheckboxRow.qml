import QtQuick
import Sorvane.App

// A checkbox and its label; pressing the label presses the box. `toggled` asks for the
// other state, which the owner writes where it belongs.
Item {
    id: row
    required property string text
    required property bool checked
    signal toggled()

    implicitHeight: Math.max(box.height, label.height)

    CheckboxView {
        id: box
        objectName: row.objectName + "Box"
        x: -3 // the square, not its hit area, lines up with the text above
        y: Math.round((row.height - height) / 2)
        isOn: row.checked
        isEnabled: row.enabled
        onActivated: row.toggled()
        Accessible.name: row.text
    }
    Text {
        id: label
        objectName: row.objectName + "Label"
        x: box.x + box.width + 6
        y: Math.round((row.height - height) / 2)
        // Only the words press the box, not the room after them.
        width: Math.min(Math.ceil(implicitWidth), row.width - x)
        text: row.text
        wrapMode: Text.Wrap
        font.pointSize: Theme.pt(13.5)
        font.weight: Font.Medium
        color: row.enabled ? Theme.textPrimary : Theme.textTertiary
        TapHandler {
            enabled: row.enabled
            onTapped: box.press()
        }
    }
}
