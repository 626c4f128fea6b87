import QtQuick
import QtQuick.Layouts
import Sorvane.App

// One category in the sidebar: token, title, selected count and its size, dimmed while an
// age filter leaves nothing of it (or it has no dates).
SidebarButton {
    id: row
    // The category's row of the model's groups.
    required property string categoryId
    required property string title
    required property string sectionTitle
    required property bool tracksActivity
    required property double totalBytes
    required property double shownBytes
    required property double knownAllocatedBytes
    required property bool entirelyUnreadable
    required property int selectedCount
    required property bool dimmed
    property bool filtered: false

    readonly property string shownTitle: categoryId === "project-artifacts" ? "Project folders" : title
    // Sizes count up and down instead of jumping.
    property double animatedBytes: shownBytes
    Behavior on animatedBytes { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    accessibleName: shownTitle
    leftInset: 18
    leftPadding: 28
    height: visible ? implicitHeight : 0

    contentItem: RowLayout {
        // Two lines where the name does not fit beside the rest, reckoned as for a section's
        // row (SidebarSectionRow).
        readonly property real nameRoom: row.availableWidth - 24 - size.implicitWidth
            - 2 * spacing - (badge.visible ? badge.implicitWidth + spacing : 0)
        implicitHeight: nameWidth.advanceWidth > nameRoom + 0.5 ? Math.ceil(2 * nameFont.lineSpacing) + 10 : 30
        spacing: 9
        FontMetrics {
            id: nameFont
            font: nameText.font
        }
        TextMetrics {
            id: nameWidth
            font: nameText.font
            text: nameText.text
        }
        TokenView {
            categoryID: row.categoryId
            isActive: row.isActive
            size: Qt.size(24, 20)
        }
        Text {
            id: nameText
            objectName: "categoryTitle"
            Layout.fillWidth: true
            text: row.shownTitle
            // Where the sidebar is too narrow for it, on a second line rather than cut.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pointSize: Theme.pt(13.5)
            color: row.dimmed ? Theme.textTertiary : Theme.textPrimary
        }
        // Made only while something is selected: most rows never show one.
        Loader {
            id: badge
            active: row.selectedCount >= 1
            visible: active
            sourceComponent: SelectionBadge { count: row.selectedCount }
        }
        RowLayout {
            id: size
            spacing: 5
            Rectangle {
                objectName: "noDateMark"
                visible: row.filtered && !row.tracksActivity
                implicitWidth: 9
                implicitHeight: 9
                radius: 4.5
                color: "transparent"
                border.width: 1
                border.color: Theme.outline
            }
            Text {
                objectName: "categorySize"
                text: row.filtered && !row.tracksActivity ? "no date"
                    : row.entirelyUnreadable ? "unknown"
                    : row.totalBytes !== 0 ? (row.shownBytes !== 0 ? Texts.formatBytesShort(row.animatedBytes) : "—")
                    : Texts.formatBytesShort(row.knownAllocatedBytes)
                font.pointSize: Theme.pt(12)
                color: row.totalBytes === 0 || row.dimmed ? Theme.textTertiary : Theme.textSecondary
            }
        }
    }
}
