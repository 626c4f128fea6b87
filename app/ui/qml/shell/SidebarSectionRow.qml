import QtQuick
import QtQuick.Layouts
import Sorvane.App

// A section's header: chevron, title, number of categories, selected count and size.
// Pressing it shows or hides the section's categories.
SidebarButton {
    id: row
    property string title
    property int groupCount
    property double bytes
    property int selectedCount
    property bool withoutDates
    property bool isExpanded

    isActive: false
    accessibleName: title
    accessibleValue: isExpanded ? "expanded" : "collapsed"
    accessibleHint: "Shows or hides its categories"

    contentItem: RowLayout {
        id: line
        // Two lines where the name does not fit beside the rest. Reckoned from the widths of
        // the other parts, not from the wrapped name, whose height would feed back into the
        // layout that gives it its width (and would come too late for the list's moves).
        readonly property real nameRoom: row.availableWidth - 12 - count.implicitWidth - 4
            - size.implicitWidth - 4 * spacing - (badge.visible ? badge.implicitWidth + spacing : 0)
        implicitHeight: nameWidth.advanceWidth > nameRoom + 0.5 ? Math.ceil(2 * nameFont.lineSpacing) + 12 : 32
        spacing: 8
        FontMetrics {
            id: nameFont
            font: nameText.font
        }
        TextMetrics {
            id: nameWidth
            font: nameText.font
            text: nameText.text
        }
        Item {
            implicitWidth: 12
            implicitHeight: 12
            Symbol {
                anchors.centerIn: parent
                name: "chevron.right"
                size: 10
                weight: Font.DemiBold
                color: Theme.textTertiary
                rotation: row.isExpanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            }
        }
        Text {
            id: nameText
            objectName: "sectionTitle"
            text: row.title
            // Its natural width, giving way only when the row is too narrow, so that the
            // size keeps to its column: then on a second line rather than cut.
            // (Whole pixels: the layout rounds, and a fraction less would wrap it.)
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: 24
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            id: count
            text: row.groupCount
            font.pointSize: Theme.pt(11)
            color: Theme.textTertiary
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
        Loader {
            id: badge
            active: row.selectedCount >= 1
            visible: active
            sourceComponent: SelectionBadge { count: row.selectedCount }
        }
        Text {
            id: size
            objectName: "sectionSize"
            text: row.withoutDates ? "no date" : row.bytes > 0 ? Texts.formatBytesShort(row.bytes) : "—"
            font.pointSize: Theme.pt(12.5)
            color: row.withoutDates || row.bytes <= 0 ? Theme.textTertiary : Theme.textSecondary
        }
    }
}
