import QtQuick
import QtQuick.Layouts
import Sorvane.App

// One strip that selects every matching item at once: the overview's unused items, or a
// category's. The lists object knows the items (selectable safe and review matches).
Rectangle {
    id: banner
    objectName: "selectBanner"
    required property FindingLists lists
    property string label
    property string suffix
    property int carefulLeft: lists.carefulMatchCount
    property int lockedInGit: 0
    readonly property bool allSelected: lists.matchesSelected

    // As tall with "Selected ✓" as with the capsule it replaces.
    implicitHeight: Math.max(row.implicitHeight, selectThem.implicitHeight) + 18
    radius: 11
    color: Theme.accentSoft
    border.width: 1
    border.color: Theme.accentLine

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 14; rightMargin: 10 }
        spacing: 10
        Text {
            objectName: "selectBannerText"
            // Its natural width, giving way only when the strip is too narrow.
            Layout.preferredWidth: implicitWidth
            Layout.minimumWidth: 60
            elide: Text.ElideRight
            textFormat: Text.StyledText
            text: "<b>" + banner.label + "</b> " + banner.suffix + " · <b>"
                  + Format.formatBytes(banner.lists.selectableMatchBytes) + "</b>"
            font.pointSize: Theme.pt(13.5)
            color: Theme.textPrimary
        }
        Text {
            objectName: "carefulLeft"
            visible: banner.carefulLeft >= 1
            text: "· " + banner.carefulLeft + " careful left for you"
            font.pointSize: Theme.pt(13.5)
            color: Theme.textSecondary
        }
        Text {
            objectName: "lockedInGit"
            visible: banner.lockedInGit >= 1
            text: "· " + banner.lockedInGit + " in git can’t be selected"
            font.pointSize: Theme.pt(13.5)
            color: Theme.textSecondary
        }
        Item { Layout.fillWidth: true }
        LinkButtonStyle {
            objectName: "selectedButton"
            visible: banner.allSelected
            text: "Selected ✓"
            help: "Click to deselect them"
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
            onClicked: banner.lists.deselectMatches()
        }
        CapsuleButtonStyle {
            id: selectThem
            objectName: "selectThemButton"
            visible: !banner.allSelected
            kind: "inline"
            text: "Select them"
            onClicked: banner.lists.selectMatches()
        }
    }
}
