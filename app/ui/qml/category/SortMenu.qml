import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The sort order of a category's list: a chip with the current order and a pull-down
// menu of the orders.
Button {
    id: sortChip
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (sortChip.enabled) sortChip.action ? sortChip.action.trigger(sortChip) : sortChip.clicked()
    required property CleanerModel model

    implicitHeight: 28
    implicitWidth: implicitContentWidth + 20
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: sortMenu.openBelow()
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Sort: " + SortOrders.label(sortChip.model.preferences.sortOrder)
    contentItem: Item {
        implicitWidth: sortRow.implicitWidth
        implicitHeight: sortRow.implicitHeight
        Row {
            id: sortRow
            anchors.centerIn: parent
            spacing: 7
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.up.arrow.down"
                size: 12
                color: Theme.textPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: SortOrders.label(sortChip.model.preferences.sortOrder)
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(12.5)
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                size: 9
                weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.fill
        border.width: 1
        border.color: Theme.border
        FocusRing {
            shown: sortChip.visualFocus
            controlRadius: parent.radius
        }
    }

    PullDownMenu {
        id: sortMenu
        objectName: "sortMenu"
        PullDownMenuHeader {
            text: "Sort"
        }
        Instantiator {
            model: SortOrders.all()
            delegate: PullDownMenuItem {
                required property string modelData
                objectName: "sort-" + modelData
                text: SortOrders.label(modelData)
                checkable: true
                chosen: sortChip.model.preferences.sortOrder === modelData
                onTriggered: sortChip.model.preferences.sortOrder = modelData
            }
            onObjectAdded: (index, item) => sortMenu.insertItem(index + 1, item)
            onObjectRemoved: (index, item) => sortMenu.removeItem(item)
        }
    }
}
