import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A title in the menu bar. Its mnemonic ("&File": Alt+F) is underlined.
MenuBarItem {
    id: item
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (item.enabled) item.action ? item.action.trigger(item) : item.clicked()
    // Read without the mnemonic's marker.
    Accessible.name: text.replace("&", "")
    font.pointSize: Theme.pt(13)
    font.family: Theme.fontFamily
    leftPadding: 10
    rightPadding: 10
    contentItem: Text {
        textFormat: Text.StyledText
        text: item.text.replace(/&(.)/, "<u>$1</u>")
        font: item.font
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 26
        radius: 5
        color: item.highlighted ? Theme.fill : "transparent"
    }
}
