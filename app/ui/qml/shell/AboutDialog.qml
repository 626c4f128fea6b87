import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane.App

// "About Sorvane": the name, the version and what the app does.
Dialog {
    id: dialog
    objectName: "aboutDialog"
    modal: true
    padding: 24
    width: 360

    background: Rectangle {
        color: Theme.card
        radius: 12
        border.width: 1
        border.color: Theme.borderStrong
    }
    T.Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: ColumnLayout {
        spacing: 10
        Symbol {
            name: "Logo"
            size: 40
            color: Theme.accentText
        }
        Text {
            text: "Sorvane"
            font.pointSize: Theme.pt(22)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            objectName: "aboutVersion"
            text: "Version " + Qt.application.version
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
        Text {
            Layout.fillWidth: true
            text: "Finds the disk space developer tools take and reclaims it safely, one item at a time, after you review it. A scan only reads; nothing leaves this computer."
            wrapMode: Text.WordWrap
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
        CapsuleButtonStyle {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            objectName: "aboutClose"
            kind: "sheetPrimary"
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
