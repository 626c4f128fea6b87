import QtQuick
import QtQuick.Layouts
import Sorvane.App

// How much has not been touched for the chosen age, the control that chooses it, and the
// strip that selects all of it.
Card {
    id: card
    objectName: "unusedCard"
    required property CleanerModel model
    required property FindingLists all
    required property bool filtered

    readonly property double shown: filtered ? all.matchingBytes : all.totalBytes
    property double animated: shown
    Behavior on animated { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
    readonly property var parts: Texts.splitBytes(animated)
    readonly property string threshold: Thresholds.label(model.preferences.unusedDays)

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        // The first header that fits: overline and segments side by side, stacked, or the
        // compact menu.
        Item {
            id: header
            objectName: "unusedHeader"
            readonly property string arrangement:
                overline.implicitWidth + 16 + segments.implicitWidth <= width ? "row"
                : segments.implicitWidth <= width ? "column" : "menu"
            Layout.fillWidth: true
            implicitHeight: arrangement === "row" ? segments.implicitHeight
                          : overline.implicitHeight + 10 + (arrangement === "column" ? segments.implicitHeight : menu.implicitHeight)
            Overline {
                id: overline
                text: "Unused for…"
                y: header.arrangement === "row" ? (segments.implicitHeight - implicitHeight) / 2 : 0
            }
            ThresholdSegments {
                id: segments
                objectName: "unusedSegments"
                model: card.model
                visible: header.arrangement !== "menu"
                x: header.arrangement === "row" ? header.width - implicitWidth : 0
                y: header.arrangement === "row" ? 0 : overline.implicitHeight + 10
            }
            ThresholdMenu {
                id: menu
                objectName: "unusedMenu"
                model: card.model
                visible: header.arrangement === "menu"
                y: overline.implicitHeight + 10
            }
        }

        Text {
            objectName: "unusedTitle"
            Layout.topMargin: 18
            text: card.filtered ? "Unused for " + card.threshold + "+" : "Any age"
            font.pointSize: Theme.pt(17)
            font.weight: Font.DemiBold
            color: Theme.textSecondary
        }
        RowLayout {
            spacing: 8
            Text {
                objectName: "unusedFigure"
                Layout.alignment: Qt.AlignBaseline
                text: card.parts[0]
                font.pointSize: Theme.pt(68)
                font.weight: Font.DemiBold
                font.letterSpacing: -2.7
                color: Theme.accentText
            }
            Text {
                objectName: "unusedUnit"
                Layout.alignment: Qt.AlignBaseline
                text: card.parts[1]
                font.pointSize: Theme.pt(24)
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
        }
        Text {
            objectName: "unusedLine"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: card.filtered ? "taken by things you haven’t touched in that time." : "can be freed in total."
            font.pointSize: Theme.pt(17)
            color: Theme.textPrimary
        }
        Text {
            objectName: "unusedNote"
            Layout.fillWidth: true
            Layout.topMargin: 6
            wrapMode: Text.Wrap
            text: card.filtered
                  ? (card.model.sharedCacheCount === 1
                     ? "1 shared cache has no activity date (" + Texts.formatBytes(card.model.sharedCacheBytes)
                       + "). It’s listed in its category, never hidden."
                     : card.model.sharedCacheCount + " shared caches have no activity date ("
                       + Texts.formatBytes(card.model.sharedCacheBytes) + "). They’re listed in each category, never hidden.")
                  : "Pick an age above to see only what you haven’t touched."
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
        SelectBanner {
            Layout.fillWidth: true
            Layout.topMargin: 18
            visible: card.filtered && card.all.selectableMatchCount > 0
            lists: card.all
            label: Texts.itemCount(card.all.selectableMatchCount)
            suffix: "unused for " + card.threshold + "+"
        }
    }
}
