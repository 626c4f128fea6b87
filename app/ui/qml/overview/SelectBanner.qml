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
        // The texts on one line while they fit beside the button, else on as many as they
        // need; the button keeps its whole width.
        Flow {
            id: texts
            objectName: "selectBannerTexts"
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            Layout.preferredWidth: label.implicitWidth
                                   + (careful.visible ? spacing + careful.implicitWidth : 0)
                                   + (locked.visible ? spacing + locked.implicitWidth : 0)
            spacing: 6
            Text {
                id: label
                objectName: "selectBannerText"
                // Its natural width, giving way only when the strip is too narrow.
                width: Math.min(implicitWidth, texts.width)
                elide: Text.ElideRight
                textFormat: Text.StyledText
                text: "<b>" + banner.label + "</b> " + banner.suffix + " · <b>"
                      + Texts.formatBytes(banner.lists.selectableMatchBytes) + "</b>"
                font.pointSize: Theme.pt(13.5)
                color: Theme.textPrimary
            }
            Text {
                id: careful
                objectName: "carefulLeft"
                visible: banner.carefulLeft >= 1
                width: Math.min(implicitWidth, texts.width)
                elide: Text.ElideRight
                text: "· " + banner.carefulLeft + " careful left for you"
                font.pointSize: Theme.pt(13.5)
                color: Theme.textSecondary
            }
            Text {
                id: locked
                objectName: "lockedInGit"
                visible: banner.lockedInGit >= 1
                width: Math.min(implicitWidth, texts.width)
                elide: Text.ElideRight
                text: "· " + banner.lockedInGit + " in git can’t be selected"
                font.pointSize: Theme.pt(13.5)
                color: Theme.textSecondary
            }
        }
        LinkButtonStyle {
            objectName: "selectedButton"
            Layout.minimumWidth: implicitWidth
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
            Layout.minimumWidth: implicitWidth
            visible: !banner.allSelected
            kind: "inline"
            text: "Select them"
            onClicked: banner.lists.selectMatches()
        }
    }
}
