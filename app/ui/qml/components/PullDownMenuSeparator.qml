import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The divider between groups of a pull-down menu.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 6
    rightPadding: 6
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.border
    }
}
