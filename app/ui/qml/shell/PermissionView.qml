import QtQuick
import QtQuick.Layouts
import Sorvane.App

// Asks for Full Disk Access before the first scan, or lets the user scan what it can.
Rectangle {
    id: view
    objectName: "permissionView"
    required property CleanerModel model

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, view.width - 48)
        spacing: 20

        Rectangle {
            implicitWidth: 56
            implicitHeight: 56
            radius: 14
            color: Theme.accentSoft
            Symbol {
                anchors.centerIn: parent
                name: "lock.shield"
                size: 30
                color: Theme.accentText
            }
        }

        ColumnLayout {
            spacing: 8
            Text {
                text: "Let it read the whole disk"
                font.pointSize: Theme.pt(28)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.5
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: "Caches, backups and app data live in folders the system protects. Full Disk Access lets the app measure them. It only reads sizes and dates; nothing leaves this computer."
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(13)
                color: Theme.textSecondary
            }
        }

        PermissionSteps { Layout.fillWidth: true }

        RowLayout {
            spacing: 10
            CapsuleButtonStyle {
                id: openSettings
                objectName: "openSettingsButton"
                kind: "primary"
                text: "Open System Settings"
                focus: true
                onClicked: OutsideApps.openPrivacySettings()
            }
            CapsuleButtonStyle {
                objectName: "scanWhatICanButton"
                kind: "secondary"
                text: "Scan what I can"
                onClicked: {
                    view.model.preferences.skippedFullDiskAccess = true
                    Qt.callLater(view.model.scanSession.scan)
                }
            }
        }

        Text {
            text: "Locations it can’t read are labelled as such, never shown as zero."
            font.pointSize: Theme.pt(12)
            color: Theme.textTertiary
        }
    }

    // Return is the default action.
    Keys.onReturnPressed: openSettings.clicked()
    Keys.onEnterPressed: openSettings.clicked()
}
