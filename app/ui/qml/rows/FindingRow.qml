import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// One finding of a list: its line, wide or compact, and under it, when expanded, the
// details panel. The row's data come from the finding list's roles (FindingListModel),
// the selection and the threshold from `model`; whether it is expanded and compact is
// the list's to say. Right-clicking a row with a real path offers the location actions and
// "Never Show This", which adds the path to the exclusions.
Item {
    id: root
    objectName: "findingRow"

    property CleanerModel model
    property bool isExpanded: false
    property bool compact: false
    signal toggleExpanded()

    required property string id
    required property string categoryId
    required property string title
    required property string path
    required property string kind
    required property string kindLabel
    required property double allocatedBytes
    required property double exclusiveBytes
    required property var lastActivity
    required property string risk
    required property string action
    required property string actionSummary
    required property var notes
    required property bool selectable
    required property bool selected
    required property bool unreadable
    required property bool inGit
    required property string reason
    required property string homePath
    required property bool realPath
    required property var context
    required property string accessibleLabel
    required property string freesText
    required property var rowNotes
    required property string notice
    required property string cleanSummary
    required property string cleanDetail
    required property string headline
    required property string headlineSource
    required property string footnote
    // Listed apart, dimmed, for want of a date under an age threshold.
    required property bool undated

    readonly property alias line: line.item
    readonly property alias detailsPanel: details.item
    // Made on the first right-click: most rows never need one.
    property PullDownMenu contextMenu: null

    function toggleSelection() {
        if (model)
            model.selection.toggle(id)
    }

    implicitWidth: 760
    implicitHeight: column.height + (compact ? 8 : 0)

    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleLabel

    Rectangle {
        objectName: "rowBackground"
        width: parent.width
        height: column.height
        radius: root.compact ? 12 : 9
        color: root.selected ? Theme.rowSelected : root.compact ? Theme.card : Theme.transparent
        border.width: root.compact ? 1 : 0
        border.color: root.selected ? Theme.accentLine : Theme.border
    }
    Rectangle {
        objectName: "topLine"
        visible: !root.compact
        width: parent.width
        height: 1
        color: Theme.border
    }

    Column {
        id: column
        width: parent.width

        Loader {
            id: line
            width: parent.width
            sourceComponent: root.compact ? compactLine : wideLine
        }
        // The panel appears and disappears with the row's expansion, without a
        // transition of its own (it fades itself in).
        Loader {
            id: details
            active: root.isExpanded
            visible: active
            x: root.compact ? 8 : 42
            width: parent.width - x - 8
            sourceComponent: DetailsPanel {
                row: root
                threshold: root.model ? root.model.preferences.unusedDays : null
            }
        }
        Item {
            width: 1
            height: 12
            visible: root.isExpanded
        }
    }

    Component {
        id: wideLine
        FindingRowWide { row: root }
    }
    Component {
        id: compactLine
        FindingRowCompact { row: root }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: root.realPath
        onTapped: point => {
            if (!root.contextMenu)
                root.contextMenu = contextMenuComponent.createObject(root)
            root.contextMenu.popup(point.position.x, point.position.y)
        }
    }

    // The location actions' shortcuts, while anything in the row has the focus (the menu
    // handles them itself while it is open).
    readonly property string revealKeys: "Ctrl+Alt+R"
    readonly property string openKeys: "Ctrl+O"
    readonly property string copyPathKeys: "Ctrl+Alt+C"
    function revealItem() { OutsideApps.reveal(root.path) }
    function openItem() { OutsideApps.open(root.path) }
    function copyItemPath() { OutsideApps.copyPath(root.path) }
    Keys.onPressed: event => {
        if (!root.realPath)
            return
        if (KeyShortcuts.matches(event.key, event.modifiers, root.revealKeys))
            revealItem()
        else if (KeyShortcuts.matches(event.key, event.modifiers, root.openKeys))
            openItem()
        else if (KeyShortcuts.matches(event.key, event.modifiers, root.copyPathKeys))
            copyItemPath()
        else
            return
        event.accepted = true
    }

    Component {
        id: contextMenuComponent
        PullDownMenu {
            objectName: "rowContextMenu"
            PullDownMenuItem {
                objectName: "revealItem"
                text: "Show in File Manager"
                shortcutHint: root.revealKeys
                onTriggered: root.revealItem()
            }
            PullDownMenuItem {
                objectName: "openItem"
                text: "Open"
                shortcutHint: root.openKeys
                onTriggered: root.openItem()
            }
            PullDownMenuItem {
                objectName: "copyPathItem"
                text: "Copy Path"
                shortcutHint: root.copyPathKeys
                onTriggered: root.copyItemPath()
            }
            PullDownMenuSeparator {}
            PullDownMenuItem {
                objectName: "neverShowItem"
                text: "Never Show This"
                onTriggered: {
                    if (root.model)
                        root.model.exclusions.neverShow(root.path)
                }
            }
        }
    }
}
