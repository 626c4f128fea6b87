import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The category's token, its section, what it holds, and how much of it is freeable.
RowLayout {
    id: header
    objectName: "categoryHeader"
    required property FindingLists lists
    required property string categoryId
    required property bool filtered

    readonly property int count: filtered ? lists.matchingCount : lists.findingCount
    property double animatedCount: count
    Behavior on animatedCount { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
    readonly property string countLine: filtered
        ? "<b>" + Math.round(animatedCount) + "</b> of " + Texts.itemCount(lists.findingCount)
          + " · <b>" + Texts.formatBytes(lists.matchingBytes) + "</b> freeable"
        : "<b>" + Math.round(animatedCount) + "</b> " + (Math.round(animatedCount) === 1 ? "item" : "items")
          + " · <b>" + Texts.formatBytes(lists.totalBytes) + "</b> freeable"

    spacing: 16

    TokenView {
        Layout.alignment: Qt.AlignTop
        categoryID: header.categoryId
        isActive: false
        size: Qt.size(46, 46)
    }
    // A positioner, not a layout: it places each line by its real height, also after the
    // explanation wraps anew.
    Column {
        id: about
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 10
        Overline {
            // 4 points closer to the next line.
            height: implicitHeight - 4
            text: header.lists.sectionTitle
        }
        Text {
            objectName: "categoryExplanation"
            width: about.width
            text: header.lists.explanation
            wrapMode: Text.Wrap
            // About 3 points between lines at this size.
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.2
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
        // Count line and restore hint side by side when they fit, else stacked.
        Item {
            id: facts
            width: about.width
            // Measured against the room the column has.
            readonly property bool sideBySide: !hint.visible
                || countText.implicitWidth + 14 + hint.implicitWidth <= width
            implicitHeight: !hint.visible ? countText.implicitHeight
                : sideBySide ? Math.max(countText.implicitHeight, hint.implicitHeight)
                : countText.implicitHeight + 6 + hint.implicitHeight
            Text {
                id: countText
                objectName: "categoryCount"
                textFormat: Text.StyledText
                text: header.countLine
                font.pointSize: Theme.pt(13.5)
                color: Theme.textPrimary
            }
            RowLayout {
                id: hint
                objectName: "restoreHint"
                x: facts.sideBySide ? countText.implicitWidth + 14 : 0
                y: facts.sideBySide ? (countText.implicitHeight - implicitHeight) / 2
                                    : countText.implicitHeight + 6
                width: Math.min(implicitWidth, facts.width - x)
                visible: header.lists.restoreHint !== ""
                spacing: 5
                Symbol {
                    name: "arrow.counterclockwise"
                    size: 11
                    color: Theme.textTertiary
                }
                Text {
                    Layout.fillWidth: true
                    text: header.lists.restoreHint
                    elide: Text.ElideRight
                    font.family: Theme.monoFamily
                    font.pointSize: Theme.pt(11.5)
                    color: Theme.textTertiary
                    HoverHandler { id: hintHover }
                    ToolTip.visible: hintHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: "How it comes back after cleaning"
                }
            }
        }
    }
}
