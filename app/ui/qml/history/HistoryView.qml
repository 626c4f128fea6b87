import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// Every clean, newest first, of the app and the command line alike: a card each, with its
// items, what it freed and, for an item still in the Trash, Put Back. New cleans and
// changes of the Trash show up as they happen.
ListView {
    id: view
    objectName: "historyView"
    required property HistorySession history

    topMargin: 24
    bottomMargin: 24
    spacing: 14
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { Accessible.name: "History" }
    model: history.cleans
    // The history is read once the page is first shown, and followed from then on.
    Component.onCompleted: history.follow()

    Rectangle {
        parent: view
        anchors.fill: parent
        z: -1
        color: Theme.background
    }

    header: Item {
        width: view.width
        height: warnings.visible ? warnings.implicitHeight + view.spacing : 0
        WarningsNotice {
            id: warnings
            x: 24
            width: parent.width - 48
            visible: view.history.warnings.length > 0
            lines: view.history.warnings
        }
    }

    delegate: HistoryCleanCard {
        x: 24
        width: view.width - 48
        history: view.history
    }

    ColumnLayout {
        objectName: "historyEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 420)
        visible: view.history.loaded && view.count === 0
        spacing: 8
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            implicitWidth: 44
            implicitHeight: 44
            radius: 12
            color: Theme.fill
            Symbol {
                anchors.centerIn: parent
                name: "clock.arrow.circlepath"
                size: 20
                color: Theme.textSecondary
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "No cleans yet"
            font.pointSize: Theme.pt(15)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Each clean shows up here with what it freed, from this window and from the "
                  + "command line. What a clean moves to the Trash can be put back from here."
            wrapMode: Text.WordWrap
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
    }
}
