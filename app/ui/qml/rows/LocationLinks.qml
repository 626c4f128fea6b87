import QtQuick
import Sorvane.App

// Where a finding lies, as two links: show it in the file manager, or open it.
Row {
    id: links
    required property string path
    property bool showsIcons: true

    spacing: 14

    LinkButtonStyle {
        objectName: "revealLink"
        text: "Show in File Manager"
        symbol: links.showsIcons ? "magnifyingglass" : ""
        help: "Open the parent folder with this item selected"
        onClicked: OutsideApps.reveal(links.path)
    }
    LinkButtonStyle {
        objectName: "openLink"
        text: "Open"
        symbol: links.showsIcons ? "folder" : ""
        help: "Open this folder to see what\u2019s inside"
        onClicked: OutsideApps.open(links.path)
    }
}
