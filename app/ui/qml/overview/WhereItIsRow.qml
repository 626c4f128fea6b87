import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// One category in the ranked list: token, title, bar and figure. Clicking opens it.
AbstractButton {
    id: row
    // The category's row of the model's groups.
    required property string categoryId
    required property string title
    required property bool tracksActivity
    required property double totalBytes
    required property double matchingBytes
    required property double knownAllocatedBytes
    required property bool entirelyUnreadable
    property bool filtered: false
    property double scale: 1
    signal opened(string id)

    readonly property var figure: Texts.groupFigure(totalBytes, matchingBytes, knownAllocatedBytes,
                                                     entirelyUnreadable, !tracksActivity, filtered)
    readonly property var bar: Bars.groupBar(totalBytes, matchingBytes, knownAllocatedBytes, scale,
                                               track.width, !tracksActivity, filtered)

    objectName: "where-" + categoryId
    implicitHeight: 27
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: title + ", "
                     + figure.strong + figure.rest
    Accessible.onPressAction: opened(categoryId)
    onClicked: opened(categoryId)
    Keys.onReturnPressed: opened(categoryId)
    Keys.onEnterPressed: opened(categoryId)

    background: Rectangle {
        radius: 6
        color: row.hovered ? Theme.alpha(Theme.fill, 0.6) : "transparent"
        FocusRing { shown: row.visualFocus; controlRadius: 6 }
    }

    contentItem: RowLayout {
        spacing: 12
        TokenView {
            categoryID: row.categoryId
            isActive: false
            size: Qt.size(24, 20)
        }
        Text {
            Layout.preferredWidth: 200
            Layout.minimumWidth: 110
            Layout.maximumWidth: 200
            Layout.fillWidth: true
            text: row.title
            elide: Text.ElideRight
            font.pointSize: Theme.pt(13)
            color: Theme.textPrimary
        }
        Item {
            id: track
            objectName: "bar"
            Layout.fillWidth: true
            implicitHeight: 10
            Rectangle {
                visible: !row.bar.hatched
                width: row.bar.base
                height: 10
                radius: 3
                color: Theme.diskFreeable
            }
            Rectangle {
                objectName: "amber"
                visible: !row.bar.hatched && row.bar.amber > 0
                width: row.bar.amber
                height: 10
                radius: 3
                color: Theme.accent
            }
            HatchPattern {
                visible: row.bar.hatched
                width: row.bar.base
                height: 10
            }
        }
        Text {
            objectName: "figure"
            Layout.preferredWidth: 180
            Layout.minimumWidth: 110
            Layout.maximumWidth: 180
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            textFormat: Text.StyledText
            text: row.figure.quiet ? row.figure.strong
                  : "<b>" + row.figure.strong + "</b>"
                    + (row.figure.rest ? "<font color=\"" + Theme.textTertiary + "\">" + row.figure.rest + "</font>" : "")
            font.pointSize: Theme.pt(13)
            color: row.figure.quiet ? Theme.textTertiary : Theme.textPrimary
        }
    }
}
