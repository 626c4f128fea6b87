import QtQuick
import QtQuick.Layouts
import Sorvane.App

// A finding's title, on one line and shortened first, then its kind in a chip, both on
// the title's baseline.
RowLayout {
    id: line
    required property Item row

    spacing: 8
    baselineOffset: title.y + title.baselineOffset

    Text {
        id: title
        objectName: "title"
        Layout.alignment: Qt.AlignBaseline
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        // Layouts round widths to whole units: a width just under the text's own would
        // shorten it for nothing.
        Layout.preferredWidth: Math.ceil(implicitWidth)
        Layout.maximumWidth: Math.ceil(implicitWidth)
        text: line.row.title
        maximumLineCount: 1
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pointSize: Theme.pt(14)
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    KindChip {
        objectName: "kindChip"
        Layout.alignment: Qt.AlignBaseline
        Layout.minimumWidth: implicitWidth
        visible: line.row.kindLabel.length > 0
        text: line.row.kindLabel
        // The chip's text is centred in it.
        baselineOffset: (height - chipFont.height) / 2 + chipFont.ascent
        FontMetrics {
            id: chipFont
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(11)
        }
    }
    Item { Layout.fillWidth: true }
}
