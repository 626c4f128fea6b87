import QtQuick
import Sorvane.App

// A finding's size ("unknown" when it could not be read) and, under it, how much cleaning
// it frees when that is clearly less (FindingListModel's freesText), both at the trailing
// edge. The bundled font's digits are of equal width.
Column {
    id: cell
    required property Item row

    spacing: 2
    baselineOffset: size.baselineOffset

    Text {
        id: size
        objectName: "size"
        anchors.right: parent.right
        text: cell.row.unreadable ? "unknown" : Texts.formatBytes(cell.row.allocatedBytes)
        font.family: Theme.fontFamily
        font.pointSize: Theme.pt(15)
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    Text {
        objectName: "frees"
        anchors.right: parent.right
        visible: text.length > 0
        text: cell.row.freesText
        font.family: Theme.fontFamily
        font.pointSize: Theme.pt(11)
        color: Theme.accentText
    }
}
