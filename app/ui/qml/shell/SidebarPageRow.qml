import QtQuick
import QtQuick.Layouts
import Sorvane.App

// A sidebar row that opens one of the window's own pages (the overview, the history): its
// symbol on a small tile, accented while the page is chosen, and its title.
SidebarButton {
    id: row
    required property ContentState state
    required property string page
    required property string title
    required property string symbol

    isActive: state.sidebarSelection === page
    accessibleName: title
    onActivated: state.sidebarSelection = page
    contentItem: RowLayout {
        spacing: 9
        Rectangle {
            implicitWidth: 24
            implicitHeight: 22
            radius: 6
            color: row.isActive ? Theme.accent : Theme.fill
            Symbol {
                anchors.centerIn: parent
                name: row.symbol
                size: 11
                weight: Font.DemiBold
                color: row.isActive ? Theme.textOnAccent : Theme.textSecondary
            }
        }
        Text {
            Layout.fillWidth: true
            text: row.title
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }
}
