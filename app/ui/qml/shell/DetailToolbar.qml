import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// Above the detail column: the screen's title and subtitle, then Scan and Clean.
Rectangle {
    id: toolbar
    required property ContentState state

    implicitHeight: Theme.toolbarHeight
    color: Theme.background

    RowLayout {
        anchors { fill: parent; leftMargin: 20; rightMargin: 16 }
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "windowTitle"
                Layout.fillWidth: true
                text: toolbar.state.title
                elide: Text.ElideRight
                font.pointSize: Theme.pt(15)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                id: subtitle
                objectName: "windowSubtitle"
                Layout.fillWidth: true
                // Whole where it fits, else without its reassurance, cut only after that.
                text: wholeSubtitle.width <= width ? toolbar.state.subtitle : toolbar.state.briefSubtitle
                elide: Text.ElideRight
                TextMetrics {
                    id: wholeSubtitle
                    text: toolbar.state.subtitle
                    font: subtitle.font
                }
                font.pointSize: Theme.pt(12)
                color: Theme.textSecondary
            }
        }

        CapsuleButtonStyle {
            objectName: "scanButton"
            kind: "secondary"
            symbol: "arrow.clockwise"
            text: "Scan"
            enabled: toolbar.state.canScan
            help: "Scan again (Ctrl+R)"
            onClicked: toolbar.state.scan()
        }
        CapsuleButtonStyle {
            objectName: "cleanButton"
            kind: "primary"
            text: toolbar.state.cleanLabel
            enabled: toolbar.state.canClean
            help: "Review and clean everything selected (Ctrl+Backspace)"
            onClicked: toolbar.state.clean()
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.border
    }
}
