import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// Says so when the desktop had nothing to show a place with (no file manager, no handler
// for the Trash), with the path to copy instead. Floats at the top of the window, above the
// clean sheet too (whose buttons are at its foot), and goes after a while or when closed.
Popup {
    id: notice
    objectName: "desktopNotice"
    property string message: ""
    property string path: ""

    function show(text, place) {
        message = text
        path = place
        open()
        hideLater.restart()
    }

    z: 10
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 12
    width: Math.min(560, (parent ? parent.width : 560) - 48)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 36

    Timer {
        id: hideLater
        interval: 12000
        onTriggered: notice.close()
    }
    Connections {
        target: OutsideApps
        function onUnavailable(message, path) { notice.show(message, path) }
    }

    background: Rectangle {
        radius: 11
        color: Theme.card
        border.width: 1
        border.color: Theme.borderStrong
    }

    contentItem: RowLayout {
        spacing: 10
        Symbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: "exclamationmark.triangle"
            size: 14
            color: Theme.accentText
        }
        Text {
            objectName: "desktopNoticeText"
            Layout.fillWidth: true
            text: notice.message
            wrapMode: Text.Wrap
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
        ListActionButtonStyle {
            objectName: "desktopNoticeCopy"
            Layout.alignment: Qt.AlignVCenter
            text: "Copy Path"
            focusPolicy: Qt.TabFocus
            onClicked: OutsideApps.copyPath(notice.path)
        }
        ListActionButtonStyle {
            objectName: "desktopNoticeClose"
            Layout.alignment: Qt.AlignVCenter
            plain: true
            text: "Close"
            focusPolicy: Qt.TabFocus
            onClicked: notice.close()
        }
    }
}
