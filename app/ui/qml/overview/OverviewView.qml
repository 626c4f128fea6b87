import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The first screen after a scan: the notices, the disk and unused cards, and where the
// space is.
Flickable {
    id: view
    objectName: "overviewView"
    required property CleanerModel model
    // Opens a category by its identifier.
    property var open: function(id) {}
    // Whether "Where it is" has its rows yet.
    property bool showsRows: true
    readonly property FindingLists all: model.listsFor("")
    readonly property bool filtered: model.preferences.unusedDays !== null && model.preferences.unusedDays !== undefined
    // The cards side by side when both fit at their sizes, else one above the other.
    readonly property bool cardsSideBySide: column.width >= 290 + 14 + 540

    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { Accessible.name: "Overview" }

    Rectangle {
        parent: view
        anchors.fill: parent
        z: -1
        color: Theme.background
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: view.width - 48
        spacing: 24

        PermissionNotice {
            Layout.fillWidth: true
            visible: !view.model.scanSession.hasFullDiskAccess
        }
        WarningsNotice {
            Layout.fillWidth: true
            visible: view.model.scanSession.warnings.length > 0
            lines: view.model.scanSession.warnings
        }

        GridLayout {
            objectName: "overviewCards"
            Layout.fillWidth: true
            columns: view.cardsSideBySide ? 2 : 1
            columnSpacing: 14
            rowSpacing: 14
            DiskCard {
                Layout.preferredWidth: view.cardsSideBySide ? 290 : -1
                Layout.fillWidth: !view.cardsSideBySide
                Layout.fillHeight: view.cardsSideBySide
                Layout.alignment: Qt.AlignTop
                model: view.model
                cleanable: view.all.totalBytes
                matching: view.filtered ? view.all.matchingBytes : 0
                filtered: view.filtered
            }
            UnusedCard {
                Layout.fillWidth: true
                Layout.fillHeight: view.cardsSideBySide
                Layout.minimumWidth: view.cardsSideBySide ? 540 : 0
                Layout.alignment: Qt.AlignTop
                model: view.model
                all: view.all
                filtered: view.filtered
            }
        }

        WhereItIs {
            Layout.fillWidth: true
            model: view.model
            all: view.all
            filtered: view.filtered
            showsRows: view.showsRows
            open: view.open
        }
    }
}
