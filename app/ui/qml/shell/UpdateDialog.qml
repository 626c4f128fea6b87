import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane.App

// "Check for Updates…": what the update check is doing, then what it found.
Dialog {
    id: dialog
    objectName: "updateDialog"
    required property UpdaterService updater
    readonly property string checkState: updater.state

    modal: true
    padding: 24
    width: 400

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
            objectName: "updateSymbol"
            name: dialog.checkState === "newer" ? "arrow.down.circle"
                : dialog.checkState === "newest" ? "checkmark.circle.fill"
                : dialog.checkState === "failed" ? "exclamationmark.triangle" : "Logo"
            size: 36
            color: dialog.checkState === "failed" ? Theme.danger : Theme.accentText
        }
        Text {
            objectName: "updateTitle"
            Layout.fillWidth: true
            text: dialog.updater.title
            wrapMode: Text.WordWrap
            font.pointSize: Theme.pt(17)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            objectName: "updateMessage"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.updater.message
            wrapMode: Text.WordWrap
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
        Rectangle {
            objectName: "updateNotes"
            Layout.fillWidth: true
            Layout.topMargin: 2
            visible: dialog.checkState === "newer" && dialog.updater.notes.length > 0
            implicitHeight: notes.implicitHeight + 20
            radius: 8
            color: Theme.fill
            Text {
                id: notes
                anchors { fill: parent; margins: 10 }
                text: dialog.updater.notes
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 10
                elide: Text.ElideRight
                font.pointSize: Theme.pt(12.5)
                color: Theme.textPrimary
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            spacing: 8
            CapsuleButtonStyle {
                objectName: "updateClose"
                kind: dialog.checkState === "newer" ? "sheetSecondary" : "sheetPrimary"
                text: dialog.checkState === "newer" ? "Later" : "OK"
                onClicked: dialog.close()
            }
            CapsuleButtonStyle {
                objectName: "updateDownload"
                visible: dialog.checkState === "newer"
                kind: "sheetPrimary"
                text: "Download Page"
                onClicked: {
                    dialog.updater.openDownloadPage()
                    dialog.close()
                }
            }
        }
    }
}
