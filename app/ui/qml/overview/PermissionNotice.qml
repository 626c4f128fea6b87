import QtQuick
import QtQuick.Layouts
import Sorvane.App

// Sizes may be missing without Full Disk Access; the button opens the settings.
Rectangle {
    objectName: "permissionNotice"
    implicitHeight: row.implicitHeight + 24
    radius: 11
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        Symbol {
            name: "lock.shield"
            size: 14
            color: Theme.accentText
        }
        Text {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            text: "Some locations couldn’t be read without Full Disk Access, so their sizes may be missing."
            wrapMode: Text.Wrap
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
        ListActionButtonStyle {
            objectName: "permissionNoticeButton"
            plain: false
            text: "Open System Settings"
            onClicked: OutsideApps.openPrivacySettings()
        }
    }
}
